#include "device/boardreader.h"

#include "device/boardcatalogue.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

bool BoardReader::waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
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
    if (!readBlocks(BoardCatalogue::readIndexes(), timeoutMs))
        return {};
    QMutexLocker locker(&master.requestLock);
    return BoardCatalogue::fromPollList(master.pollList);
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
