#pragma once

#include "protocol/protocol.h"
#include "protocol/shutdown.h"
#include "protocol/timer.h"

// Stops a tick thread and then its link however a test ends (a failed
// check returns early), before the master they run goes out of scope.
class ThreadsStop
{
public:
    ThreadsStop(Timer &timer, Protocol &link) : timer(timer), link(link) {}
    ~ThreadsStop() { shutDown(timer, link); }
    ThreadsStop(const ThreadsStop &) = delete;
    ThreadsStop &operator=(const ThreadsStop &) = delete;

private:
    Timer &timer;
    Protocol &link;
};
