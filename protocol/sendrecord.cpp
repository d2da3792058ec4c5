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

// The reason goes before the frame's number, and both before the frame is
// marked done with: whoever sees it done sees why.
void SendRecord::notSent(unsigned frame, Unsent why, Clock::time_point at)
{
    unsentWhy.store(static_cast<int>(why), std::memory_order_relaxed);
    unsentFrame.store(frame, std::memory_order_release);
    left(frame, at);
}

SendRecord::Unsent SendRecord::unsent(unsigned frame) const
{
    if (unsentFrame.load(std::memory_order_acquire) != frame)
        return Unsent::No;
    return static_cast<Unsent>(unsentWhy.load(std::memory_order_relaxed));
}
