/*
 * Reads CPU time through getrusage() and the other figures from text files under /proc/self, so it
 * needs Linux. Memory and context-switch figures share statusField(), which scans a status file
 * for a label.
 */
#include "processstats.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>

double ProcessStats::cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long ProcessStats::residentKiB()
{
    return statusField(QStringLiteral("/proc/self/status"), "VmRSS:");
}

long ProcessStats::anonymousKiB()
{
    return statusField(QStringLiteral("/proc/self/status"), "RssAnon:");
}

int ProcessStats::threadId(const QString &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        // The kernel keeps at most 15 characters of a thread name, so a longer `name` finds
        // nothing. trimmed() removes the newline that ends comm.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toLatin1())
            return tid.toInt();
    }
    return -1;
}

long ProcessStats::contextSwitches(int tid)
{
    const QString path = QStringLiteral("/proc/self/task/%1/status").arg(tid);
    const long voluntary = statusField(path, "voluntary_ctxt_switches:");
    const long involuntary = statusField(path, "nonvoluntary_ctxt_switches:");
    // One missing count makes the whole result -1, so that an error value is never added to a real
    // count.
    return voluntary < 0 || involuntary < 0 ? -1 : voluntary + involuntary;
}

long ProcessStats::statusField(const QString &path, const QByteArray &field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // /proc files report size 0, so QFile::atEnd() cannot be trusted.
    for (const QByteArray &line : file.readAll().split('\n')) {
        // `field` includes the colon: "VmRSS:   1234 kB" loses its label and padding, and the part
        // before the next space gives 1234.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}
