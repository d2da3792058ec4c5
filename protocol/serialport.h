#pragma once

#include "protocol/serialdevice.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class Protocol;
class SerialDevice;
struct SerialOpenResult;

// The thread that owns the serial port while a connection is open: copies
// what the port delivers into rxQueue and writes each frame left in txQueue.
// It does no protocol work. When the port goes away under it (a USB adapter
// pulled) or could not be opened at all, it tries to open the same port again
// every ReopenIntervalMs until the connection is closed.
class SerialPort : public QThread
{
    Q_OBJECT
public:
    static constexpr int ReopenIntervalMs = SerialDevice::IdleWaitMs;

    // Opens and sets up the port from the machine's port fields. Never
    // fails: a port that cannot be opened leaves a line in the debug log.
    explicit SerialPort(Protocol *protocol, QObject *parent = nullptr);
    ~SerialPort() override;

    // Asks run() to return after its current pass; wait() then joins.
    void requestStop();
    // A frame has been sealed into txQueue.
    void wake();

protected:
    void run() override;

private:
    void receive();
    void transmit();
    void reopenWhenDue();
    void closeLostDevice();
    // Why a frame could not be written, in the bus monitor's words.
    QString unwrittenReason() const;
    static void logSetupFailures(const SerialOpenResult &result);
    static std::chrono::microseconds characterTime(const SerialSettings &settings);
    void reportStatus(const SerialOpenResult &result);

    Protocol *protocol;
    std::unique_ptr<SerialDevice> device;
    int txLength = 0;
    std::uint8_t rxBuffer[256] = {};
    std::uint8_t txBuffer[256] = {};
    std::atomic<bool> stopRequested{false};
    // The machine's linkNumber when this link was made.
    int link = 0;
    // The last outcome handed to the machine; -1 before the first.
    int reportedError = -1;
    // The port was open and went away; false once it opens again.
    bool portLost = false;
    // Time since the last attempt to open the port.
    QElapsedTimer sinceOpenAttempt;
    // How long one character takes on the line at the port's settings.
    std::chrono::microseconds charTime{0};
};
