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

    // Why a frame never reached the line.
    enum class Unsent { No, PortOpenedAgain, WriteFailed };

    // Tick thread, under the txQueue lock: the number of the frame sealed,
    // and the opening of the port it was meant for: a link writes a frame
    // only to the port as it was when the frame was sealed, never to
    // whatever device has since opened behind the same name.
    unsigned sealed(unsigned portOpening)
    {
        sealedOpening.store(portOpening);
        return sealedFrame.fetch_add(1) + 1;
    }
    // Link thread, under the txQueue lock: the frame it is taking, and the
    // port opening it was sealed under.
    unsigned taken() const { return sealedFrame.load(); }
    unsigned takenOpening() const { return sealedOpening.load(); }
    // Link thread: the frame's last byte left at `at`.
    void left(unsigned frame, Clock::time_point at);
    // Link thread: the frame did not go onto the line, and why; as final
    // as its leaving.
    void notSent(unsigned frame, Unsent why, Clock::time_point at);
    // Tick thread: whether the frame is done with (left or not sent), and
    // when. Only the tick thread seals, so the record of its frame cannot
    // be replaced by a later one while it reads.
    bool hasLeft(unsigned frame, Clock::time_point *at) const;
    // Tick thread: why a frame that is done with never reached the line
    // (No: it did).
    Unsent unsent(unsigned frame) const;

private:
    std::atomic<unsigned> sealedFrame{0};
    std::atomic<unsigned> sealedOpening{0};
    // The last frame that did not reach the line, and why.
    std::atomic<unsigned> unsentFrame{0};
    std::atomic<int> unsentWhy{0};
    std::atomic<unsigned> leftFrame{0};
    std::atomic<Clock::rep> leftAt{0};
};
