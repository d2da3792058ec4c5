#include "protocol/shutdown.h"

#include "protocol/protocol.h"
#include "protocol/timer.h"

void shutDown(Timer &timer, Protocol &link)
{
    timer.requestStop();
    timer.wait();
    link.closePortIfOpen();
}
