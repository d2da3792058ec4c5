// qx57rv-clispeed: qx57rv-cli's save, restore and register against the
// virtual board, each next to the floor its frames set on the wire and to
// mbpoll making the same transactions. See README.md.
#include "benchprogram.h"
#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "device/boardfile.h"
#include "protocol/linesilence.h"
#include "support/boardprocess.h"
#include "support/testpassword.h"
#include "wiretap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// One request of the tool and the reply that followed it, as the tap saw them.
struct Transaction
{
    int slave = 0;
    int function = 0;
    int address = 0;
    int count = 0;
    QStringList values; // written registers
    int requestBytes = 0;
    int replyBytes = 0;
    // The time of the chunk that completed the request. replyStartNs stays 0 until a reply is
    // seen.
    qint64 requestEndNs = 0;
    qint64 replyStartNs = 0;
    // The poll list's own running-mode read: traffic of the engine, not of
    // the command.
    bool isPoll() const { return function == 3 && address == 907 && count == 1; }
};

// Registers travel high byte first: 01 3f is 319. The casts keep bytes from 80 up from turning
// negative. Both bytes must be there.
int word(const QByteArray &b, int at)
{
    return quint8(b[at]) << 8 | quint8(b[at + 1]);
}

// Function 3 and 6 requests are 8 bytes, function 16 carries a byte count.
int requestLength(const QByteArray &b)
{
    // 0 means that too few bytes have arrived to tell the length.
    if (b.size() < 2)
        return 0;
    if (quint8(b[1]) != 16)
        return 8;
    // The byte count is at index 6, so seven bytes must be in. Two registers give a count of 4 and
    // a length of 13: nine bytes of header, count and CRC, and four of data.
    return b.size() < 7 ? 0 : 9 + quint8(b[6]);
}

// Expects one complete request, cut to the length requestLength() gave. The CRC is not checked.
Transaction parse(const QByteArray &frame)
{
    Transaction t;
    t.slave = quint8(frame[0]);
    t.function = quint8(frame[1]);
    t.address = word(frame, 2);
    t.requestBytes = frame.size();
    // Function 6 carries the value itself where the other functions carry the count.
    if (t.function == 6) {
        t.count = 1;
        t.values << QString::number(word(frame, 4));
    } else {
        t.count = word(frame, 4);
        // The written values start behind the byte count, at indexes 7, 9 and so on. The function
        // is tested in the loop condition, so a read request adds none.
        for (int i = 0; t.function == 16 && i < t.count; ++i)
            t.values << QString::number(word(frame, 7 + 2 * i));
    }
    return t;
}

// What the board sends until the next request is the reply to the last one.
QVector<Transaction> transactions(const QVector<WireTap::Chunk> &chunks)
{
    QVector<Transaction> found;
    // Bytes from the tool that do not make up a whole request yet; one request may be spread over
    // several chunks.
    QByteArray pending;
    for (const WireTap::Chunk &c : chunks) {
        if (!c.toBoard) {
            // Board bytes ahead of the first request answer something sent earlier and are left
            // out.
            if (found.isEmpty())
                continue;
            Transaction &t = found.last();
            // The board's turnaround ends when it sent the reply, before
            // the reply's own time on the line.
            if (t.replyBytes == 0)
                t.replyStartNs = c.readNs;
            t.replyBytes += c.bytes.size();
            continue;
        }
        pending += c.bytes;
        // One chunk may also complete several requests: 16 bytes holding two reads give two
        // transactions with the same end time.
        for (int n = requestLength(pending); n > 0 && pending.size() >= n;
             n = requestLength(pending)) {
            Transaction t = parse(pending.left(n));
            t.requestEndNs = c.ns;
            found.append(t);
            pending.remove(0, n);
        }
    }
    return found;
}

