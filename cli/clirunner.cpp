#include "cli/clirunner.h"

#include "cli/interruption.h"
#include "cli/passwordprompt.h"
#include "cli/readpace.h"
#include "cli/serialcounter.h"
#include "device/boardcatalogue.h"
#include "device/boardfile.h"
#include "device/boardfinder.h"
#include "device/boardreader.h"
#include "device/boardrestorer.h"
#include "device/measurementchannels.h"
#include "device/measurementcsv.h"
#include "device/writerecord.h"
#include "protocol/fsm.h"
#include "protocol/linesilence.h"
#include "protocol/shutdown.h"
#include "version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <cerrno>

namespace {

void say(QTextStream &stream, const QString &text)
{
    stream << text << '\n';
    stream.flush();
}

// Status texts of the master are HTML; a terminal wants the words.
QString portFailureText(const QString &path, int error)
{
    if (error == ENOTTY)
        return QStringLiteral("%1: not a serial device").arg(path);
    return QStringLiteral("%1: cannot be opened: %2").arg(path, qt_error_string(error));
}

} // namespace

CliRunner::CliRunner(const CliOptions &options, const QByteArray &passwordDigest, QTextStream &out,
                     QTextStream &err)
    : options(options), passwordDigest(passwordDigest), out(out), err(err)
{
    // The command line's own words: the device path and the system's reason.
    QObject::connect(&master, &Modbus::portStatus, &master,
                     [this](int, int error, const QString &path) {
                         if (error != 0)
                             portFailure = portFailureText(path, error);
                     });
    QObject::connect(&master, &ModbusMaster::portOpened, &master, [this] { portOpen = true; });
    // No tab: the engine polls only the running-mode flag, and every other
    // read goes out once, when a command asks for it. Nobody watches values
    // change here, so nothing is paced for the eye: each request follows
    // the last reply as soon as the line's silence allows (the engine keeps
    // that silence, and --gap adds to it), on a tick short next to it.
    Board::Pace pace;
    pace.tick = Tick;
    pace.scanUs = 0;
    pace.extraSilence = std::chrono::milliseconds(options.gapMs);
    pace.responseTimeoutUs = static_cast<unsigned long>(options.timeoutMs) * 1000;
    board.setPace(pace);
    board.usePort(options.port);
    timer.start();
}

CliRunner::~CliRunner()
{
    shutDown(timer, master);
}

int CliRunner::run()
{
    const int code = runCommand();
    if (!interrupted)
        return code;
    say(err, QStringLiteral("Interrupted."));
    return Interruption::ExitCode;
}

// The connection closed under it, the command's waits end at once; the
// port is released (its exclusive use cleared) before the program ends.
// Called from another thread (the ports of a station), it is queued to the
// runner's own, whose waits handle events.
void CliRunner::interrupt()
{
    QMetaObject::invokeMethod(&master, [this] {
        interrupted = true;
        board.disconnect();
    });
}

int CliRunner::runCommand()
{
    switch (options.command) {
    case CliOptions::Scan:
        return scan();
    case CliOptions::Read:
        return read();
    case CliOptions::Save:
        return openRecords() ? recordedSave() : int(CliOptions::RecordsError);
    case CliOptions::Restore:
        return options.dryRun || openRecords() ? restore() : int(CliOptions::RecordsError);
    case CliOptions::Register:
        return openRecords() ? registerBoard() : int(CliOptions::RecordsError);
    case CliOptions::Records:
        return listRecords();
    }
    return CliOptions::UsageError;
}

bool CliRunner::connectBoard(int slave, unsigned baudRate, const QString &parity)
{
    board.disconnect();
    portFailure.clear();
    portOpen = false;
    board.connectWith({slave, baudRate, parity});
    BoardReader::waitUntil([this] { return portOpen || !portFailure.isEmpty(); }, 5000);
    if (portOpen)
        return true;
    say(err, portFailure.isEmpty() ? QStringLiteral("The port %1 did not open.").arg(options.port)
                                   : portFailure);
    return false;
}

int CliRunner::readTimeout(int blocks) const
{
    // Each block may be tried three times, each try a tick or two of
    // scanning and a full response time-out.
    return blocks * 3 * (options.timeoutMs + 100) + 1000;
}

int CliRunner::connectAndReadAll(BoardValues *board)
{
    if (!connectBoard(options.slave, options.baudRate, options.parity))
        return CliOptions::PortError;
    *board = this->board.readAll(wholeBoardTimeout());
    if (board->isEmpty()) {
        say(err, QStringLiteral("The board did not answer every read."));
        return CliOptions::BoardError;
    }
    return CliOptions::Ok;
}

