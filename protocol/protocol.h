#pragma once

#include "protocol/bytequeue.h"
#include "protocol/fsm.h"
#include "protocol/linesettings.h"
#include "protocol/sendrecord.h"
#include "protocol/serialdevice.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SerialPort;

// The machine's serial plumbing: port settings, the reply buffer and the two
// byte queues shared with the serial thread.
class Protocol : public FSM
{
public:
    static constexpr int FrameSize = 256;

    Protocol();
    ~Protocol() override;

    // Replaces a running link with a new one built from the port settings.
    void openPort();
    // Stops the link by request and join (never by killing it, so no queue
    // lock is left taken) and frees the port.
    void closePort();
    void closePortIfOpen();
    // Called by the engine once a frame is sealed in txQueue, so that the
    // serial thread sends it without waiting for its next poll.
    void frameSealed();
    // Told by the link whenever the outcome of opening the port changes:
    // error 0 when it opened, otherwise the errno of the failure. Called
    // from the thread that made the attempt: the GUI thread for the first,
    // the serial thread for the retries. `link` is linkNumber at the time
    // the link was made, so a report from a replaced link can be ignored.
    virtual void portStatusChanged(int link, int error, const std::string &path);
    // The link opened its port again after losing it (an adapter plugged
    // back in): counted first, then told to the machine (portReopened).
    // Called from the serial thread, or by whatever stands in for the link.
    void linkReopened()
    {
        ++openings;
        portReopened();
    }
    // The program is ending while the machine still runs: whatever it has
    // open (a connection, the records of writes under way) is completed
    // now, as the user's own Disconnect would. Master's thread.
    virtual void finishBeforeShutdown() {}
    // A link starts or stops taking the frames of txQueue (GUI thread).
    virtual void linkAttached(bool attached) { Q_UNUSED(attached) }
    // Serial thread, under txQueue's lock: the number of the last frame
    // sealed, handed back to frameWritten with what became of it.
    virtual unsigned lastSealedFrame() const { return 0; }
    // Serial thread: the frame went onto the line (ok), or did not, and why.
    virtual void frameWritten(unsigned frame, bool ok, const QString &reason)
    {
        Q_UNUSED(frame)
        Q_UNUSED(ok)
        Q_UNUSED(reason)
    }

    // Makes the device each link opens; the platform's serial port unless
    // set otherwise (another transport, or a test's device). Set before
    // openPort, in the master's thread.
    using DeviceFactory =
        std::function<std::unique_ptr<SerialDevice>(const SerialSettings &settings)>;
    void setDeviceFactory(DeviceFactory factory) { deviceFactory = std::move(factory); }
    // How many times a link has opened its port again after losing it, over
    // every link. A frame is written only to the opening it was sealed under.
    unsigned portOpenings() const { return openings.load(); }

    // No link runs: closed by closePort, or never opened (GUI thread).
    bool isPortClosed() const { return portClosed; }
    // A link thread is running.
    bool hasLink();
    // The number of the latest link openPort made; a link keeps its own, so
    // that reports of a replaced one can be told apart.
    int currentLink() const { return linkNumber; }
    // The reply under way as the engine gathered it (tick thread).
    QByteArray replyFrame() const;
    int replyLength() const { return frameLength; }

    // The port settings a link opened now would use (GUI thread).
    LineSettings lineSettings() const;
    // Takes effect at the next openPort (GUI thread).
    void setLineSettings(const LineSettings &settings);
    // How the link threads' waits for input have ended so far.
    const SerialWaitCounts &linkWaitCounts() const { return linkWaits; }

    // For a driver that stands in for the link (no link running), as the
    // link does: whether a sealed frame waits to be taken; the frame taken,
    // recorded as having left the line at leftAt; reply bytes received.
    bool hasSealedFrame();
    QByteArray takeSealedFrame(Clock::time_point leftAt);
    void feedReceived(const QByteArray &bytes);

protected:
    // The reply under way: tick thread only. Declared right before the port
    // settings, so that a write past the frame's end lands in them first,
    // where the engine fuzzer looks for it.
    std::uint8_t frame[FrameSize] = {};
    int frameLength = 0;

    // Port settings: written by the master's thread (the GUI thread: the
    // Connection tab's slots, configure), read by each link as openPort
    // makes it in that same thread.
    int baudRate = 0;
    int parity = 0;
    int portNumber = 0;
    int dataBits = 0;
    int stopBits = 0;
    // A device chosen by name; when empty, portNumber names it.
    std::string portPath;

    // The byte queues between the engine and the link: the link (serial
    // thread) writes rxQueue and takes txQueue, the engine (tick thread)
    // seals frames into txQueue and drains rxQueue, each under the queue's
    // own lock.
    ByteQueue rxQueue;
    ByteQueue txQueue;
    // When each sealed frame left the line: the tick thread records the
    // sealing, the serial thread the leaving.
    SendRecord sendRecord;
    // How the link threads' waits for input ended, over every link opened:
    // counted by the serial thread.
    SerialWaitCounts linkWaits;

    // What the machine does when its port opened again (serial thread).
    virtual void portReopened() {}

    // Counts the links made by openPort (GUI thread).
    std::atomic<int> linkNumber{0};
    // Raised by the serial thread each time a link opens its port again,
    // before it says so (portReopened) and before it writes anything more.
    std::atomic<unsigned> openings{0};

private:
    // The link takes and fills the queues and reads the port settings.
    friend class SerialPort;

    // Guards serialPort between the GUI thread (open/close) and the tick
    // thread (frameSealed).
    QMutex portMutex;
    SerialPort *serialPort = nullptr;
    // Written by the GUI thread (openPort, closePort).
    bool portClosed = true;
    // Master's thread; read as openPort makes a link.
    DeviceFactory deviceFactory;
};
