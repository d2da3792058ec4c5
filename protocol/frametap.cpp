#include "protocol/frametap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>

namespace {

int word(const QByteArray &b, int at)
{
    return (quint8(b.at(at)) << 8) | quint8(b.at(at + 1));
}

} // namespace

FrameTap::FrameTap(int capacity) : capacity(capacity) {}

// Whatever was waiting for the link belongs to frames of before the switch.
void FrameTap::setEnabled(bool on)
{
    QMutexLocker locker(&lock);
    enabled = on;
    line = Line::Settled;
    replyHeld = false;
}

// Functions 3 and 16 carry address and count, function 6 address and value.
void FrameTap::sent(const unsigned char *bytes, int length)
{
    if (!enabled)
        return;
    if (replyWaiting)
        outcome(false, QString());
    FrameRecord r;
    r.ms = QDateTime::currentMSecsSinceEpoch();
    r.bytes = QByteArray(reinterpret_cast<const char *>(bytes), length);
    if (length >= 6) {
        r.slave = bytes[0];
        r.function = bytes[1];
        r.address = word(r.bytes, 2);
        r.count = r.function == 6 ? 1 : word(r.bytes, 4);
    }
    QMutexLocker locker(&lock);
    // The link never took the earlier frame: this one replaced it in the queue.
    if (line == Line::Awaiting)
        pushNotSent(QCoreApplication::translate("FrameTap", "replaced in the queue"));
    replyHeld = false;
    request = r;
    requestNumber = ++sealedCount;
    if (!linkAttached) {
        line = Line::Written;
        push(request);
        return;
    }
    line = Line::Awaiting;
}

void FrameTap::written(unsigned frame, bool ok, const QString &reason)
{
    if (!enabled)
        return;
    QMutexLocker locker(&lock);
    if (line != Line::Awaiting || frame != requestNumber)
        return;
    if (!ok) {
        pushNotSent(reason);
        return;
    }
    line = Line::Written;
    request.ms = QDateTime::currentMSecsSinceEpoch();
    push(request);
    if (replyHeld)
        push(heldReply);
    replyHeld = false;
}

void FrameTap::setLinkAttached(bool attached)
{
    QMutexLocker locker(&lock);
    linkAttached = attached;
    if (line == Line::Awaiting)
        line = Line::Settled;
    replyHeld = false;
}

void FrameTap::received(const unsigned char *bytes, int length, bool timedOut)
{
    if (!enabled)
        return;
    {
        QMutexLocker locker(&lock);
        reply = request;
    }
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
    QMutexLocker locker(&lock);
    pushReply(reply);
}

// A reply follows its request: before the link has reported on the request
// it waits, and the time-out of a request never written is no reply at all.
void FrameTap::pushReply(const FrameRecord &record)
{
    switch (line) {
    case Line::Awaiting:
        heldReply = record;
        replyHeld = true;
        break;
    case Line::NotWritten:
    case Line::Settled:
        break;
    case Line::Written:
        push(record);
        break;
    }
}

// The request as the line never saw it: no bytes went out.
void FrameTap::pushNotSent(const QString &reason)
{
    line = Line::NotWritten;
    replyHeld = false;
    FrameRecord r = request;
    r.ms = QDateTime::currentMSecsSinceEpoch();
    r.bytes.clear();
    r.outcome = FrameRecord::NotSent;
    r.text = reason;
    push(r);
}

void FrameTap::push(const FrameRecord &record)
{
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