int CliRunner::wholeBoardTimeout() const
{
    return readTimeout(BoardCatalogue::readIndexes().size());
}

int CliRunner::scan()
{
    const ScanPlan plan = options.scanPlan();
    if (plan.steps().isEmpty())
        return CliOptions::UsageError;
    const ScanPlan::Step &first = plan.steps().constFirst();
    if (!connectBoard(first.slave, first.baudRate, first.parity))
        return CliOptions::PortError;
    // Each board is printed as it is found, so that a station can act on it
    // while the scan goes on; progress goes to the error stream. A port that
    // goes away ends the scan: the addresses not yet tried were never asked,
    // so "no board" would be a wrong answer.
    int tried = 0;
    int boards = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const auto progress = [&](int done, int total) {
        tried = done;
        if (sinceProgress.hasExpired(1000) || done == total) {
            sinceProgress.restart();
            const ScanPlan::Step &step = plan.steps().at(done - 1);
            say(err, QStringLiteral("scan: %1/%2, address %3 at %4-%5, %6 board(s) found, "
                                    "about %7 s left")
                         .arg(done)
                         .arg(total)
                         .arg(step.slave)
                         .arg(step.baudRate)
                         .arg(QStringView(step.parity).left(1))
                         .arg(boards)
                         .arg((BoardFinder::timeLeftUs(plan, done) + 999999) / 1000000));
        }
        return portFailure.isEmpty() && !interrupted && !(options.stopAtFirst && boards > 0);
    };
    const auto report = [&](const BoardFinder::Found &board) {
        if (boards++ == 0)
            say(out, QStringLiteral("slave,baud,parity,serial,code"));
        say(out, QStringLiteral("%1,%2,%3,%4,%5")
                     .arg(board.step.slave)
                     .arg(board.step.baudRate)
                     .arg(board.step.parity)
                     .arg(board.serialNumber)
                     .arg(board.configurationCode));
    };
    say(err, QStringLiteral("scan: %1 settings to try, about %2 s")
                 .arg(plan.steps().size())
                 .arg((BoardFinder::timeLeftUs(plan, 0) + 999999) / 1000000));
    const QList<BoardFinder::Found> found = BoardFinder(master).run(plan, progress, report);
    say(err, QStringLiteral("scan: %1 of %2 settings tried, %3 board(s) found")
                 .arg(tried)
                 .arg(plan.steps().size())
                 .arg(found.size()));
    if (!portFailure.isEmpty()) {
        say(err, portFailure);
        return CliOptions::PortError;
    }
    if (found.isEmpty()) {
        say(err, QStringLiteral("No board answered."));
        return CliOptions::BoardError;
    }
    return CliOptions::Ok;
}

const QList<int> &CliRunner::measurementBlocks()
{
    static const QList<int> blocks{ModbusMaster::CurrentsRead, ModbusMaster::PowersRead,
                                   ModbusMaster::FrequencyRead};
    return blocks;
}

int CliRunner::refuseInterval()
{
    if (options.everyMs <= 0)
        return CliOptions::Ok;
    QList<int> registers;
    for (int index : measurementBlocks())
        registers.append(BoardMap::block(BoardMap::schedule().at(index).block).registers);
    // The engine waits the line's silence and --gap before each request.
    const int waitMs =
        int((LineSilence::between(options.baudRate).count() + 999) / 1000) + options.gapMs;
    const ReadPace pace(registers, {options.baudRate, options.parity != QLatin1String("None"),
                                    options.timeoutMs, waitMs, int(Tick.count())});
    const int shortest = pace.shortestIntervalMs();
    if (options.everyMs >= shortest)
        return CliOptions::Ok;
    say(err, QStringLiteral("--every %1 is shorter than one read takes: the shortest at %2 baud "
                            "with --timeout %3 is --every %4.")
                 .arg(options.everyMs)
                 .arg(options.baudRate)
                 .arg(options.timeoutMs)
                 .arg(shortest));
    return CliOptions::UsageError;
}

QVector<double> CliRunner::measurementValues()
{
    return board.measurement();
}

