#pragma once

class Protocol;
class Timer;

// The orderly end once the event loop has returned: the machine completes
// what it has open (a connection and its records), then the tick thread is
// stopped and joined first, so that no step of the engine runs while the
// serial link is closed, then an open link is stopped and its port freed.
// Neither object is deleted; both may be used afterwards like a fresh,
// disconnected pair.
void shutDown(Timer &timer, Protocol &link);