// Sorts its own copy, so the caller's order stays. With an even number of values the upper of the
// middle two is taken: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One row of the table. The counts of transactions, polls and bytes are those of the last run, the
// times are medians over the runs, and turnaroundMs gathers the values of all runs. The bytes
// leave the polls out.
struct Figures
{
    QString command;
    int transactions = 0;
    int polls = 0;
    int bytes = 0;
    double ms = 0;
    double lineMs = 0; // from the first request to the last reply
    double mbpollMs = 0;
    std::vector<double> turnaroundMs;
};

// The measurement at one baud rate: emulateLine() if wanted, then start(), run() and print(). The
// commands and mbpoll reach the board through the tap, whose record of the traffic gives the
// transactions, bytes and turnarounds.
class Bench
{
public:
    Bench(const BenchProgram &program, unsigned baud, int runs, bool trace)
        : program(program), baud(baud), runs(runs), trace(trace), board(program.board())
    {
    }

    // Bytes cross the tap at the baud rate, as on a real line.
    void emulateLine()
    {
        tap.emulateLine(baud);
        // Kept for the heading that print() writes.
        lineEmulated = true;
    }

    bool start()
    {
        // The board comes first, because the tap needs its link path. Its baud rate and parity are
        // the ones later given to the commands and to mbpoll.
        if (!program.startBoard(board, {QStringLiteral("--baud"), QString::number(baud),
                                        QStringLiteral("--parity"), QStringLiteral("N")}))
            return false;
        QString error;
        if (!tap.start(board.linkPath(), toolLink(), &error)) {
            program.fail(error);
            return false;
        }
        return true;
    }

    bool run()
    {
        // The save runs come first, as the restore files are made from what they wrote.
        const QString saved = dir.filePath(QStringLiteral("saved.json"));
        if (!measure(QStringLiteral("save"), [&](int) {
                return QStringList{QStringLiteral("save"), saved, QStringLiteral("--force")};
            }))
            return false;
        if (!writeRestoreFiles(saved))
            return false;
        // Each run writes the three blocks back the other way.
        if (!measure(QStringLiteral("restore"), [&](int i) {
                // Run 0 sends the changed file to a board that still has the saved values, run 1
                // sends the original and so on, so a run finds values that differ from its file.
                return QStringList{QStringLiteral("restore"),
                                   dir.filePath(i % 2 == 0 ? QStringLiteral("changed.json")
                                                           : QStringLiteral("original.json"))};
            }))
            return false;
        // The serial number goes up by one with each run, so no run registers the number of an
        // earlier one.
        return measure(QStringLiteral("register"), [&](int i) {
            return QStringList{QStringLiteral("register"),
                               QStringLiteral("--serial"),
                               QString::number(231004100 + i),
                               QStringLiteral("--firmware"),
                               QStringLiteral("7"),
                               QStringLiteral("--code"),
                               QStringLiteral("3")};
        });
    }

    // Prints the figures; whether every command took less time than mbpoll
    // making the same transactions, one process each, as a script would.
    bool print() const
    {
        // The turnarounds of all three commands are pooled into one median, which then stands for
        // the board in each row's floor.
        std::vector<double> turnaround;
        for (const Figures &f : figures)
            turnaround.insert(turnaround.end(), f.turnaroundMs.begin(), f.turnaroundMs.end());
        const double perTransaction = median(turnaround);
        std::printf("\n%u baud: board turnaround %.2f ms (median of %zu mbpoll transactions); "
                    "median of %d runs; %s\n",
                    baud, perTransaction, turnaround.size(), runs,
                    lineEmulated ? "bytes at the baud rate" : "bytes at once");
        // The floor with the silence the line needs before each request.
        const double silenceMs = LineSilence::between(baud).count() / 1000.0;
        std::printf("%-9s %5s %5s %5s %8s %8s %8s %8s %9s %7s %7s %7s\n", "command", "trans",
                    "polls", "bytes", "time ms", "line ms", "floor ms", "+silence", "mbpoll ms",
                    "/floor", "/+sil.", "/mbpoll");
        bool met = true;
        for (const Figures &f : figures) {
            // A single command that is not faster than mbpoll, even one just as fast, makes the
            // result false for good.
            met = met && f.ms < f.mbpollMs;
            // A byte takes 11 bits on a Modbus RTU line, so 96 bytes at 19200 baud need 55 ms; the
            // board's turnaround is added once per transaction. Polls are not in the floor, though
            // the time they take is in f.ms.
            const double floorMs = f.bytes * 11 * 1000.0 / baud + f.transactions * perTransaction;
            const double withSilence = floorMs + f.transactions * silenceMs;
            std::printf("%-9s %5d %5d %5d %8.1f %8.1f %8.1f %8.1f %9.1f %7.2f %7.2f %7.2f\n",
                        qPrintable(f.command), f.transactions, f.polls, f.bytes, f.ms, f.lineMs,
                        floorMs, withSilence, f.mbpollMs, f.ms / floorMs, f.ms / withSilence,
                        f.ms / f.mbpollMs);
        }
        return met;
    }

private:
    QString toolLink() const { return dir.filePath(QStringLiteral("tool")); }

