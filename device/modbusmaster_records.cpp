// The pages' writes in the production records: each operation is recorded
// before its first frame can go out and completed with the engine's outcome,
// so that a board never takes a write nobody can trace.
#include "device/boardcatalogue.h"
#include "device/modbusmaster.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <utility>

qint64 ModbusMaster::recordOperation(const QString &operation, const QString &values,
                                     quint32 registeredSerial)
{
    if (journal == nullptr)
        return 0;
    QString serial;
    {
        QMutexLocker locker(&requestLock);
        if (serialKnown)
            serial = QString::number(knownSerial);
    }
    QString refusal;
    const qint64 id =
        journal->begin({operation, connectedPortLabel, serial, values, registeredSerial}, &refusal);
    if (id < 0) {
        emit saveRefused(redText(tr("Not sent: the production records cannot be written (%1). "
                                    "Nothing went to the board.")
                                     .arg(refusal)));
        return -1;
    }
    if (serial.isEmpty()) {
        // The pages poll the serial number only on the Register tab: it is
        // read once, ahead of the write, so the record names the board.
        QMutexLocker locker(&requestLock);
        unidentifiedRecords.append(id);
        queueSerialRead();
        wake();
    }
    return id;
}

QString ModbusMaster::blockValuesText(int index, const QList<int> &values) const
{
    const int start = pollList.at(index)->startAddress;
    QString text;
    for (int i = 0; i < values.size(); ++i) {
        const int address = start + i;
        QString name = QStringLiteral("register %1").arg(address);
        for (const BoardCatalogue::Entry &entry : BoardCatalogue::entries())
            if (entry.address == address && entry.registers == 1)
                name = entry.name;
        text += QStringLiteral("%1=%2;").arg(name).arg(values.at(i));
    }
    return text;
}

void ModbusMaster::saveRegisterBlock(int index, const QList<int> &values, const QString &operation)
{
    const qint64 record = recordOperation(operation, blockValuesText(index, values));
    if (record < 0)
        return;
    QMutexLocker locker(&requestLock);
    pollList.at(index)->registerValues = values;
    markBlockWrite(index, record);
}

void ModbusMaster::queueRecordedSequence(const QString &operation, int accessIndex,
                                         int commandIndex, int value, const QString &values,
                                         quint32 registeredSerial)
{
    const qint64 record = recordOperation(operation, values, registeredSerial);
    if (record < 0)
        return;
    QMutexLocker locker(&requestLock);
    quint64 ticket = 0;
    if (record > 0) {
        ticket = newTicket();
        sequenceRecords.insert(ticket, {record, commandIndex, QString(), QString()});
    }
    queueGuardedSequence(accessIndex, commandIndex, value, ticket);
}

QString ModbusMaster::recordOutcome(const Outcome &outcome)
{
    switch (outcome.kind) {
    case Outcome::Ok:
        return QStringLiteral("written");
    case Outcome::Exception:
        return QStringLiteral("refused");
    case Outcome::NotSent:
    case Outcome::Refused:
        return QStringLiteral("not sent");
    default:
        return QStringLiteral("not answered");
    }
}

// Caller holds requestLock. A marked block write whose frame has just been
// sealed is on the line: a later Save of the same page is marked anew and
// recorded on its own, and this record waits for this frame's answer.
void ModbusMaster::requestSealed()
{
    if (currentIsQueued || currentRequest == nullptr)
        return;
    const int index = pollList.indexOf(currentRequest);
    if (blockRecords.contains(index))
        blockRecordInFlight = blockRecords.take(index);
}

void ModbusMaster::finishBlockRecord(const Outcome &outcome)
{
    const qint64 record = std::exchange(blockRecordInFlight, 0);
    if (record > 0)
        finishRecord(record, recordOutcome(outcome), outcome.text);
}

void ModbusMaster::noteSequenceStep(const Outcome &outcome)
{
    const auto found = sequenceRecords.find(currentWrite.ticket);
    if (found == sequenceRecords.end())
        return;
    if (currentWrite.index == found->commandIndex) {
        found->outcome = recordOutcome(outcome);
        found->detail = outcome.text;
    } else if (!outcome.ok() && found->outcome.isEmpty()) {
        // The unlock failed: the command still goes out, but may well be
        // refused for it.
        found->detail = tr("unlock: %1").arg(outcome.text);
    } else if (!outcome.ok()) {
        found->detail = tr("lock afterwards: %1").arg(outcome.text);
    }
    if (!currentWrite.closesSequence)
        return;
    finishRecord(found->record, found->outcome, found->detail);
    sequenceRecords.erase(found);
}

void ModbusMaster::dropSequenceRecords(const QList<PendingWrite> &writes, const QString &why)
{
    for (const PendingWrite &write : writes)
        if (sequenceRecords.contains(write.ticket))
            dropSequenceRecord(sequenceRecords.take(write.ticket), why);
}

void ModbusMaster::dropSequenceRecord(const OpenSequence &open, const QString &why)
{
    // The command may have gone out already, with only the lock left.
    const bool sent = !open.outcome.isEmpty();
    QStringList detail;
    if (sent && !open.detail.isEmpty())
        detail << open.detail;
    detail << (sent ? tr("the lock afterwards not sent: %1").arg(why) : why);
    finishRecord(open.record, sent ? open.outcome : QStringLiteral("not sent"),
                 detail.join(QStringLiteral("; ")));
}

// Caller holds requestLock.
void ModbusMaster::writesDropping()
{
    const QString ended = tr("the connection ended before it went out");
    const QString unanswered = tr("the connection ended before its answer");
    finishRecord(std::exchange(blockRecordInFlight, 0), QStringLiteral("not answered"), unanswered);
    for (const qint64 record : qAsConst(blockRecords))
        finishRecord(record, QStringLiteral("not sent"), ended);
    blockRecords.clear();
    // A command that went out and has no answer yet.
    const auto inFlight = sequenceRecords.find(currentWrite.ticket);
    if (currentIsQueued && currentSent && currentRequest != nullptr &&
        inFlight != sequenceRecords.end() && inFlight->outcome.isEmpty() &&
        currentWrite.index == inFlight->commandIndex) {
        inFlight->outcome = QStringLiteral("not answered");
        inFlight->detail = unanswered;
    }
    for (const OpenSequence &open : qAsConst(sequenceRecords))
        dropSequenceRecord(open, ended);
    sequenceRecords.clear();
    // Their serial read went with the connection: they keep "not read".
    unidentifiedRecords.clear();
}

// Caller holds requestLock; the registration read has just been answered.
void ModbusMaster::identifyOpenRecords()
{
    if (unidentifiedRecords.isEmpty())
        return;
    const QString serial = QString::number(pollList.at(RegistrationRead)->uintValues.value(0));
    const QList<qint64> records = unidentifiedRecords;
    unidentifiedRecords.clear();
    QMetaObject::invokeMethod(
        this,
        [this, records, serial] {
            if (journal == nullptr)
                return;
            for (qint64 record : records)
                journal->boardIdentified(record, serial);
        },
        Qt::QueuedConnection);
}

void ModbusMaster::finishRecord(qint64 record, const QString &outcome, const QString &detail)
{
    if (record <= 0)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, record, outcome, detail] {
            if (journal != nullptr)
                journal->finish(record, outcome, detail);
        },
        Qt::QueuedConnection);
}
