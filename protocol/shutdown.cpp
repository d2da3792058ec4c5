/*
 * Finishes the link's work while ticks still run, then stops both.
 */
#include "protocol/shutdown.h"

#include "protocol/protocol.h"
#include "protocol/timer.h"

void shutDown(Timer &timer, Protocol &link)
{
    link.finishBeforeShutdown();
    timer.requestStop();
    timer.wait();
    link.closePortIfOpen();
}
