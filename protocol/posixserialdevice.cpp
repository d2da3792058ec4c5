#include "protocol/posixserialdevice.h"

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A write that finds the output buffer full waits this long for room.
constexpr int WriteWaitMs = 500;

struct SpeedCode
{
    int baud;
    speed_t code;
};

constexpr SpeedCode speedCodes[] = {
    {300, B300},     {600, B600},     {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

bool speedFor(int baud, speed_t *code)
{
    for (const SpeedCode &entry : speedCodes) {
        if (entry.baud == baud) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

bool sizeFor(int dataBits, tcflag_t *size)
{
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if (dataBits < 5 || dataBits > 8)
        return false;
    *size = sizes[dataBits - 5];
    return true;
}

// Parity, stop bits and byte size on top of a raw description. False when
// the settings have no termios equivalent.
bool addFraming(termios *tio, const SerialSettings &settings)
{
    tcflag_t size = CS8;
    if (!sizeFor(settings.dataBits, &size) || settings.parity < 0 || settings.parity > 2)
        return false;
    tio->c_cflag = (tio->c_cflag & ~CSIZE) | size;
    if (settings.parity != 0)
        tio->c_cflag |= PARENB;
    if (settings.parity == 1)
        tio->c_cflag |= PARODD;
    if (settings.stopBits == 2)
        tio->c_cflag |= CSTOPB;
    return true;
}

// tcsetattr() succeeds when any part of the change was made, so the result
// is read back.
bool setAndCheck(int fd, const termios &tio)
{
    constexpr tcflag_t framingBits = CSIZE | PARENB | PARODD | CSTOPB | CLOCAL | CREAD;
    termios applied{};
    return tcsetattr(fd, TCSANOW, &tio) == 0 && tcgetattr(fd, &applied) == 0 &&
           (applied.c_cflag & framingBits) == (tio.c_cflag & framingBits);
}

bool isHangUpError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// Takes the port for this program alone; EBUSY when another program has it.
// Root passes open()'s check of another holder's TIOCEXCL, so the flag is
// read back first; programs that lock with flock() instead are caught by
// taking the same lock.
int claimExclusive(int fd)
{
    int held = 0;
    if (ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0)
        return EBUSY;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return EBUSY;
    ioctl(fd, TIOCEXCL); // where the driver supports it
    return 0;
}

void makeNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

std::unique_ptr<SerialDevice> createSerialDevice(const SerialSettings &settings)
{
    return std::make_unique<PosixSerialDevice>(settings);
}

std::string PosixSerialDevice::devicePath(int portNumber)
{
    if (portNumber < 1 || portNumber > 4)
        return {};
    const std::string variable = "QX57RV_COM" + std::to_string(portNumber);
    // Qt's reading of the environment is guarded against a concurrent
    // qputenv, which getenv is not.
    const QString value = qEnvironmentVariable(variable.c_str());
    if (!value.isEmpty())
        return value.toStdString();
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

// The path is resolved once, here, so that reopening after a hang-up uses
// the same device without reading the environment from the link thread.
PosixSerialDevice::PosixSerialDevice(const SerialSettings &settings)
    : settings(settings),
      path(settings.devicePath.empty() ? devicePath(settings.portNumber) : settings.devicePath)
{
    int fds[2];
    if (pipe(fds) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
        makeNonBlocking(wakeRead);
        makeNonBlocking(wakeWrite);
    }
}

PosixSerialDevice::~PosixSerialDevice()
{
    close();
    if (wakeRead >= 0)
        ::close(wakeRead);
    if (wakeWrite >= 0)
        ::close(wakeWrite);
}

SerialOpenResult PosixSerialDevice::open()
{
    close();
    SerialOpenResult result;
    result.path = path;
    result.error = ENOENT;
    if (path.empty())
        return result;
    // Non-blocking, so that neither the open nor a read waits for carrier.
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    // A regular file or /dev/null opens as well, and would take every frame
    // without a word: only a terminal is a serial port.
    if (!::isatty(fd)) {
        ::close(fd);
        fd = -1;
        result.error = ENOTTY;
        return result;
    }
    result.error = claimExclusive(fd);
    if (result.error != 0) {
        ::close(fd); // the other holder's flag stays as it was
        fd = -1;
        return result;
    }
    lostDevice = false;
    result.opened = true;
    // poll() does the timing of reads, so there are no time-outs to set.
    result.timeoutsSet = true;
    result.lineSet = applyLineSettings();
    return result;
}

// Raw mode and speed go first, on their own: where the driver then rejects
// the framing (a pseudo-terminal refuses parity and 7-bit bytes), the port
// still passes every byte unchanged at the right speed.
bool PosixSerialDevice::applyLineSettings()
{
    // Built from zero: no echo, no canonical mode, no CR/LF mapping, no
    // XON/XOFF, no hardware flow control, no parity checking of input.
    termios raw{};
    raw.c_cflag = CLOCAL | CREAD | CS8;
    speed_t speed = B0;
    const bool speedKnown = speedFor(settings.baudRate, &speed);
    termios current{};
    if (!speedKnown && tcgetattr(fd, &current) == 0)
        speed = cfgetospeed(&current); // keep the line's speed; B0 would hang up
    cfsetispeed(&raw, speed);
    cfsetospeed(&raw, speed);
    const bool rawSet = setAndCheck(fd, raw);

    termios framed = raw;
    const bool framingSet = addFraming(&framed, settings) && setAndCheck(fd, framed);
    if (!framingSet)
        tcsetattr(fd, TCSANOW, &raw); // undo whatever part of the framing stuck
    return speedKnown && rawSet && framingSet;
}

void PosixSerialDevice::close()
{
    if (fd >= 0) {
        // A pseudo-terminal keeps the flag past the last close while its
        // master stays open, which would lock out the next opener.
        ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    fd = -1;
    lostDevice = false;
}

int PosixSerialDevice::read(std::uint8_t *buffer, int maxLength)
{
    const short events = waitForInput();
    if (fd < 0)
        return -1;
    if (events == 0)
        return 0;
    const ssize_t n = ::read(fd, buffer, static_cast<size_t>(maxLength));
    if (n > 0)
        return static_cast<int>(n);
    const int error = n < 0 ? errno : 0;
    // A terminal in raw mode reads 0 bytes when none are there, so an empty
    // read means a hang-up only together with the poll flags.
    if ((events & (POLLHUP | POLLERR | POLLNVAL)) || isHangUpError(error)) {
        lostDevice = true;
        return -1;
    }
    return n < 0 && error != EAGAIN && error != EINTR ? -1 : 0;
}

// Waits until the port has something to read (or has hung up) or wake() is
// called; returns the port's poll events. An open port needs no time limit:
// a sealed frame and a stop both wake the thread. A closed port waits on the
// wake pipe alone, for at most IdleWaitMs, so that it is tried again.
short PosixSerialDevice::waitForInput()
{
    pollfd fds[2] = {{wakeRead, POLLIN, 0}, {fd, POLLIN, 0}};
    countWaitBegun();
    const int ready = ::poll(fds, 2, fd >= 0 ? -1 : IdleWaitMs);
    if (ready == 0)
        countWait(WaitEnd::RanOut);
    if (ready <= 0)
        return 0;
    if (fds[0].revents & POLLIN) {
        drainWakePipe();
        countWait(WaitEnd::Woken);
    }
    if (fds[1].revents != 0)
        countWait(WaitEnd::ByLine);
    return fds[1].revents;
}

void PosixSerialDevice::drainWakePipe()
{
    char sink[64];
    while (::read(wakeRead, sink, sizeof sink) > 0) {
    }
}

void PosixSerialDevice::wake()
{
    const char signal = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &signal, 1);
}

bool PosixSerialDevice::write(const std::uint8_t *data, int length)
{
    if (fd < 0)
        return false;
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitWritable())
            continue;
        // A port that has gone is noticed by the next read.
        return false;
    }
    return true;
}

void PosixSerialDevice::discardInput()
{
    if (fd >= 0)
        tcflush(fd, TCIFLUSH);
}

bool PosixSerialDevice::waitWritable()
{
    pollfd port = {fd, POLLOUT, 0};
    return ::poll(&port, 1, WriteWaitMs) > 0 && (port.revents & POLLOUT);
}
