#pragma once

#include <atomic>
#include <chrono>

// When the link put each request on the line. The engine numbers a frame as
// it seals it; the link notes the number when it takes the frame and, once
// the frame is out, the moment its last byte left. The reply's time-out runs
// from that moment, not from the tick that sealed the frame: a link thread
// held up on a loaded machine sends late, and a time-out counted from the
// seal would end early by that delay and let a late reply meet the next
// request.
class SendRecord
{
public:
    using Clock = std::chrono::steady_clock;

    // Tick thread, under the txQueue lock: the number of the frame sealed.
    unsigned sealed() { return sealedFrame.fetch_add(1) + 1; }
    // Link thread, under the txQueue lock: the frame it is taking.
    unsigned taken() const { return sealedFrame.load(); }
    // Link thread: the frame's last byte left at `at` (or the frame was
    // lost with a failed write, which is as final).
    void left(unsigned frame, Clock::time_point at);
    // Tick thread: whether the frame has left, and when. Only the tick
    // thread seals, so the record of its frame cannot be replaced by a
    // later one while it reads.
    bool hasLeft(unsigned frame, Clock::time_point *at) const;

private:
    std::atomic<unsigned> sealedFrame{0};
    std::atomic<unsigned> leftFrame{0};
    std::atomic<Clock::rep> leftAt{0};
};
