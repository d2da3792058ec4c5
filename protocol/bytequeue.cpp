/*
 * Spins until tryLock() succeeds; a holder that calls lock() again waits forever.
 */
#include "protocol/bytequeue.h"

#include <thread>

void ByteQueue::lock()
{
    while (!tryLock())
        std::this_thread::yield();
}
