#pragma once

#include <csignal>

// SIGINT, SIGTERM and SIGHUP ask the board to stop. The handler only sets a
// flag and writes to a pipe, so a main loop waiting in poll() wakes up.
class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;

    // Readable once a stop was requested.
    int fd() const { return pipeFds[0]; }
    bool requested() const { return flag != 0; }
    int signalNumber() const { return flag; }

private:
    static void handle(int signal);

    static volatile std::sig_atomic_t flag;
    static int pipeFds[2];
};