// Rows sit on a fixed grid: row 0 once the first read has answered, row k
// k times --every later, each printed at its time and stamped with it, its
// values read in the interval that ends there. A slot is never dropped, so
// a script can count rows as time and line up several boards' output. A
// slot whose read did not end in time gets a row without values, its status
// saying why ("time-out", or "offline" when the board stopped answering),
// rather than the last values again: a repeated value would pass for a new
// measurement in an average or a trend.
int CliRunner::read()
{
    if (const int refused = refuseInterval())
        return refused;
    if (!connectBoard(options.slave, options.baudRate, options.parity))
        return CliOptions::PortError;
    // The header with the first row: a board that does not answer the first
    // read prints nothing at all.
    if (board.readOnce(measurementBlocks(), readTimeout(measurementBlocks().size())) !=
        BoardReader::Answered) {
        say(err, portFailure.isEmpty() ? QStringLiteral("The board did not answer.") : portFailure);
        return portFailure.isEmpty() ? CliOptions::BoardError : CliOptions::PortError;
    }
    QElapsedTimer clock;
    clock.start();
    const QDateTime start = QDateTime::currentDateTime();
    say(out, MeasurementCsv::header());
    say(out, MeasurementCsv::row(start, measurementValues(), MeasurementCsv::ok()));
    const int lines = options.count > 0 ? options.count : (options.everyMs > 0 ? -1 : 1);
    bool allRead = true;
    for (int row = 1; (lines < 0 || row < lines) && !interrupted; ++row) {
        const qint64 slot = qint64(row) * options.everyMs;
        QVector<double> values;
        const QString status = readSlot(clock, slot, &values);
        waitForSlot(clock, slot);
        if (interrupted)
            break;
        say(out, MeasurementCsv::row(start.addMSecs(slot), values, status));
        if (status == MeasurementCsv::ok())
            continue;
        allRead = false;
        if (status == MeasurementCsv::disconnected()) {
            say(err, portFailure);
            return CliOptions::PortError;
        }
    }
    return allRead ? CliOptions::Ok : CliOptions::BoardError;
}

QString CliRunner::readSlot(const QElapsedTimer &clock, qint64 slot, QVector<double> *values)
{
    // The read ends a little ahead of the slot, so that the row is printed
    // on it and not one polling step of the wait later. A slot already over
    // (the process was held up) is not read at all: its values would belong
    // to the next one.
    const qint64 left = slot - printMarginMs - clock.elapsed();
    if (left <= 0)
        return QStringLiteral("time-out");
    const BoardReader::Outcome outcome = board.readOnce(measurementBlocks(), int(left));
    if (!portFailure.isEmpty())
        return MeasurementCsv::disconnected();
    if (outcome == BoardReader::Answered) {
        *values = measurementValues();
        return MeasurementCsv::ok();
    }
    return outcome == BoardReader::OutOfTime ? QStringLiteral("time-out")
                                             : MeasurementCsv::offline();
}

// Wakes on the slot rather than up to a polling step after it; the events
// (an interruption, the master's signals) are handled meanwhile.
void CliRunner::waitForSlot(const QElapsedTimer &clock, qint64 slot)
{
    for (qint64 left = slot - clock.elapsed(); left > 0 && !interrupted;
         left = slot - clock.elapsed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(quint64(qMin<qint64>(left, 2)) * 1000);
    }
}

int CliRunner::save()
{
    if (QFileInfo::exists(options.file) && !options.force) {
        say(err, QStringLiteral("%1 exists; give --force to overwrite it.").arg(options.file));
        return CliOptions::UsageError;
    }
    if (!connectBoard(options.slave, options.baudRate, options.parity))
        return CliOptions::PortError;
    const BoardValues values = board.readAll(wholeBoardTimeout());
    if (values.isEmpty()) {
        say(err, QStringLiteral("The board did not answer every read; nothing saved."));
        return CliOptions::BoardError;
    }
    const BoardFile boardFile(values, QDateTime::currentDateTimeUtc(),
                              QStringLiteral(QX57RV_VERSION));
    QSaveFile file(options.file);
    if (!file.open(QIODevice::WriteOnly) || file.write(boardFile.toJson()) < 0 || !file.commit()) {
        say(err, QStringLiteral("Cannot write %1: %2").arg(options.file, file.errorString()));
        return CliOptions::UsageError;
    }
    say(err, QStringLiteral("Saved %1 values of board %2 to %3.")
                 .arg(values.size())
                 .arg(boardFile.raw(QStringLiteral("serial number")))
                 .arg(options.file));
    return CliOptions::Ok;
}

