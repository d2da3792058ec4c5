#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

class Protocol;
class SerialDevice;

// The thread that owns the serial port while a connection is open: copies
// what the port delivers into rxQueue and writes each frame left in txQueue.
// It does no protocol work.
class SerialPort : public QThread
{
    Q_OBJECT
public:
    explicit SerialPort(Protocol *protocol, QObject *parent = nullptr);
    ~SerialPort() override;

    // Asks run() to return after its current pass; wait() then joins.
    void requestStop();
    // A frame has been sealed into txQueue.
    void wake();

protected:
    void run() override;

private:
    Protocol *protocol;
    std::unique_ptr<SerialDevice> device;
    int txLength = 0;
    std::uint8_t rxBuffer[256] = {};
    std::uint8_t txBuffer[256] = {};
    std::atomic<bool> stopRequested{false};
};
