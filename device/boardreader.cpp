#include "device/boardreader.h"

#include "device/boardcatalogue.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutexLocker>
#include <QThread>

// This thread may have slept well past the deadline on a loaded machine,
// while the answer came: an answer already delivered to its event queue (a
// write's outcome arrives as a queued signal) is taken before the deadline
// is declared.
bool BoardReader::waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return true;
}

void BoardReader::queueRead(int index)
{
    master.pollList.at(index)->answered = false;
    master.pendingWrites.append({index, 0, false, false});
    master.wake();
}

bool BoardReader::isQueued(int index) const
{
    for (const PendingWrite &w : qAsConst(master.pendingWrites))
        if (w.index == index)
            return true;
    return master.currentIsQueued && master.currentWrite.index == index &&
           master.currentRequest != nullptr;
}

bool BoardReader::readBlocks(const QList<int> &readIndexes, int timeoutMs)
{
    return tryBlocks(readIndexes, timeoutMs) == Answered;
}

BoardReader::Outcome BoardReader::tryBlocks(const QList<int> &readIndexes, int timeoutMs)
{
    QList<int> retries;
    {
        QMutexLocker locker(&master.requestLock);
        for (int index : readIndexes) {
            queueRead(index);
            retries.append(2);
        }
    }
    // Three tries in a row without an answer, or one read that failed all
    // its tries, mean the board has stopped answering: waiting for every
    // other read to time out as well would only delay the report.
    int failuresInARow = 0;
    int answeredBefore = 0;
    bool gaveUp = false;
    const bool ended = waitUntil(
        [&] {
            QMutexLocker locker(&master.requestLock);
            int answered = 0;
            for (int index : readIndexes)
                answered += master.pollList.at(index)->answered ? 1 : 0;
            if (answered > answeredBefore)
                failuresInARow = 0;
            answeredBefore = answered;
            for (int i = 0; i < readIndexes.size() && !gaveUp; ++i) {
                const int index = readIndexes.at(i);
                if (master.pollList.at(index)->answered || isQueued(index))
                    continue;
                // Taken and failed (a time-out, a bad CRC): once more.
                gaveUp = retries[i] == 0 || ++failuresInARow >= 3;
                if (!gaveUp) {
                    --retries[i];
                    queueRead(index);
                }
            }
            if (gaveUp)
                withdrawReads(readIndexes);
            return gaveUp || answered == readIndexes.size();
        },
        timeoutMs);
    if (!ended) {
        QMutexLocker locker(&master.requestLock);
        withdrawReads(readIndexes);
        return OutOfTime;
    }
    return gaveUp ? NotAnswered : Answered;
}

void BoardReader::withdrawReads(const QList<int> &readIndexes)
{
    for (int i = master.pendingWrites.size() - 1; i >= 0; --i) {
        const PendingWrite &w = master.pendingWrites.at(i);
        if (readIndexes.contains(w.index) &&
            master.pollList.at(w.index)->requestType == ModbusRequest::ReadHoldingRegisters)
            master.pendingWrites.removeAt(i);
    }
}

BoardValues BoardReader::readAll(int timeoutMs)
{
    bool complete = false;
    const BoardValues values = readAllAnswered(timeoutMs, &complete);
    return complete ? values : BoardValues{};
}

BoardValues BoardReader::readAllAnswered(int timeoutMs, bool *complete)
{
    *complete = false;
    const unsigned connection = master.connectionId;
    QHash<QString, BoardValue> latest;
    for (int tries = 0; tries < WholeReadTries && !*complete; ++tries) {
        // A closed or new connection ends the tries: whatever answers
        // now is no read of the board the first try was made on.
        if (!master.connected || master.connectionId != connection)
            break;
        *complete = readBlocks(BoardCatalogue::readIndexes(), timeoutMs);
        QMutexLocker locker(&master.requestLock);
        const BoardValues answered = BoardCatalogue::answeredIn(master.pollList);
        for (const BoardValue &read : answered)
            latest.insert(read.name, read);
    }
    // In the catalogue's order, as a board file holds them.
    BoardValues values;
    for (const BoardCatalogue::Entry &e : BoardCatalogue::entries())
        if (latest.contains(e.name))
            values.append(latest.value(e.name));
    return values;
}

bool BoardReader::waitForWrites(int timeoutMs)
{
    return waitUntil(
        [this] {
            QMutexLocker locker(&master.requestLock);
            if (!master.pendingWrites.isEmpty() || master.sequenceRunning)
                return false;
            for (const ModbusRequest *r : qAsConst(master.pollList))
                if (r->requestType != ModbusRequest::ReadHoldingRegisters && r->pending)
                    return false;
            return true;
        },
        timeoutMs);
}
