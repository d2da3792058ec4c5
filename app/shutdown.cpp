/*
 * Joins the ticking thread before closing the port it may use.
 */
#include "app/shutdown.h"

#include "app/timer.h"
#include "protocol/protocol.h"

void shutDown(Timer &timer, Protocol &link)
{
    timer.requestStop();
    timer.wait();
    link.closePortIfOpen();
}
