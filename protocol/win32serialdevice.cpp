#include "protocol/win32serialdevice.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

std::unique_ptr<SerialDevice> createSerialDevice(const SerialSettings &settings)
{
    return std::make_unique<Win32SerialDevice>(settings);
}

Win32SerialDevice::Win32SerialDevice(const SerialSettings &settings)
    : settings(settings), handle(INVALID_HANDLE_VALUE),
      wakeEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
}

Win32SerialDevice::~Win32SerialDevice()
{
    close();
    if (wakeEvent != nullptr)
        CloseHandle(wakeEvent);
}

namespace {

// The port's errno-style reason, so that the caller words it the same way
// on every platform. Windows answers "access denied" for a port that
// another program has open.
int openError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    default:
        return EIO;
    }
}

// "COM10" and up open only with the "\\.\" prefix; it does no harm below.
std::string portName(const SerialSettings &settings)
{
    if (!settings.devicePath.empty())
        return settings.devicePath.rfind("COM", 0) == 0 ? "\\\\.\\" + settings.devicePath
                                                        : settings.devicePath;
    if (settings.portNumber < 1 || settings.portNumber > 4)
        return {};
    return "COM" + std::to_string(settings.portNumber);
}

// An empty read cannot tell a silent line from a port that has gone: some
// drivers, and Wine over a pseudo-terminal whose other end closed, go on
// answering reads with nothing. The status of a port that has gone can no
// longer be read.
bool portAnswers(HANDLE handle)
{
    DWORD errors = 0;
    COMSTAT status;
    return ClearCommError(handle, &errors, &status) != 0;
}

bool sameLine(const DCB &a, const DCB &b)
{
    return a.BaudRate == b.BaudRate && a.Parity == b.Parity && a.ByteSize == b.ByteSize &&
           a.StopBits == b.StopBits;
}

} // namespace

SerialOpenResult Win32SerialDevice::open()
{
    close();
    SerialOpenResult result;
    const std::string name = portName(settings);
    result.path = settings.devicePath.empty() ? name : settings.devicePath;
    result.error = ENOENT;
    if (name.empty())
        return result;
    handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    if (!isOpen()) {
        result.error = openError(GetLastError());
        return result;
    }
    result.error = 0;
    lostDevice = false;
    result.opened = true;
    result.timeoutsSet = applyTimeouts();
    result.lineSet = applyLineSettings();
    return result;
}

bool Win32SerialDevice::isOpen() const
{
    return handle != INVALID_HANDLE_VALUE;
}

// A read returns at once with the bytes already received; with none it waits
// at most 1 ms for the first. Writes have no time-out.
bool Win32SerialDevice::applyTimeouts()
{
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 1;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    return SetCommTimeouts(handle, &timeouts) != 0;
}

// Built from zero, the port's previous settings unread: binary mode, no
// parity checking of input, no flow control of any kind, DTR and RTS off,
// no abort on error.
bool Win32SerialDevice::applyLineSettings()
{
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = static_cast<DWORD>(settings.baudRate);
    dcb.fBinary = TRUE;
    dcb.Parity = static_cast<BYTE>(settings.parity); // NOPARITY, ODDPARITY, EVENPARITY
    dcb.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
    if (SetCommState(handle, &dcb) == 0)
        return false;
    // A driver may take the state and keep a framing the line cannot carry
    // (Wine over a pseudo-terminal drops parity and 7-bit bytes this way):
    // only the state read back says what the line does.
    DCB applied;
    std::memset(&applied, 0, sizeof applied);
    applied.DCBlength = sizeof applied;
    return GetCommState(handle, &applied) != 0 && sameLine(applied, dcb);
}

void Win32SerialDevice::close()
{
    if (isOpen())
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    lostDevice = false;
}

int Win32SerialDevice::read(std::uint8_t *buffer, int maxLength)
{
    if (!isOpen()) {
        waitForWake();
        return -1;
    }
    DWORD count = 0;
    if (!ReadFile(handle, buffer, static_cast<DWORD>(maxLength), &count, nullptr)) {
        // With these time-outs a read fails only when the port has gone,
        // as when a USB adapter is pulled.
        lostDevice = true;
        return -1;
    }
    if (count == 0 && !portAnswers(handle)) {
        lostDevice = true;
        return -1;
    }
    return static_cast<int>(count);
}

bool Win32SerialDevice::write(const std::uint8_t *data, int length)
{
    DWORD written = 0;
    return isOpen() && WriteFile(handle, data, static_cast<DWORD>(length), &written, nullptr) != 0;
}

void Win32SerialDevice::discardInput()
{
    if (isOpen())
        PurgeComm(handle, PURGE_RXCLEAR);
}

// A closed port is retried by the caller; this keeps its loop from spinning.
void Win32SerialDevice::waitForWake()
{
    countWaitBegun();
    if (wakeEvent == nullptr) {
        Sleep(IdleWaitMs);
        countWait(WaitEnd::RanOut);
        return;
    }
    const bool woken = WaitForSingleObject(wakeEvent, IdleWaitMs) == WAIT_OBJECT_0;
    countWait(woken ? WaitEnd::Woken : WaitEnd::RanOut);
}

// An open port needs no wake-up: its reads wait 1 ms at most.
void Win32SerialDevice::wake()
{
    if (wakeEvent != nullptr)
        SetEvent(wakeEvent);
}
