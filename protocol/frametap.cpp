#include "protocol/frametap.h"

#include <QDateTime>
#include <QMutexLocker>

namespace {

int word(const QByteArray &b, int at)
{
    return (quint8(b.at(at)) << 8) | quint8(b.at(at + 1));
}

} // namespace

FrameTap::FrameTap(int capacity) : capacity(capacity) {}

// Functions 3 and 16 carry address and count, function 6 address and value.
void FrameTap::sent(const unsigned char *bytes, int length)
{
    if (!enabled)
        return;
    if (replyWaiting)
        outcome(false, QString());
    request = FrameRecord();
    request.ms = QDateTime::currentMSecsSinceEpoch();
    request.bytes = QByteArray(reinterpret_cast<const char *>(bytes), length);
    if (length >= 6) {
        request.slave = bytes[0];
        request.function = bytes[1];
        request.address = word(request.bytes, 2);
        request.count = request.function == 6 ? 1 : word(request.bytes, 4);
    }
    push(request);
}

void FrameTap::received(const unsigned char *bytes, int length, bool timedOut)
{
    if (!enabled)
        return;
    reply = request;
    reply.ms = QDateTime::currentMSecsSinceEpoch();
    reply.sent = false;
    reply.bytes = QByteArray(reinterpret_cast<const char *>(bytes), length);
    reply.outcome = timedOut ? FrameRecord::TimedOut : FrameRecord::Failed;
    replyWaiting = true;
}

// A transaction given up (a Disconnect while it ran) ends without an
// outcome of its own: its reply is listed as abandoned when the next request
// goes out.
void FrameTap::outcome(bool ok, const QString &text)
{
    if (!enabled || !replyWaiting)
        return;
    replyWaiting = false;
    if (ok)
        reply.outcome = FrameRecord::Ok;
    else if (text.isEmpty())
        reply.outcome = FrameRecord::Abandoned;
    else if (reply.outcome != FrameRecord::TimedOut)
        reply.outcome = FrameRecord::Failed;
    reply.text = text;
    push(reply);
}

void FrameTap::push(const FrameRecord &record)
{
    QMutexLocker locker(&lock);
    records.push_back(record);
    while (int(records.size()) > capacity) {
        records.pop_front();
        ++droppedCount;
    }
}

QVector<FrameRecord> FrameTap::take(qint64 *dropped)
{
    std::deque<FrameRecord> taken;
    {
        QMutexLocker locker(&lock);
        taken.swap(records);
        *dropped = droppedCount;
        droppedCount = 0;
    }
    return QVector<FrameRecord>(taken.begin(), taken.end());
}