    // Runs the command, takes its traffic from the tap and has mbpoll repeat that traffic, once
    // per run. A row is added only when all runs succeeded. argsOf(i) gives the arguments of run
    // i.
    template <typename Args> bool measure(const QString &command, Args argsOf)
    {
        Figures f;
        f.command = command;
        std::vector<double> times;
        std::vector<double> lineTimes;
        std::vector<double> mbpollTimes;
        for (int i = 0; i < runs; ++i) {
            // Throws away what the last replay left in the tap, which would otherwise count as
            // this command's traffic.
            tap.takeChunks();
            double ms = 0;
            if (!runCli(argsOf(i), &ms))
                return false;
            times.push_back(ms);
            const QVector<WireTap::Chunk> chunks = tap.takeChunks();
            // A run without traffic adds no line time, instead of a zero that would pull the
            // median down.
            if (!chunks.isEmpty())
                lineTimes.push_back((chunks.last().ns - chunks.first().ns) / 1e6);
            QVector<Transaction> own = transactions(chunks);
            if (trace)
                printTrace(command, chunks, startedNs, endedNs);
            // Reset in each run, so that the counts describe one run and not the sum.
            f.polls = 0;
            f.bytes = 0;
            // The command's own transactions without the polls, so that mbpoll is not timed on
            // requests the command did not ask for.
            QVector<Transaction> work;
            for (const Transaction &t : own) {
                if (t.isPoll()) {
                    ++f.polls;
                    continue;
                }
                work.append(t);
                f.bytes += t.requestBytes + t.replyBytes;
            }
            f.transactions = work.size();
            double mbpollMs = 0;
            // Appends to the turnarounds, which therefore grow over the runs.
            if (!replay(work, &mbpollMs, &f.turnaroundMs))
                return false;
            mbpollTimes.push_back(mbpollMs);
        }
        f.ms = median(times);
        f.lineMs = median(lineTimes);
        f.mbpollMs = median(mbpollTimes);
        figures.append(f);
        return true;
    }

    // Each transaction: when its request was seen, how long the board took,
    // and the silence before it, in ms from the first byte of the command.
    static void printTrace(const QString &command, const QVector<WireTap::Chunk> &chunks,
                           qint64 startedNs, qint64 endedNs)
    {
        const qint64 start = chunks.first().ns;
        std::printf("%s first byte %.3f ms after the command started, which ended %.3f ms "
                    "after the last byte\n",
                    qPrintable(command), (start - startedNs) / 1e6,
                    (endedNs - chunks.last().ns) / 1e6);
        // Starts at the first chunk's own time, so a request at the very beginning shows a quiet
        // time of 0.
        qint64 lastByte = start;
        for (const WireTap::Chunk &c : chunks) {
            if (c.toBoard) {
                std::printf("%s %9.3f request %2d bytes, line quiet %.3f ms before\n",
                            qPrintable(command), (c.ns - start) / 1e6, int(c.bytes.size()),
                            (c.ns - lastByte) / 1e6);
            } else {
                std::printf("%s %9.3f reply   %2d bytes\n", qPrintable(command),
                            (c.ns - start) / 1e6, int(c.bytes.size()));
            }
            lastByte = c.ns;
        }
    }

