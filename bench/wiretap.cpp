/*
 * Relays bytes between the tool's pseudo-terminal and the board's terminal and logs each chunk
 * with its times. start() opens both sides before it launches the one thread that polls them;
 * stop() wakes that thread through a pipe, joins it and only then closes the descriptors. The log
 * is shared with callers under a mutex.
 */
#include "wiretap.h"

#include "support/ptypair.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

void makeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return;
    // Raw mode turns off echo, line buffering and newline translation, which would hold back or
    // alter binary frames.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &tio);
}

bool writeAll(int fd, const char *data, ssize_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

} // namespace

WireTap::WireTap() = default;

WireTap::~WireTap()
{
    stop();
}

qint64 WireTap::nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

bool WireTap::start(const QString &boardLink, const QString &toolLink, QString *error)
{
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        *error = QStringLiteral("cannot create a pipe");
        return false;
    }
    if (!openToolSide(toolLink, error) || !openBoardSide(boardLink, error)) {
        closeAll();
        return false;
    }
    // Started last, because the thread reads the descriptors without a lock.
    worker = std::thread(&WireTap::run, this);
    return true;
}

bool WireTap::openToolSide(const QString &toolLink, QString *error)
{
    tool = std::make_unique<PtyPair>();
    if (!tool->isOpen()) {
        *error = QStringLiteral("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    toolMaster = tool->masterFd();
    // The tap's thread waits in poll() and writes each chunk whole.
    fcntl(toolMaster, F_SETFL, fcntl(toolMaster, F_GETFL) & ~O_NONBLOCK);
    const QByteArray name = tool->slaveName();
    // Held open for the tap's whole life: with no slave side open, the master would report a
    // hang-up and run() would end before the tool connects or once it closes.
    toolSlave = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (toolSlave < 0) {
        *error = QStringLiteral("cannot open ") + QString::fromLocal8Bit(name);
        return false;
    }
    makeRaw(toolSlave);
    if (!pointSymlink(toolLink, name)) {
        *error = "cannot create the link " + toolLink;
        return false;
    }
    return true;
}

bool WireTap::openBoardSide(const QString &boardLink, QString *error)
{
    boardFd = ::open(QFile::encodeName(boardLink).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (boardFd < 0) {
        *error = "cannot open " + boardLink + ": " + std::strerror(errno);
        return false;
    }
    makeRaw(boardFd);
    return true;
}

void WireTap::stop()
{
    if (worker.joinable()) {
        const char byte = 1;
        // Makes the pipe readable, which ends a poll() that has no time limit; without it join()
        // could wait forever.
        [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
        worker.join();
    }
    closeAll();
}

QVector<WireTap::Chunk> WireTap::chunks() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

QVector<WireTap::Chunk> WireTap::takeChunks()
{
    std::lock_guard<std::mutex> guard(lock);
    QVector<Chunk> out;
    out.swap(log);
    return out;
}

// Runs until stop() or until either side goes away.
void WireTap::run()
{
    pollfd fds[3] = {{stopPipe[0], POLLIN, 0}, {toolMaster, POLLIN, 0}, {boardFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        // Hang-ups and errors come here as well as data; the read in forward() tells them apart.
        if (fds[1].revents != 0 && !forward(toolMaster, boardFd, true))
            return;
        if (fds[2].revents != 0 && !forward(boardFd, toolMaster, false))
            return;
    }
}

bool WireTap::forward(int from, int to, bool toBoard)
{
    char buffer[512];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    // End of file or a real error ends the tap, while an interrupted or empty read just returns to
    // poll().
    if (n <= 0)
        return n < 0 && (errno == EINTR || errno == EAGAIN);
    const qint64 readNs = nowNs();
    // A chunk starts when the line is free or when it was read, whichever is later. With 1 ms a
    // character, 8 bytes read at 20 ms on a line busy until 25 ms go out at 33 ms.
    if (characterNs > 0) {
        // One frame at a time on the shared line, each byte a character time.
        lineFreeNs = std::max(lineFreeNs, readNs) + n * characterNs;
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(lineFreeNs)));
    }
    // Stamped after the wait and logged before the write, so whoever sees the bytes at the far end
    // finds them in the log.
    Chunk chunk{nowNs(), toBoard, QByteArray(buffer, static_cast<int>(n)), readNs};
    {
        std::lock_guard<std::mutex> guard(lock);
        log.append(chunk);
    }
    return writeAll(to, buffer, n);
}

void WireTap::closeAll()
{
    // Each descriptor becomes -1 once closed, so the destructor can repeat this after stop()
    // without closing a number since reused.
    for (int *fd : {&toolSlave, &boardFd, &stopPipe[0], &stopPipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Only forgotten here, since the descriptor came from the PtyPair released next.
    toolMaster = -1;
    tool.reset();
}
