#include "device/boardrestorer.h"

#include "device/board.h"
#include "device/boardcatalogue.h"
#include "device/boardreader.h"
#include "device/modbusmaster.h"

#include <QCoreApplication>
#include <QMutexLocker>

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

int reg(const Rows &rows, const QString &name)
{
    return static_cast<int>(target(rows, name));
}

QList<int> family(const Rows &rows, const QString &name, int count, bool isSigned)
{
    QList<int> values;
    for (int i = 1; i <= count; ++i) {
        const int v = reg(rows, name.arg(i));
        values.append(isSigned && v > 32767 ? v - 65536 : v);
    }
    return values;
}

QStringList namesOn(const Rows &rows, BoardCatalogue::WritePath path)
{
    QStringList names;
    for (const BoardDiff::Row &row : rows) {
        const BoardCatalogue::Entry *e = BoardCatalogue::find(row.name);
        if (row.action == BoardDiff::Write && e != nullptr && e->path == path)
            names.append(row.name);
    }
    return names;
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
    ModbusMaster *m = &master;
    const auto block = [&steps, &rows, m](BoardCatalogue::WritePath path, int index,
                                          const QList<int> &registers) {
        const QStringList names = namesOn(rows, path);
        if (!names.isEmpty())
            steps.append({names, 1, [m, index, registers](quint64 ticket) {
                              return m->queueBlock(index, registers, ticket);
                          }});
    };
    const auto r = [&rows](const char *name) { return reg(rows, QLatin1String(name)); };
    // Communication block first: it carries the mode as the board holds it,
    // which the configuration block may then change. Its line settings stay
    // the board's own: only the delays change.
    block(BoardCatalogue::CommBlock, ModbusMaster::CommWrite,
          {r("unit ID"), r("baud rate"), r("parity"), r("stop bits"),
           static_cast<int>(onBoard(rows, QStringLiteral("mode"))), r("delay before"),
           r("delay after")});
    block(BoardCatalogue::CfgBlock, ModbusMaster::CfgWrite,
          {r("mode"), r("delay before"), r("delay after"), runningModeFlag, r("periods")});
    block(BoardCatalogue::Sensitivity, ModbusMaster::SensitivityWrite,
          family(rows, QStringLiteral("sensitivity %1"), 12, true));
    block(BoardCatalogue::VscrBlock, ModbusMaster::VscrWrite,
          family(rows, QStringLiteral("Vscr code %1"), 12, false));
    block(BoardCatalogue::RollValues, ModbusMaster::RollValueWrite,
          family(rows, QStringLiteral("roll value %1"), 4, false));
    block(BoardCatalogue::CounterModes, ModbusMaster::CounterModeWrite,
          family(rows, QStringLiteral("counter mode %1"), 4, false));
    const QStringList registration = namesOn(rows, BoardCatalogue::Registration);
    if (!registration.isEmpty()) {
        const QList<quint32> values{target(rows, QStringLiteral("serial number")),
                                    target(rows, QStringLiteral("firmware version")),
                                    target(rows, QStringLiteral("configuration code"))};
        // Access code, data, closing value: three answers.
        steps.append({registration, 3, [m, values](quint64 ticket) {
                          return m->queueRegistration(values, ticket);
                      }});
    }
    return steps;
}

QString BoardRestorer::send(const Step &step, Outcome *failed)
{
    const quint64 ticket = master.newTicket();
    int answers = 0;
    Outcome failure;
    const auto count = [ticket, &answers, &failure](quint64 t, const Outcome &outcome) {
        if (t != ticket)
            return;
        ++answers;
        if (!outcome.ok() && failure.ok())
            failure = outcome;
    };
    // The answers are counted while this function waits for them, and the
    // connection ends with it: its context is a local of this function too.
    const QObject scope;
    QObject::connect(&master, &ModbusMaster::queuedWriteDone, &scope, count);
    const QString refused = step.queue(ticket);
    if (refused.isEmpty())
        BoardReader::waitUntil(
            [this, &step, &answers, &failure] {
                return answers >= step.writes || !failure.ok() || !lineChanged().isEmpty();
            },
            timeoutMs);
    if (!refused.isEmpty()) {
        failed->kind = Outcome::Refused;
        return tr("not sent: %1").arg(refused);
    }
    if (answers >= step.writes && failure.ok())
        return QString();
    // Nothing of a restore that stops may go out later, to this board or
    // to another one plugged in on the same port.
    {
        QMutexLocker locker(&master.requestLock);
        master.withdrawWrites(ticket);
    }
    if (failure.kind == Outcome::Exception) {
        *failed = failure;
        return tr("the board answered: %1").arg(failure.text);
    }
    if (!failure.ok()) {
        *failed = failure;
        return tr("no valid answer: %1").arg(failure.text);
    }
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
    if (board.readOnce({ModbusMaster::RegistrationRead, ModbusMaster::CfgRead}, timeoutMs) !=
            BoardReader::Answered ||
        !lineChanged().isEmpty())
        return false;
    *serial = board.serialNumber();
    *runningModeFlag = board.runningModeFlag();
    return true;
}

void BoardRestorer::verify(const Rows &rows, const BoardFile &file, const Sent &sent,
                           Result *result)
{
    const QStringList wanted = BoardDiff::toWrite(rows);
    const BoardValues after = BoardReader(master).readAll(timeoutMs);
    const QString changed = lineChanged();
    const QString serialName = QStringLiteral("serial number");
    const quint32 serial = valueOf(after, serialName);
    // The board read back is the one written: its serial number is the one
    // it had, or the one the restore gave it.
    const bool sameBoard =
        serial == onBoard(rows, serialName) || serial == target(rows, serialName);
    if (after.isEmpty() || !changed.isEmpty() || !sameBoard) {
        if (after.isEmpty())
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
