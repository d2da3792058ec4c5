#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Line settings of one port, copied from the machine's port fields when a
// link is created.
struct SerialSettings
{
    int portNumber = 0; // 1 to 4 for COM1 to COM4
    // A device chosen by its name (a /dev path, "COM7"); when empty the
    // port number names the device.
    std::string devicePath;
    int baudRate = 0;
    int parity = 0; // 0 none, 1 odd, 2 even
    int dataBits = 8;
    int stopBits = 1; // 2 gives two stop bits, anything else one
};

// What an open() achieved. The caller turns each failed step into one line
// of the debug log; the device itself logs nothing.
struct SerialOpenResult
{
    bool opened = false;
    bool timeoutsSet = false;
    bool lineSet = false;
    // Why the port did not open: an errno value (ENOENT, EACCES, EBUSY ...),
    // 0 when it opened.
    int error = 0;
    // The device that was opened or tried.
    std::string path;
};

// How the link thread's waits for input began and ended. On a silent line
// only a sealed frame or a stop should end one, by a wake-up, and a closed
// port's wait runs out between attempts to open it again; a wait ended by
// the line over and over with nothing to read is a spinning thread. Kept by
// the caller, so that they outlive the device.
struct SerialWaitCounts
{
    std::atomic<unsigned> begun{0};  // waits entered
    std::atomic<unsigned> ranOut{0}; // IdleWaitMs passed with nothing
    std::atomic<unsigned> woken{0};  // by wake()
    std::atomic<unsigned> byLine{0}; // input, or the port hung up

    unsigned ended() const { return ranOut.load() + woken.load() + byLine.load(); }
};

// The serial port as the link thread needs it, whatever the platform. All
// calls come from one thread, except wake(), which any thread may call.
class SerialDevice
{
public:
    // How long read() of a closed port waits when nobody calls wake(): the
    // pace of the caller's attempts to open it again, so that the thread
    // wakes only for an attempt.
    static constexpr int IdleWaitMs = 200;

    virtual ~SerialDevice() = default;

    // Opens the port of the settings given at creation, for exclusive use,
    // and applies time-outs and line settings; raw bytes always pass
    // unchanged, even where the framing is rejected. Callable again, after
    // a hang-up for instance, to reopen the same port.
    virtual SerialOpenResult open() = 0;
    virtual bool isOpen() const = 0;
    // Returns at once with the bytes already received (at most maxLength).
    // With none there it waits for a first byte or for wake() (or, where the
    // platform's reads time out, until they do) and returns 0; a silent line
    // costs no wake-ups. Returns -1 when the port is not open or the read
    // failed; a closed port first waits for wake() or at most IdleWaitMs,
    // so a caller never spins.
    virtual int read(std::uint8_t *buffer, int maxLength) = 0;
    // Writes the whole frame; false on failure.
    virtual bool write(const std::uint8_t *data, int length) = 0;
    // Throws away what the port has received and not yet delivered.
    virtual void discardInput() = 0;
    virtual void close() = 0;
    // Ends a wait in read() early: a frame is waiting or a stop is due.
    virtual void wake() = 0;
    // The port went away under the open handle (adapter pulled, other end
    // of a pseudo-terminal closed); only close() and open() help then.
    virtual bool hungUp() const = 0;

    // Where to count how read()'s waits end; none by default.
    void countWaitsIn(SerialWaitCounts *counts) { waits = counts; }

protected:
    enum class WaitEnd { RanOut, Woken, ByLine };
    void countWaitBegun()
    {
        if (waits != nullptr)
            waits->begun.fetch_add(1, std::memory_order_relaxed);
    }
    void countWait(WaitEnd end)
    {
        if (waits == nullptr)
            return;
        std::atomic<unsigned> &counter = end == WaitEnd::RanOut  ? waits->ranOut
                                         : end == WaitEnd::Woken ? waits->woken
                                                                 : waits->byLine;
        counter.fetch_add(1, std::memory_order_relaxed);
    }

private:
    SerialWaitCounts *waits = nullptr;
};

// Defined by the platform's backend.
std::unique_ptr<SerialDevice> createSerialDevice(const SerialSettings &settings);
