#pragma once

#include "protocol/serialdevice.h"

#include <string>

// A serial port on a POSIX system, driven with termios and poll(). Port n
// (1 to 4) is the device named by the environment variable QX57RV_COMn, or
// /dev/ttyS(n-1) when that is not set; a device path in the settings takes
// the place of the number.
class PosixSerialDevice : public SerialDevice
{
public:
    explicit PosixSerialDevice(const SerialSettings &settings);
    ~PosixSerialDevice() override;

    SerialOpenResult open() override;
    bool isOpen() const override { return fd >= 0; }
    int read(std::uint8_t *buffer, int maxLength) override;
    bool write(const std::uint8_t *data, int length) override;
    void discardInput() override;
    void close() override;
    void wake() override;
    bool hungUp() const override { return lostDevice; }

    // The device path for a port number; empty for numbers outside 1 to 4.
    static std::string devicePath(int portNumber);

private:
    short waitForInput();
    bool waitWritable();
    void drainWakePipe();
    bool applyLineSettings();

    SerialSettings settings;
    std::string path;
    int fd = -1;
    // Self-pipe that wake() writes to; read() waits on it beside the port.
    int wakeRead = -1;
    int wakeWrite = -1;
    bool lostDevice = false;
};
