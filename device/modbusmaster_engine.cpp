// What the board makes of the engine's outcomes: the reports of queued
// sequences and of the poll list's writes.
#include "device/modbusmaster.h"
#include "device/writeresult.h"

#include <QMutexLocker>

// Success is reported only when every write of the sequence was answered;
// a failed step is named, even on the Calibration tab, where a silent
// failure would look like a finished calibration.
void ModbusMaster::finishQueuedWrite(const Outcome &outcome)
{
    QString message;
    {
        QMutexLocker locker(&requestLock);
        // A read queued ahead (the board's serial number) is no step of a
        // sequence: its outcome belongs to no operation. (A sequence clears
        // the failures when it opens, so one ahead of it could not show in
        // its report either way; this keeps it so if the order changes.)
        if (currentRequest != nullptr &&
            currentRequest->requestType == ModbusRequest::ReadHoldingRegisters)
            return;
        noteSequenceStep(outcome);
        reportWrite(outcome);
        if (!outcome.ok())
            sequenceFailures.append(
                tr("write to register %1: %2").arg(startAddress).arg(outcome.text));
        const quint64 ticket = currentWrite.ticket;
        if (ticket != 0)
            deliver([this, ticket, outcome] { emit queuedWriteDone(ticket, outcome); });
        if (!currentWrite.closesSequence)
            return;
        sequenceRunning = false;
        if (!sequenceFailures.isEmpty())
            message =
                redText(tr("Not carried out: ") + sequenceFailures.join(QStringLiteral("; ")));
        else if (currentTab != CalibrationTab)
            message = tr("Data has been succesfully saved. The QX57 board is now restarting...");
        sequenceFailures.clear();
    }
    if (!message.isEmpty())
        deliver([this, message] { emit modbusOKMessage(message); });
}

// A block write of a page ends with the board restarting; on the
// Calibration tab, where writes follow one another, no message interrupts.
void ModbusMaster::pollWriteAnswered()
{
    {
        QMutexLocker locker(&requestLock);
        finishBlockRecord(Outcome{});
        reportWrite(Outcome{});
    }
    if (!noQueuedWriteLeft() || currentTab == CalibrationTab)
        return;
    const QString saved =
        tr("Data has been succesfully saved. The QX57 board is now restarting...");
    deliver([this, saved] { emit modbusOKMessage(saved); });
}

void ModbusMaster::pollRequestFailed(const Outcome &outcome, const QString &text)
{
    {
        QMutexLocker locker(&requestLock);
        finishBlockRecord(outcome);
        if (currentRequest != nullptr &&
            currentRequest->requestType != ModbusRequest::ReadHoldingRegisters)
            reportWrite(outcome);
    }
    if (functionCode != 16 || !noQueuedWriteLeft() || currentTab == CalibrationTab)
        return;
    deliver([this, text] { emit modbusOKMessage(text); });
}

// Caller holds requestLock; the request under way is the write concerned.
// Unlocks, locks and reads are no write of their own to report.
void ModbusMaster::reportWrite(const Outcome &outcome)
{
    const ModbusRequest *r = currentRequest;
    if (r == nullptr)
        return;
    // The frame's own address and count: a queued write may cover part of
    // its block.
    const int registers = functionCode == 6 ? 1 : registerCount;
    const QString text =
        WriteResult::of(pollList.indexOf(currentRequest), startAddress, registers, outcome);
    if (text.isEmpty())
        return;
    const bool ok = outcome.ok();
    deliver([this, text, ok] { emit writeResult(text, ok); });
}
