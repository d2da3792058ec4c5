// The Board's typed writes and commands: each converted to registers by
// the register map, queued with a ticket of its own and waited for.
#include "device/board.h"

#include "device/boardregisters.h"
#include "device/modbusmaster.h"

#include "boardcodes.h"

#include <QMutexLocker>

namespace {

Outcome stop(Outcome::Kind kind, const QString &text)
{
    Outcome o;
    o.kind = kind;
    o.text = text;
    return o;
}

// The poll list's block write of this block.
int writeIndexOf(BoardMap::Block block)
{
    const QList<BoardMap::Transaction> &schedule = BoardMap::schedule();
    for (int i = 0; i < schedule.size(); ++i)
        if (schedule.at(i).kind == BoardMap::WriteBlock && schedule.at(i).block == block)
            return i;
    Q_ASSERT_X(false, "writeIndexOf", "a block the poll list never writes");
    return -1;
}

// A block write is a sequence of one: its outcome ends the operation's
// wait as soon as the board has answered it.
PendingWrite blockWrite(BoardMap::Block block)
{
    return PendingWrite{writeIndexOf(block), 0, true, true};
}

// The unlock entry, the command entry and the code of each command, as the
// pages' own buttons send them.
struct CommandWrites
{
    int access;
    int command;
    int code;
};

CommandWrites writesOf(BoardCommand command)
{
    switch (command) {
    case BoardCommand::ResetToDefaults:
        return {ModbusMaster::SettingsAccessWrite, ModbusMaster::ResetCommandWrite,
                BoardCodes::resetCode};
    case BoardCommand::CurrentOffsets:
        return {ModbusMaster::CalibrationAccessWrite, ModbusMaster::CurrentOffsetsCommandWrite,
                BoardCodes::offsetCodeI};
    case BoardCommand::Voltage1Offset:
        return {ModbusMaster::CalibrationAccessWrite, ModbusMaster::V1OffsetCommandWrite,
                BoardCodes::offsetCodeV1};
    case BoardCommand::Voltage2Offset:
        return {ModbusMaster::CalibrationAccessWrite, ModbusMaster::V2OffsetCommandWrite,
                BoardCodes::offsetCodeV2};
    case BoardCommand::Voltage3Offset:
        break;
    }
    return {ModbusMaster::CalibrationAccessWrite, ModbusMaster::V3OffsetCommandWrite,
            BoardCodes::offsetCodeV3};
}

} // namespace

Outcome Board::save(const Sensitivities &sensitivities)
{
    return saveBlock(BoardMap::Sensitivities, BoardRegisters::of(sensitivities));
}

Outcome Board::save(const VscrCodes &codes)
{
    return saveBlock(BoardMap::VscrCodes, BoardRegisters::of(codes));
}

Outcome Board::save(const Configuration &configuration)
{
    return saveBlock(BoardMap::Configuration, BoardRegisters::of(configuration));
}

Outcome Board::save(const CommSettings &settings)
{
    return saveBlock(BoardMap::CommSettings, BoardRegisters::of(settings));
}

Outcome Board::save(const Counters &counters)
{
    return saveBlock(BoardMap::Counters, BoardRegisters::of(counters));
}

Outcome Board::save(const RollValues &rollValues)
{
    return saveBlock(BoardMap::RollValueBlock, BoardRegisters::of(rollValues));
}

Outcome Board::save(const CounterModes &modes)
{
    return saveBlock(BoardMap::CounterModeBlock, BoardRegisters::of(modes));
}

Outcome Board::save(const Registration &registration)
{
    const QList<quint32> values = BoardRegisters::of(registration);
    const int dataIndex = writeIndexOf(BoardMap::RegistrationData);
    // Unlock, data, lock: three answers.
    return perform(3, [this, values, dataIndex](quint64 ticket) {
        master.queueGuardedSequence(ModbusMaster::RegistrationAccessWrite, dataIndex, 0, ticket);
        for (PendingWrite &w : master.pendingWrites)
            if (w.ticket == ticket && w.index == dataIndex)
                w.longs = values;
    });
}

Outcome Board::run(BoardCommand command)
{
    const CommandWrites w = writesOf(command);
    return perform(3, [this, w](quint64 ticket) {
        master.queueGuardedSequence(w.access, w.command, w.code, ticket);
    });
}

