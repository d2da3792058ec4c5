#include "device/boardreader.h"

#include "device/boardcatalogue.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

bool BoardReader::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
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
    QList<int> retries;
    {
        QMutexLocker locker(&master.requestLock);
        for (int index : readIndexes) {
            queueRead(index);
            retries.append(2);
        }
    }
    // A read that failed all its tries means the board has stopped
    // answering: waiting out the whole time would only delay the report.
    bool gaveUp = false;
    const bool ended = waitUntil(
        [this, &readIndexes, &retries, &gaveUp] {
            QMutexLocker locker(&master.requestLock);
            bool all = true;
            for (int i = 0; i < readIndexes.size(); ++i) {
                const int index = readIndexes.at(i);
                if (master.pollList.at(index)->answered)
                    continue;
                all = false;
                if (isQueued(index))
                    continue;
                // Taken and failed (a time-out, a bad CRC): once more.
                if (retries[i] == 0) {
                    gaveUp = true;
                    return true;
                }
                --retries[i];
                queueRead(index);
            }
            return all;
        },
        timeoutMs);
    return ended && !gaveUp;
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
