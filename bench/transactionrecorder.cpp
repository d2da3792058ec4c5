/*
 * Gathers the value lists the master emits into a pending map until an outcome arrives, which
 * takes them all into one log entry. Both signals are connected directly, so the handlers run in
 * the emitting thread, and one mutex guards the map, the log and the observer against callers in
 * other threads.
 */
#include "transactionrecorder.h"

#include "device/modbusmaster.h"
#include "support/mastersignals.h"
#include "wiretap.h"

TransactionRecorder::TransactionRecorder(ModbusMaster &master) : master(master)
{
    connect(
        &master, &Modbus::transactionEnded, this,
        [this](const Outcome &outcome, int function) { takeOutcome(outcome, function); },
        Qt::DirectConnection);
    MasterSignals::connectValues(
        master, this,
        [this](const QString &name, const QStringList &list) { takeList(name, list); },
        Qt::DirectConnection);
}

void TransactionRecorder::setObserver(Observer o)
{
    std::lock_guard<std::mutex> guard(lock);
    observer = std::move(o);
}

QVector<TransactionRecorder::Transaction> TransactionRecorder::transactions() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

QVector<TransactionRecorder::Transaction> TransactionRecorder::takeTransactions()
{
    std::lock_guard<std::mutex> guard(lock);
    QVector<Transaction> out;
    out.swap(log);
    return out;
}

int TransactionRecorder::count() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log.size();
}

void TransactionRecorder::takeList(const QString &name, const QStringList &list)
{
    std::lock_guard<std::mutex> guard(lock);
    pending.insert(name, list);
}

void TransactionRecorder::takeOutcome(const Outcome &outcome, int function)
{
    Transaction t{WireTap::nowNs(), outcome, function, master.shownTab(), {}};
    Observer current;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Swapping leaves the pending map empty, so no list is carried over into the next
        // transaction.
        t.lists.swap(pending);
        log.append(t);
        current = observer;
    }
    // Runs with the lock released, so the observer may call count() or takeTransactions() without
    // deadlocking.
    if (current)
        current(t);
}
