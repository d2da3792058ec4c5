#include "device/boardrestorer.h"

#include "device/board.h"
#include "device/boardcatalogue.h"
#include "device/boardreader.h"
#include "device/boardregisters.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>

namespace {

using Rows = QList<BoardDiff::Row>;

QString tr(const char *text)
{
    return QCoreApplication::translate("BoardRestorer", text);
}

const BoardDiff::Row *rowOf(const Rows &rows, const QString &name)
{
    for (const BoardDiff::Row &row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// What the board should hold after the restore: the file's value where it
// is written, the board's own everywhere else, so a block write changes
// only the values that differ.
quint32 target(const Rows &rows, const QString &name)
{
    const BoardDiff::Row *row = rowOf(rows, name);
    if (row == nullptr)
        return 0;
    return row->action == BoardDiff::Write ? row->inFile : row->onBoard;
}

quint32 onBoard(const Rows &rows, const QString &name)
{
    const BoardDiff::Row *row = rowOf(rows, name);
    return row != nullptr ? row->onBoard : 0;
}

// The registers of a block as the restore leaves it, each value at its
// place in the register map; a signed value as the number it stands for.
QList<int> registersOf(const Rows &rows, BoardMap::Block block)
{
    QList<int> registers;
    for (const BoardMap::Value &v : BoardMap::block(block).values) {
        const int r = static_cast<int>(target(rows, v.name));
        registers.append(v.isSigned && r > 32767 ? r - 65536 : r);
    }
    return registers;
}

QStringList namesOn(const Rows &rows, BoardMap::FilePath path)
{
    QStringList names;
    for (const BoardDiff::Row &row : rows) {
        const BoardCatalogue::Entry *e = BoardCatalogue::find(row.name);
        if (row.action == BoardDiff::Write && e != nullptr && e->path == path)
            names.append(row.name);
    }
    return names;
}

bool contains(const BoardValues &values, const QString &name)
{
    for (const BoardValue &v : values)
        if (v.name == name)
            return true;
    return false;
}

quint32 valueOf(const BoardValues &values, const QString &name)
{
    for (const BoardValue &v : values)
        if (v.name == name)
            return v.raw;
    return 0;
}

} // namespace

BoardRestorer::Result BoardRestorer::restore(const Rows &rows, const BoardFile &file)
{
    Result result;
    for (const BoardDiff::Row &row : rows)
        if (row.action == BoardDiff::Refuse)
            result.refused.append(row.name + QStringLiteral(": ") + row.reason);
        else if (row.action == BoardDiff::Keep)
            result.kept.append(row.name + QStringLiteral(": ") + BoardDiff::keptText(row));
    const QStringList wanted = BoardDiff::toWrite(rows);
    if (wanted.isEmpty())
        return result;
    started = Board(master).epoch();

    quint32 serial = 0;
    int runningModeFlag = 0;
    if (!readIdentity(&serial, &runningModeFlag)) {
        const QString changed = lineChanged();
        result.stopped =
            changed.isEmpty() ? tr("the board did not answer before the first write") : changed;
        result.portReopened = Board(master).epoch().portOpenings != started.portOpenings;
        result.notWritten = wanted;
        return result;
    }
    if (serial != onBoard(rows, QStringLiteral("serial number"))) {
        result.stopped = tr("another board answers on this port (serial number %1; the board "
                            "compared with the file has %2)")
                             .arg(serial)
                             .arg(onBoard(rows, QStringLiteral("serial number")));
        result.notWritten = wanted;
        return result;
    }

    // Acknowledged by the board, and sent but never answered (the board may
    // have taken them all the same).
    Sent sent;
    const QList<Step> steps = plan(rows, runningModeFlag);
    for (int done = 0; done < steps.size(); ++done) {
        const Step &step = steps.at(done);
        tellProgress(step.names, done, steps.size());
        Outcome failed;
        const QString why = send(step, &failed);
        if (!why.isEmpty()) {
            result.stopped = step.names.join(QStringLiteral(", ")) + QStringLiteral(": ") + why;
            result.refusedByBoard = failed.kind == Outcome::Exception;
            // A reply spoiled on the line leaves it as open as no reply.
            if (failed.unanswered())
                sent.unanswered += step.names;
            break;
        }
        sent.acknowledged += step.names;
    }
    const QString changed = lineChanged();
    if (!changed.isEmpty()) {
        // Whatever answers now may be another board: nothing it says
        // verifies the values sent to the first one.
        result.portReopened = Board(master).epoch().portOpenings != started.portOpenings;
        if (result.stopped.isEmpty())
            result.stopped = changed;
        for (const QString &name : wanted)
            (sent.mayHaveReached(name) ? result.notVerified : result.notWritten).append(name);
        return result;
    }
    tellProgress({}, steps.size(), steps.size());
    verify(rows, file, sent, &result);
    result.portReopened = Board(master).epoch().portOpenings != started.portOpenings;
    return result;
}

QList<BoardRestorer::Step> BoardRestorer::plan(const Rows &rows, int runningModeFlag) const
{
    QList<Step> steps;
    const auto add = [&steps, &rows](BoardMap::FilePath path,
                                     std::function<Outcome(Board &)> write) {
        const QStringList names = namesOn(rows, path);
        if (!names.isEmpty())
            steps.append({names, std::move(write)});
    };
    // Communication block first: it carries the mode as the board holds it,
    // which the configuration block may then change. Its line settings stay
    // the board's own: only the delays change.
    CommSettings comm = BoardRegisters::commSettingsOf(registersOf(rows, BoardMap::CommSettings));
    comm.mode = static_cast<int>(onBoard(rows, QStringLiteral("mode")));
    add(BoardMap::CommBlock, [comm](Board &board) { return board.save(comm); });
    Configuration cfg = BoardRegisters::configurationOf(registersOf(rows, BoardMap::Configuration));
    cfg.runningModeFlag = runningModeFlag;
    add(BoardMap::CfgBlock, [cfg](Board &board) { return board.save(cfg); });
    const Sensitivities sensitivities{registersOf(rows, BoardMap::Sensitivities)};
    add(BoardMap::Sensitivity, [sensitivities](Board &board) { return board.save(sensitivities); });
    const VscrCodes codes{registersOf(rows, BoardMap::VscrCodes)};
    add(BoardMap::VscrBlock, [codes](Board &board) { return board.save(codes); });
    const RollValues rollValues{registersOf(rows, BoardMap::RollValueBlock)};
    add(BoardMap::RollValues, [rollValues](Board &board) { return board.save(rollValues); });
    const CounterModes modes{registersOf(rows, BoardMap::CounterModeBlock)};
    add(BoardMap::CounterModes, [modes](Board &board) { return board.save(modes); });
    Registration registration;
    registration.serialNumber = target(rows, QStringLiteral("serial number"));
    registration.firmwareVersion = target(rows, QStringLiteral("firmware version"));
    registration.configurationCode = target(rows, QStringLiteral("configuration code"));
    add(BoardMap::Registration, [registration](Board &board) { return board.save(registration); });
    return steps;
}

QString BoardRestorer::send(const Step &step, Outcome *failed)
{
    // Another board may answer on a port that opened again since the last
    // step: nothing more goes out then.
    QString changedBefore = lineChanged();
    if (!changedBefore.isEmpty()) {
        failed->kind = Outcome::Refused;
        return changedBefore;
    }
    Board board(master);
    board.setOperationTimeout(timeoutMs);
    const Outcome outcome = step.write(board);
    if (outcome.ok())
        return QString();
    *failed = outcome;
    if (outcome.kind == Outcome::Refused)
        return tr("not sent: %1").arg(outcome.text);
    // It never left: nothing of it reached the board.
    if (outcome.kind == Outcome::NotSent)
        return outcome.text;
    if (outcome.kind == Outcome::Exception)
        return tr("the board answered: %1").arg(outcome.text);
    // A failure of the board or the engine names its register; the wait's
    // own stop names none.
    if (outcome.address != 0)
        return tr("no valid answer: %1").arg(outcome.text);
    // Nothing came back before the wait or the connection ended: the board
    // may have taken the write all the same.
    failed->kind = Outcome::Timeout;
    const QString changed = lineChanged();
    return changed.isEmpty() ? tr("no answer in time") : changed;
}

QString BoardRestorer::lineChanged() const
{
    const Board board(master);
    const Board::Epoch now = board.epoch();
    if (!board.isConnected() || now.connection != started.connection)
        return tr("the connection was closed");
    if (now.portOpenings != started.portOpenings)
        return tr("the port closed and opened again, and the device behind it may be another "
                  "board");
    return QString();
}

bool BoardRestorer::readIdentity(quint32 *serial, int *runningModeFlag)
{
    Board board(master);
    // A read, so it may be tried again; the first write waits for it.
    bool answered = false;
    for (int tries = 0; tries < BoardReader::WholeReadTries && !answered; ++tries) {
        if (!lineChanged().isEmpty())
            return false;
        answered = board.readOnce({ModbusMaster::RegistrationRead, ModbusMaster::CfgRead},
                                  timeoutMs) == BoardReader::Answered;
    }
    if (!answered || !lineChanged().isEmpty())
        return false;
    *serial = board.serialNumber();
    *runningModeFlag = board.runningModeFlag();
    return true;
}

void BoardRestorer::verify(const Rows &rows, const BoardFile &file, const Sent &sent,
                           Result *result)
{
    const QStringList wanted = BoardDiff::toWrite(rows);
    // Read back whole, and again if a read did not get every block: a
    // reply held up on a busy machine is no reason to leave a value
    // unverified. The writes are never repeated.
    bool complete = false;
    const BoardValues after = Board(master).readAllAnswered(timeoutMs, &complete);
    result->readFailed = !complete;
    const QString changed = lineChanged();
    const QString serialName = QStringLiteral("serial number");
    const quint32 serial = valueOf(after, serialName);
    const bool serialRead = contains(after, serialName);
    // The board read back is the one written: its serial number is the one
    // it had, or the one the restore gave it.
    const bool sameBoard =
        serial == onBoard(rows, serialName) || serial == target(rows, serialName);
    if (!serialRead || !changed.isEmpty() || !sameBoard) {
        if (!serialRead)
            result->readFailed = true;
        else if (!changed.isEmpty())
            result->stopped = changed;
        else
            result->stopped =
                tr("another board answered the read-back (serial number %1)").arg(serial);
        for (const QString &name : wanted)
            (sent.mayHaveReached(name) ? result->notVerified : result->notWritten).append(name);
        return;
    }
    // Every value read back is checked; one whose block never answered is
    // named as it was sent, unverified.
    for (const QString &name : wanted)
        if (!contains(after, name))
            (sent.mayHaveReached(name) ? result->notVerified : result->notWritten).append(name);
    const QList<BoardDiff::Row> check = BoardDiff::compare(after, file, true, true);
    for (const BoardDiff::Row &row : check) {
        if (!wanted.contains(row.name))
            continue;
        if (!row.differs())
            result->written.append(row.name);
        else if (sent.acknowledged.contains(row.name))
            result->mismatches.append(QStringLiteral("%1: on board %2, in file %3")
                                          .arg(row.name,
                                               BoardDiff::displayText(row.name, row.onBoard),
                                               BoardDiff::displayText(row.name, row.inFile)));
        else
            result->notWritten.append(row.name);
    }
}