    // Runs the command inside this process, so its time holds no program start, while the mbpoll
    // time holds one for each transaction. The records go to a database in the temporary folder.
    bool runCli(const QStringList &args, double *ms)
    {
        const CliOptions options(QStringList{QStringLiteral("qx57rv-cli")} + args +
                                 QStringList{QStringLiteral("--port"), toolLink(),
                                             QStringLiteral("--baud"), QString::number(baud),
                                             QStringLiteral("--parity"), QStringLiteral("none"),
                                             QStringLiteral("--database"),
                                             dir.filePath(QStringLiteral("records.sqlite"))});
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        // Made before the clock starts, to keep it out of the command's time.
        const QByteArray digest = TestPassword::digest();
        QElapsedTimer clock;
        clock.start();
        // Read from the tap's clock, so that printTrace() can subtract it from chunk times.
        startedNs = WireTap::nowNs();
        int code = 0;
        {
            // The block ends the runner before the clock is read, so the time its destructor takes
            // is included.
            CliRunner runner(options, digest, out, err);
            code = runner.run();
        }
        *ms = clock.nsecsElapsed() / 1e6;
        endedNs = WireTap::nowNs();
        if (code == CliOptions::Ok)
            return true;
        program.fail(
            QStringLiteral("%1 failed (%2): %3").arg(args.join(' ')).arg(code).arg(errText));
        return false;
    }