Outcome Board::calibrate(const Reference &reference)
{
    const BoardMap::Block block = reference.quantity == Reference::Current
                                      ? BoardMap::CurrentReferences
                                      : BoardMap::VoltageReferences;
    const QString misfit = BoardRegisters::misfit(block, reference.first, reference.values);
    if (!misfit.isEmpty())
        return stop(Outcome::Refused, misfit);
    const BoardMap::BlockInfo &info = BoardMap::block(block);
    PendingWrite write = blockWrite(block);
    write.floats = reference.values;
    write.address = info.values.at(reference.first - 1).address(info.address);
    return perform(1, [this, write](quint64 ticket) {
        PendingWrite w = write;
        w.ticket = ticket;
        master.pendingWrites.append(w);
    });
}

Outcome Board::saveBlock(BoardMap::Block block, const QList<int> &registers)
{
    const QString misfit = BoardRegisters::misfit(block, registers);
    if (!misfit.isEmpty())
        return stop(Outcome::Refused, misfit);
    PendingWrite write = blockWrite(block);
    write.registers = registers;
    return perform(1, [this, write](quint64 ticket) {
        PendingWrite w = write;
        w.ticket = ticket;
        master.pendingWrites.append(w);
    });
}

Outcome Board::perform(int writes, const std::function<void(quint64 ticket)> &queue)
{
    QList<Outcome> answers;
    quint64 ticket = 0;
    // The answers are gathered while this function waits for them, and the
    // connection ends with it: its context is a local of this function too.
    const auto count = [&ticket, &answers](quint64 t, const Outcome &outcome) {
        if (t == ticket)
            answers.append(outcome);
    };
    const auto failed = [&answers] {
        for (const Outcome &o : qAsConst(answers))
            if (!o.ok())
                return true;
        return false;
    };
    const QObject scope;
    QObject::connect(&master, &ModbusMaster::queuedWriteDone, &scope, count);
    const Epoch at = epoch();
    {
        QMutexLocker locker(&master.requestLock);
        if (!master.connected)
            return stop(Outcome::Refused, tr("not connected"));
        if (master.identityCheckPending)
            return stop(Outcome::Refused,
                        tr("the port opened again and the board has not been read since"));
        ticket = master.newTicket();
        queue(ticket);
        for (PendingWrite &w : master.pendingWrites)
            if (w.ticket == ticket)
                w.stopsAtFirstFailure = true;
        master.wake();
    }
    const auto lineChanged = [this, at] { return !isConnected() || epoch() != at; };
    BoardReader::waitUntil([&] { return answers.size() >= writes || failed() || lineChanged(); },
                           operationTimeoutMs);
    if (answers.size() >= writes && !failed()) {
        QMutexLocker locker(&master.requestLock);
        master.forgetOperation(ticket);
        return Outcome{};
    }
    // The engine dropped the later steps of a failed sequence in the tick
    // that failed, but for the closing write when the board may have been
    // unlocked: its answer says whether the board is locked again.
    const int closing = closingAnswer(writes, answers);
    if (closing > 0)
        BoardReader::waitUntil([&] { return answers.size() >= closing || lineChanged(); },
                               operationTimeoutMs);
    // Nothing of an operation that stopped may go out later, to this board
    // or to another one plugged in on the same port.
    bool nothingSent = false;
    {
        QMutexLocker locker(&master.requestLock);
        master.withdrawWrites(ticket);
        nothingSent = master.framesSealedFor(ticket) == 0;
        master.forgetOperation(ticket);
    }
    for (const Outcome &o : qAsConst(answers)) {
        if (o.ok())
            continue;
        Outcome failure = o;
        if (closing > 0 && (answers.size() < closing || !answers.at(closing - 1).ok()))
            failure.text += tr("; the board may be left unlocked");
        return failure;
    }
    // A write that never left cannot have reached the board.
    if (nothingSent)
        return stop(Outcome::NotSent,
                    lineChanged() ? tr("not sent: the connection changed before it went out")
                                  : tr("not sent: its turn did not come in time"));
    if (lineChanged())
        return stop(Outcome::PortGone, tr("the connection changed before the board answered"));
    return stop(Outcome::Timeout, tr("no answer in time"));
}

// Which answer (counted from 1) is the closing write's once a step of a
// three-step sequence failed; 0 when none is due: the closing write itself
// failed, or the board refused the opening one, so it was never unlocked.
int Board::closingAnswer(int writes, const QList<Outcome> &answers)
{
    if (writes != 3)
        return 0;
    for (int step = 1; step <= answers.size() && step < writes; ++step) {
        const Outcome &o = answers.at(step - 1);
        if (o.ok())
            continue;
        if (step == 1 && !ModbusMaster::mayHaveUnlocked(o))
            return 0;
        return step + 1;
    }
    return 0;
}
