#pragma once

#include "protocol/serialdevice.h"

// A serial port on Windows: port n (1 to 4) is "COMn", opened for
// synchronous I/O. Read time-outs make a read return at once with what has
// arrived, or after 1 ms with nothing.
class Win32SerialDevice : public SerialDevice
{
public:
    explicit Win32SerialDevice(const SerialSettings &settings);
    ~Win32SerialDevice() override;

    SerialOpenResult open() override;
    bool isOpen() const override;
    int read(std::uint8_t *buffer, int maxLength) override;
    bool write(const std::uint8_t *data, int length) override;
    void discardInput() override;
    void close() override;
    void wake() override;
    bool hungUp() const override { return lostDevice; }

private:
    bool applyTimeouts();
    bool applyLineSettings();
    void waitForWake();

    SerialSettings settings;
    // HANDLE values, kept as void * so that this header needs no windows.h.
    void *handle;
    // Event that wake() sets; a closed port waits on it instead of spinning.
    void *wakeEvent;
    bool lostDevice = false;
};