    // A reply to the command's last poll may still be under way, and would
    // wait in the port for the next program to open it.
    void settleLine() const
    {
        // The wait comes before the flush, so that a late reply has had time to arrive and can be
        // discarded.
        QThread::msleep(50);
        const int fd =
            ::open(QFile::encodeName(toolLink()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        ::tcflush(fd, TCIOFLUSH);
        ::close(fd);
    }

    // mbpoll, one process per transaction as a script would run it.
    bool replay(const QVector<Transaction> &work, double *ms, std::vector<double> *turnaround)
    {
        // Settling comes before emptying the tap, so that a late reply is not recorded as part of
        // the replay. The clock starts after both, which keeps the wait out of mbpoll's time.
        settleLine();
        tap.takeChunks();
        QElapsedTimer clock;
        clock.start();
        for (const Transaction &t : work) {
            // Type 4 selects holding registers. "-0" makes mbpoll count addresses from 0, as the
            // frames do; without it the requests would be one register off. "-1" asks once;
            // without it mbpoll would go on polling until the timeout below.
            QStringList args{
                QStringLiteral("-m"),  QStringLiteral("rtu"),     QStringLiteral("-b"),
                QString::number(baud), QStringLiteral("-P"),      QStringLiteral("none"),
                QStringLiteral("-a"),  QString::number(t.slave),  QStringLiteral("-t"),
                QStringLiteral("4"),   QStringLiteral("-0"),      QStringLiteral("-1"),
                QStringLiteral("-r"),  QString::number(t.address)};
            // Only a read needs the count; for a write the number of values behind the link sets
            // it.
            if (t.function == 3)
                args << QStringLiteral("-c") << QString::number(t.count);
            args << toolLink() << t.values;
            QProcess mbpoll;
            // Both output channels are merged, so the failure message below shows whatever mbpoll
            // printed.
            mbpoll.setProcessChannelMode(QProcess::MergedChannels);
            mbpoll.start(QStringLiteral("mbpoll"), args);
            if (!mbpoll.waitForFinished(10000) || mbpoll.exitCode() != 0) {
                program.fail(QStringLiteral("mbpoll %1 failed: %2")
                                 .arg(args.join(' '), QString::fromLocal8Bit(mbpoll.readAll())));
                return false;
            }
        }
        *ms = clock.nsecsElapsed() / 1e6;
        // Requests without a reply are skipped: their reply time is still 0, and the difference
        // would be meaningless.
        for (const Transaction &t : transactions(tap.takeChunks()))
            if (t.replyBytes > 0)
                turnaround->push_back((t.replyStartNs - t.requestEndNs) / 1e6);
        return true;
    }

    // The saved board as it is, and with one value changed in each of three
    // blocks: sensitivities, Vscr codes and counter modes.
    bool writeRestoreFiles(const QString &saved)
    {
        QFile in(saved);
        QString error;
        // A file that cannot be opened becomes an empty BoardFile, so the test below covers it
        // together with a file that yields no values.
        const BoardFile file =
            in.open(QIODevice::ReadOnly) ? BoardFile::fromJson(in.readAll(), &error) : BoardFile();
        if (file.isEmpty()) {
            program.fail(QStringLiteral("%1: %2").arg(saved, error));
            return false;
        }
        BoardValues changed = file.values();
        // The new value is picked to differ from the saved one: a sensitivity of 250 becomes 100,
        // and one of 100 becomes 101. The names must match those in the saved file, as a name that
        // is not found changes nothing.
        for (BoardValue &v : changed) {
            if (v.name == QLatin1String("sensitivity 1"))
                v.raw = v.raw == 100 ? 101 : 100;
            else if (v.name == QLatin1String("Vscr code 1"))
                v.raw = v.raw == 1 ? 2 : 1;
            else if (v.name == QLatin1String("counter mode 1"))
                v.raw = v.raw == 0 ? 1 : 0;
        }
        return save(file.values(), QStringLiteral("original.json")) &&
               save(changed, QStringLiteral("changed.json"));
    }

    bool save(const BoardValues &values, const QString &name)
    {
        QFile out(dir.filePath(name));
        // write() gives -1 on an error, so only a positive count is a success.
        return out.open(QIODevice::WriteOnly) &&
               out.write(BoardFile(values, QDateTime::currentDateTimeUtc(), QStringLiteral("bench"))
                             .toJson()) > 0;
    }

    // Held by reference: the program must outlive the bench.
    const BenchProgram &program;
    qint64 startedNs = 0;
    qint64 endedNs = 0;
    unsigned baud;
    int runs;
    bool trace;
    bool lineEmulated = false;
    // Declared before the board and the tap and so destroyed after them, because the tool's link
    // is in this folder.
    QTemporaryDir dir;
    BoardProcess board;
    WireTap tap;
    QList<Figures> figures;
};

} // namespace

// Exit status 1 when a command or mbpoll failed, 3 when a command took
// longer than mbpoll.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The default length is 0 because this program is measured in runs and does not read
    // --seconds.
    BenchProgram program(QStringLiteral("qx57rv-clispeed"), QStringLiteral("clispeed"), 0);
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each command (default 3)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption baudsOption(QStringLiteral("bauds"),
                                         QStringLiteral("Baud rates (default 19200,57600)."),
                                         QStringLiteral("list"), QStringLiteral("19200,57600"));
    const QCommandLineOption instantOption(
        QStringLiteral("instant"),
        QStringLiteral("Pass bytes on at once, as a bare pseudo-terminal does, instead of at "
                       "the baud rate."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"), QStringLiteral("Print every chunk on the line with its time."));
    program.parse(app, {runsOption, baudsOption, instantOption, traceOption});
    qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
    // Text that is not a number reads as 0 and is raised to 1, so that there is at least one run
    // to take a median of.
    const int runs = std::max(1, program.value(QStringLiteral("runs")).toInt());
    bool met = true;
    for (const QString &baud : program.value(QStringLiteral("bauds")).split(',')) {
        // Each rate gets its own bench, and with it a new board, tap and temporary folder.
        Bench bench(program, baud.toUInt(), runs, program.isSet(QStringLiteral("trace")));
        if (!program.isSet(QStringLiteral("instant")))
            bench.emulateLine();
        if (!bench.start() || !bench.run())
            return 1;
        // print() stands first, so that the table still appears after an earlier rate has missed;
        // the other way round, && would skip it.
        met = bench.print() && met;
    }
    return program.verdict(met, 3);
}
