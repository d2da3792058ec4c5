/*
 * Runs the master side of a pseudo-terminal on a non-blocking descriptor, with poll() doing the
 * waiting. The constructor leaves the descriptor at -1 when a step up to naming the slave fails,
 * and the transfer and wait loops test it, so a failed or closed pair gives false or an empty
 * array. The symlink helper at the end shares no state with the pair.
 */
#include "support/ptypair.h"

#include "support/waits.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return;
    const char *name = nullptr;
    if (grantpt(master) == 0 && unlockpt(master) == 0)
        name = ptsname(master);
    if (name == nullptr) {
        closeMaster();
        return;
    }
    slave = name;
    termios tio{};
    if (tcgetattr(master, &tio) == 0) {
        // Raw mode stops the terminal layer from echoing, translating or holding back bytes until
        // a newline, which would spoil binary frames.
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair()
{
    closeMaster();
}

void PtyPair::closeMaster()
{
    if (master >= 0)
        ::close(master);
    master = -1;
}

bool PtyPair::write(const QByteArray &bytes)
{
    int done = 0;
    while (master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        pollfd port = {master, POLLOUT, 0};
        // Only a full buffer is worth waiting for. The deadline applies to each stall, not to the
        // whole write, and part of the bytes may already have gone when this returns false.
        const bool full = n < 0 && errno == EAGAIN;
        if (!full || ::poll(&port, 1, Waits::EventMs) <= 0)
            return false;
    }
    return master >= 0;
}

QByteArray PtyPair::read(int count, int timeoutMs)
{
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    while (master >= 0 && bytes.size() < count && clock.elapsed() < timeoutMs) {
        pollfd port = {master, POLLIN, 0};
        const int left = static_cast<int>(timeoutMs - clock.elapsed());
        // With no slave open the master reports POLLHUP without pause.
        if (::poll(&port, 1, qMax(left, 0)) > 0 && !(port.revents & POLLIN)) {
            // The pause keeps the loop from spinning, and going round again lets a slave opened
            // before the deadline still be read.
            usleep(1000);
            continue;
        }
        // Takes whatever is there, so the result can exceed `count`: asked for 8 with 20 bytes
        // waiting, it may return all 20.
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<int>(n));
    }
    return bytes;
}

QByteArray PtyPair::readFor(int windowMs)
{
    return read(1 << 20, windowMs);
}

bool PtyPair::waitForSlaveClosed(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (master >= 0 && clock.elapsed() < timeoutMs) {
        // No events are requested because poll() reports POLLHUP unasked.
        pollfd port = {master, 0, 0};
        if (::poll(&port, 1, 0) > 0 && (port.revents & POLLHUP))
            return true;
        usleep(1000);
    }
    return false;
}

bool pointSymlink(const QString &link, const QByteArray &target)
{
    const QByteArray path = QFile::encodeName(link);
    // symlink() fails on an existing name, so a leftover staging link goes first; rename() then
    // replaces `path` without a moment when it is missing.
    const QByteArray staging = path + ".new";
    ::unlink(staging.constData());
    return ::symlink(target.constData(), staging.constData()) == 0 &&
           std::rename(staging.constData(), path.constData()) == 0;
}