void CliRunner::printRows(const QList<BoardDiff::Row> &rows)
{
    say(out, QStringLiteral("value,on board,in file,differs,action"));
    static const char *const actions[] = {"", "write", "refused", "left out", "kept"};
    for (const BoardDiff::Row &row : rows)
        say(out, QStringLiteral("%1,%2,%3,%4,%5")
                     .arg(row.name, BoardDiff::displayText(row.name, row.onBoard),
                          BoardDiff::displayText(row.name, row.inFile),
                          row.differs() ? QStringLiteral("*") : QString(),
                          QLatin1String(actions[row.action])));
}

int CliRunner::restore()
{
    QFile input(options.file);
    if (!input.open(QIODevice::ReadOnly)) {
        say(err, QStringLiteral("Cannot read %1: %2").arg(options.file, input.errorString()));
        return CliOptions::UsageError;
    }
    QString error;
    const BoardFile file = BoardFile::fromJson(input.readAll(), &error);
    if (file.isEmpty()) {
        say(err, QStringLiteral("%1 refused: %2").arg(options.file, error));
        return CliOptions::UsageError;
    }
    // Asked before the board is read or anything is printed: a wrong one
    // must not follow a long comparison.
    if (!options.dryRun) {
        if (const int refused = checkPassword())
            return refused;
    }
    BoardValues board;
    if (const int failed = connectAndReadAll(&board))
        return failed;
    const QList<BoardDiff::Row> rows =
        BoardDiff::compare(board, file, options.withRegistration, options.allowOtherSerial);
    printRows(rows);
    if (options.dryRun)
        return CliOptions::Ok;
    if (BoardDiff::toWrite(rows).isEmpty()) {
        say(err, QStringLiteral("Nothing to write."));
        bool refused = false;
        for (const BoardDiff::Row &row : rows) {
            if (row.action != BoardDiff::Refuse)
                continue;
            say(err, QStringLiteral("refused: %1: %2").arg(row.name, row.reason));
            refused = true;
        }
        return refused ? CliOptions::BoardError : CliOptions::Ok;
    }
    WriteRecord record(*records, QStringLiteral("restore"), options.port);
    record.watch(&interrupted);
    if (!record.start(WriteRecord::serialOf(board), WriteRecord::toSend(rows)))
        return recordsFailed(QStringLiteral("nothing written"));
    const BoardRestorer::Result result =
        BoardRestorer(master, wholeBoardTimeout()).restore(rows, file);
    report(result);
    if (!record.finish(result))
        return recordsFailed(QStringLiteral("the record of this restore is not complete"));
    if (result.portReopened)
        return CliOptions::PortError;
    return result.ok() && result.refused.isEmpty() ? CliOptions::Ok : CliOptions::BoardError;
}

void CliRunner::report(const BoardRestorer::Result &result)
{
    for (const QString &name : result.written)
        say(err, QStringLiteral("written: %1").arg(name));
    for (const QString &why : result.refused)
        say(err, QStringLiteral("refused: %1").arg(why));
    for (const QString &kept : result.kept)
        say(err, kept);
    for (const QString &name : result.notWritten)
        say(err, QStringLiteral("not written: %1").arg(name));
    for (const QString &name : result.notVerified)
        say(err, QStringLiteral("written, not verified: %1").arg(name));
    for (const QString &mismatch : result.mismatches)
        say(err, QStringLiteral("does not match: %1").arg(mismatch));
    if (!result.stopped.isEmpty())
        say(err, QStringLiteral("stopped: %1").arg(result.stopped));
    if (result.readFailed)
        say(err, QStringLiteral("The board was not read back completely."));
}

int CliRunner::checkPassword()
{
    if (passwordGranted)
        return CliOptions::Ok;
    const PasswordPrompt::Answer answer = PasswordPrompt(passwordDigest).ask();
    if (answer == PasswordPrompt::Granted)
        return CliOptions::Ok;
    say(err, PasswordPrompt::refusal(answer));
    return CliOptions::PasswordRefused;
}

