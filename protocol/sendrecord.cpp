#include "protocol/sendrecord.h"

// The time goes first: whoever sees the frame's number sees its time.
void SendRecord::left(unsigned frame, Clock::time_point at)
{
    leftAt.store(at.time_since_epoch().count(), std::memory_order_relaxed);
    leftFrame.store(frame, std::memory_order_release);
}

bool SendRecord::hasLeft(unsigned frame, Clock::time_point *at) const
{
    if (leftFrame.load(std::memory_order_acquire) != frame)
        return false;
    *at = Clock::time_point(Clock::duration(leftAt.load(std::memory_order_relaxed)));
    return true;
}
