/*
 * Collects written bytes until a newline completes a line, then passes it on with the prefix;
 * decoding whole lines keeps a split UTF-8 character intact.
 */
#include "cli/prefixedlines.h"

PrefixedLines::PrefixedLines(LineSink &sink, const QString &port)
    : sink(sink), prefix(port + QStringLiteral(": "))
{
    open(QIODevice::WriteOnly);
}

// A last line without its newline still goes out.
PrefixedLines::~PrefixedLines()
{
    if (!pending.isEmpty())
        sink.write(prefix + QString::fromUtf8(pending));
}

qint64 PrefixedLines::writeData(const char *data, qint64 size)
{
    pending.append(data, int(size));
    // After "ab\ncd", "ab" goes out and "cd" stays pending.
    for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        sink.write(prefix + QString::fromUtf8(pending.left(end)));
        pending.remove(0, end + 1);
    }
    return size;
}
