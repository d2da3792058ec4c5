#include "cli/serialcounter.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/file.h>
#endif

namespace {

// Closes the file (which drops the lock) on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool readAll(int fd, QByteArray *text)
{
    char buffer[64];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text->append(buffer, int(got));
        if (text->size() > 1024)
            return false;
    }
    return got == 0;
}

bool syncFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder)
    return true;
#else
    Descriptor dir{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY)};
    return dir.fd >= 0 && ::fsync(dir.fd) == 0;
#endif
}

} // namespace

bool SerialCounter::fail(QString *error, const QString &what) const
{
    *error = QStringLiteral("the counter file %1 %2").arg(path, what);
    return false;
}

bool SerialCounter::take(quint32 *number, QString *error) const
{
    // Updated in place under the lock: a new file renamed over it would
    // leave a waiting station locking the old one and reading its number.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDWR)};
    if (file.fd < 0)
        return fail(error,
                    QStringLiteral("cannot be opened for update: %1").arg(qt_error_string(errno)));
#ifndef Q_OS_WIN
    if (::flock(file.fd, LOCK_EX) != 0)
        return fail(error, QStringLiteral("cannot be locked: %1").arg(qt_error_string(errno)));
#endif
    QByteArray text;
    if (!readAll(file.fd, &text))
        return fail(error, QStringLiteral("cannot be read"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString trimmed = QString::fromLatin1(text).trimmed();
    if (!digits.match(trimmed).hasMatch())
        return fail(error, QStringLiteral("does not hold a number of up to nine digits"));
    *number = trimmed.toUInt();
    if (*number >= 999999999u)
        return fail(error, QStringLiteral("is used up"));
    // The new number is never shorter than the old one: written over it
    // whole, then cut to its length, the file never holds a smaller number.
    const QByteArray next = QByteArray::number(*number + 1) + '\n';
    if (::pwrite(file.fd, next.constData(), size_t(next.size()), 0) != next.size() ||
        ::ftruncate(file.fd, next.size()) != 0 || ::fsync(file.fd) != 0 ||
        !syncFolder(QFileInfo(path).absolutePath()))
        return fail(error, QStringLiteral("cannot be updated: %1").arg(qt_error_string(errno)));
    return true;
}