int CliRunner::registerBoard()
{
    if (const int refused = checkPassword())
        return refused;
    // Recorded before the first frame: a crash from here on leaves a
    // "started, not finished" record behind.
    WriteRecord record(*records, QStringLiteral("registration"), options.port);
    record.watch(&interrupted);
    if (!record.start())
        return recordsFailed(QStringLiteral("nothing written"));
    quint32 serial = 0;
    if (const int failed = takeSerialNumber(record, &serial))
        return failed;
    BoardValues board;
    if (const int failed = connectAndReadAll(&board)) {
        record.finish(QStringLiteral("not sent"), QStringLiteral("the board was not read"));
        return failed;
    }
    if (options.serialFromRecords &&
        !records->reserveSerial(record.id(), QDate::currentDate(), &serial)) {
        record.finish(QStringLiteral("not sent"), records->errorString());
        return recordsFailed(QStringLiteral("nothing written"));
    }
    // The board as it is, with the three numbers as given: a restore of
    // that writes the registration sequence alone, and verifies it.
    BoardValues wanted = board;
    BoardValues sent;
    for (BoardValue &v : wanted) {
        if (v.name == QLatin1String("serial number"))
            v.raw = serial;
        else if (v.name == QLatin1String("firmware version"))
            v.raw = options.firmware.toUInt();
        else if (v.name == QLatin1String("configuration code"))
            v.raw = options.code.toUInt();
        else
            continue;
        sent.append(v);
    }
    if (!record.plan(WriteRecord::serialOf(board), sent)) {
        if (options.serialFromRecords)
            records->setSerialState(serial, QStringLiteral("reserved, not used"));
        return recordsFailed(QStringLiteral("nothing written"));
    }
    const BoardFile target(wanted, QDateTime::currentDateTimeUtc(), QStringLiteral(QX57RV_VERSION));
    const BoardRestorer::Result result =
        BoardRestorer(master, wholeBoardTimeout())
            .restore(BoardDiff::compare(board, target, true, true), target);
    return finishRegistration(record, serial, result);
}

int CliRunner::takeSerialNumber(WriteRecord &record, quint32 *serial)
{
    if (options.counterFile.isEmpty()) {
        // From the records, it is reserved once the board has answered.
        *serial = options.serial.toUInt();
        return CliOptions::Ok;
    }
    // Counted on and synced before the board is written: a failed write
    // skips the number, and no other station can take it meanwhile.
    QString error;
    if (!SerialCounter(options.counterFile).take(serial, &error)) {
        say(err, error + QStringLiteral("; nothing written."));
        record.finish(QStringLiteral("not sent"), error);
        return CliOptions::UsageError;
    }
    return CliOptions::Ok;
}

int CliRunner::finishRegistration(WriteRecord &record, quint32 serial,
                                  const BoardRestorer::Result &result)
{
    const bool recorded = record.finish(result);
    if (options.serialFromRecords)
        records->setSerialState(serial, result.ok() ? QStringLiteral("used")
                                        : WriteRecord::outcomeOf(result) == QLatin1String("written")
                                            ? QStringLiteral("written, not verified")
                                            : QStringLiteral("reserved, not used"));
    if (!result.ok()) {
        report(result);
        say(err, QStringLiteral("Registration failed."));
        return result.portReopened ? CliOptions::PortError : CliOptions::BoardError;
    }
    say(out, QStringLiteral("registered: serial %1, firmware %2, code %3")
                 .arg(serial)
                 .arg(options.firmware.toUInt())
                 .arg(options.code.toUInt()));
    if (!recorded)
        return recordsFailed(QStringLiteral("the record of this registration is not complete"));
    return CliOptions::Ok;
}

bool CliRunner::openRecords()
{
    records = std::make_unique<RecordStore>(options.database);
    if (records->open())
        return true;
    say(err, QStringLiteral("Nothing sent to the board: %1").arg(records->errorString()));
    return false;
}

int CliRunner::recordsFailed(const QString &doing)
{
    say(err, QStringLiteral("%1: %2").arg(records->errorString(), doing));
    return CliOptions::RecordsError;
}

int CliRunner::listRecords()
{
    records = std::make_unique<RecordStore>(options.database);
    if (!records->open() ||
        !records->writeCsv({options.serial, options.since, options.station}, out)) {
        say(err, records->errorString());
        return CliOptions::RecordsError;
    }
    return CliOptions::Ok;
}

int CliRunner::recordedSave()
{
    WriteRecord record(*records, QStringLiteral("save"), options.port);
    record.watch(&interrupted);
    if (!record.start())
        return recordsFailed(QStringLiteral("nothing saved"));
    const int code = save();
    QFile saved(options.file);
    QString error;
    const BoardFile file = code == CliOptions::Ok && saved.open(QIODevice::ReadOnly)
                               ? BoardFile::fromJson(saved.readAll(), &error)
                               : BoardFile();
    const QString serial =
        file.isEmpty() ? QString() : QString::number(file.raw(QStringLiteral("serial number")));
    if (!record.plan(serial, {}) ||
        !record.finish(code == CliOptions::Ok ? QStringLiteral("saved")
                                              : QStringLiteral("not saved"),
                       options.file))
        return recordsFailed(QStringLiteral("the record of this save is not complete"));
    return code;
}
