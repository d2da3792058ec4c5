#pragma once

#include <atomic>
#include <cstdint>

// Fixed 256-byte ring shared by exactly one producing and one consuming
// thread. Indices are 8 bits and wrap by themselves; one place is always left
// free, so the queue holds at most 255 bytes. The queue does not lock itself:
// each side takes the lock for a whole batch (see ByteQueueLocker).
class ByteQueue
{
public:
    ByteQueue() = default;

    void clear()
    {
        head = 0;
        tail = 0;
        count_ = 0;
    }
    bool isEmpty() const { return head == tail; }
    bool isFull() const { return static_cast<std::uint8_t>(tail + 1) == head; }
    // Callers test isEmpty() first.
    std::uint8_t pop() { return data[head++]; }
    // A byte that does not fit is dropped.
    void push(std::uint8_t b)
    {
        if (isFull())
            return;
        data[tail++] = b;
        ++count_;
    }
    // High byte first; both bytes or neither.
    void pushWord(std::uint16_t w)
    {
        if (freeSpace() < 2)
            return;
        push(static_cast<std::uint8_t>(w >> 8));
        push(static_cast<std::uint8_t>(w & 0xFF));
    }
    // Bytes pushed since the last clear(); taking bytes does not reduce it.
    std::uint16_t count() const { return count_; }
    int freeSpace() const { return 255 - static_cast<std::uint8_t>(tail - head); }

    // Test-and-set lock; the loser yields the processor and tries again.
    void lock();
    void unlock() { busy.store(false, std::memory_order_release); }
    bool tryLock() { return !busy.exchange(true, std::memory_order_acquire); }

    std::uint8_t head = 0;
    std::uint8_t tail = 0;
    std::uint16_t count_ = 0;
    std::uint8_t data[256] = {};
    std::atomic<bool> busy{false};
};

class ByteQueueLocker
{
public:
    explicit ByteQueueLocker(ByteQueue &q) : queue(q) { queue.lock(); }
    ~ByteQueueLocker() { queue.unlock(); }
    ByteQueueLocker(const ByteQueueLocker &) = delete;
    ByteQueueLocker &operator=(const ByteQueueLocker &) = delete;

private:
    ByteQueue &queue;
};
