// qx57rv-cli on several fixtures at once: one virtual board per port, each
// with its own runner in its own thread. Each board gets its own frames
// and, when registered, its own number; the exit code is the worst of the
// ports'; one password and one interruption serve them all.
#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "cli/portfleet.h"
#include "device/boardfile.h"
#include "support/boardprocess.h"
#include "support/testpassword.h"
#include "support/waits.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// For a command that must get every reply, on a busy machine too.
const QString replyTimeout = QString::number(Waits::ReplyTimeoutMs);
// Where a silent board is part of the fleet: long enough for the others'
// replies on a busy machine, short enough to give up on the silent one.
const QString withSilentBoard = QStringLiteral("1000");

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

int writesServed(BoardProcess &board)
{
    return QString::fromLatin1(board.standardError())
        .count(QRegularExpression(QStringLiteral("fc (6|16) addr")));
}

// The serial number the board at `link` carries, read by a command of its
// own.
QString serialOn(const QString &link)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board.json");
    const CliOptions options(
        {"qx57rv-cli", "save", path, "--port", link, "--timeout", replyTimeout});
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    if (CliRunner(options, TestPassword::digest(), outStream, errStream).run() != 0)
        return QString();
    QFile file(path);
    QString error;
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::number(
        BoardFile::fromJson(file.readAll(), &error).raw(QStringLiteral("serial number")));
}

} // namespace

class tst_Station : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qunsetenv("QX57RV_PASSWORD");
        qunsetenv("QX57RV_DATABASE");
        dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", dataHome->path().toLocal8Bit());
        boards.clear();
        for (int i = 0; i < 3; ++i) {
            boards.push_back(std::make_unique<BoardProcess>());
            QVERIFY(boards.back()->start({"--verbose", "--serial", QString::number(100 + i)}));
        }
    }
    void cleanup()
    {
        boards.clear();
        dataHome.reset();
    }

    void worstCode_data()
    {
        QTest::addColumn<QVector<int>>("codes");
        QTest::addColumn<int>("worst");
        QTest::newRow("all good") << QVector<int>{0, 0, 0} << 0;
        QTest::newRow("one board error") << QVector<int>{0, 1, 0} << 1;
        QTest::newRow("a port above a board") << QVector<int>{1, 3, 1} << 3;
        QTest::newRow("records above a password") << QVector<int>{4, 5} << 5;
        QTest::newRow("interrupted above all") << QVector<int>{5, 130, 0} << 130;
    }
    void worstCode()
    {
        QFETCH(QVector<int>, codes);
        QFETCH(int, worst);
        QCOMPARE(PortFleet::worst(codes), worst);
    }

    void optionsTakeEveryPort()
    {
        const CliOptions options({"qx57rv-cli", "read", "--port", "/dev/a", "--ports",
                                  "/dev/b,/dev/c", "--port", "COM2"});
        QCOMPARE(options.outcome(), CliOptions::Run);
        QCOMPARE(options.ports, QStringList({"/dev/a", "COM2", "/dev/b", "/dev/c"}));
        QCOMPARE(options.port, QString("/dev/a"));
        QCOMPARE(CliOptions({"qx57rv-cli", "read", "--ports", "/dev/a,/dev/a"}).outcome(),
                 CliOptions::Refuse);
        QCOMPARE(CliOptions({"qx57rv-cli", "save", "f", "--ports", "/dev/a,/dev/b"}).outcome(),
                 CliOptions::Refuse);
    }

    // One silent board: its port alone fails, the others print their row,
    // each line with its port in front, and the exit code is the board
    // error.
    void readOnEveryPortAtOnce()
    {
        BoardProcess silent;
        QVERIFY(silent.start({"--verbose", "--drop", "1"}));
        const CliRun o = runFleet({"read"}, {link(0), silent.linkPath(), link(1)}, withSilentBoard);
        QCOMPARE(o.code, int(CliOptions::BoardError));
        for (const QString &port : {link(0), link(1)}) {
            const QStringList lines = linesOf(o.out, port);
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.at(0).startsWith("Time,I1 [A],"), qPrintable(lines.at(0)));
            QVERIFY2(lines.at(1).endsWith(",ok"), qPrintable(lines.at(1)));
        }
        QVERIFY(linesOf(o.out, silent.linkPath()).isEmpty());
        QVERIFY2(linesOf(o.err, silent.linkPath()).contains("The board did not answer."),
                 qPrintable(o.err));
        QVERIFY2(linesOf(o.err, link(0)).isEmpty(), qPrintable(o.err));
    }

    // A port that does not open is the worst of the three: the port error.
    void aPortThatDoesNotOpenIsTheWorst()
    {
        BoardProcess silent;
        QVERIFY(silent.start({"--drop", "1"}));
        const QString missing = QStringLiteral("/nonexistent/ttyQX");
        const CliRun o = runFleet({"read"}, {link(0), missing, silent.linkPath()}, withSilentBoard);
        QCOMPARE(o.code, int(CliOptions::PortError));
        QCOMPARE(linesOf(o.out, link(0)).size(), 2);
        QVERIFY2(!linesOf(o.err, missing).isEmpty(), qPrintable(o.err));
        QVERIFY2(linesOf(o.err, silent.linkPath()).contains("The board did not answer."),
                 qPrintable(o.err));
    }

    // Each board gets its own number, and only its own registration: three
    // writes (unlock, data, close) each, and the number the port's line
    // names is the one its board carries afterwards.
    void registrationGivesEachBoardItsOwnNumber_data()
    {
        QTest::addColumn<bool>("fromRecords");
        QTest::newRow("counter file") << false;
        QTest::newRow("production records") << true;
    }
    void registrationGivesEachBoardItsOwnNumber()
    {
        QFETCH(bool, fromRecords);
        QTemporaryDir dir;
        const QString counter = dir.filePath("serial.txt");
        QFile file(counter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("240001002\n");
        file.close();
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        QStringList line{"register", "--firmware", "230512004", "--code", "77"};
        line += fromRecords ? QStringList{"--next-from-records"} : QStringList{"--next", counter};
        const CliRun o = runFleet(line, {link(0), link(1), link(2)});
        QVERIFY2(o.code == 0, qPrintable(o.err));
        QSet<QString> numbers;
        static const QRegularExpression registered(QStringLiteral("^registered: serial (\\d+),"));
        for (int i = 0; i < 3; ++i) {
            const QStringList lines = linesOf(o.out, link(i));
            QCOMPARE(lines.size(), 1);
            const QString number = registered.match(lines.first()).captured(1);
            QVERIFY2(!number.isEmpty(), qPrintable(lines.first()));
            numbers.insert(number);
            QCOMPARE(writesServed(*boards.at(size_t(i))), 3);
            QCOMPARE(serialOn(link(i)), number);
        }
        QCOMPARE(numbers.size(), 3);
        if (!fromRecords) {
            QCOMPARE(numbers, QSet<QString>({"240001002", "240001003", "240001004"}));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().trimmed(), QByteArray("240001005"));
        }
    }

    // Asked once, before any board is touched: a wrong one writes nothing
    // anywhere and is said once.
    void passwordIsAskedOnce()
    {
        qputenv("QX57RV_PASSWORD", "wrong");
        const CliRun o = runFleet({"register", "--serial", "5", "--firmware", "1", "--code", "2"},
                                  {link(0), link(1)});
        QCOMPARE(o.code, int(CliOptions::PasswordRefused));
        QCOMPARE(o.err.count("Wrong password"), 1);
        QVERIFY(o.out.isEmpty());
        for (const auto &board : boards)
            QVERIFY(!board->standardError().contains("addr"));
    }

    // SIGINT arrives as interrupt(): every port's command ends.
    void interruptionEndsEveryPort()
    {
        const QStringList ports{link(0), link(1), link(2)};
        const CliOptions options(fleetLine({"read", "--every", "600"}, ports, "150"));
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        PortFleet fleet(options, TestPassword::digest(), outStream, errStream);
        // Once every board has answered a frequency read, the last of a row
        // (the output itself belongs to the ports' threads until the end).
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            for (const auto &board : boards)
                if (!board->standardError().contains("addr 114"))
                    return;
            poll.stop();
            fleet.interrupt();
        });
        poll.start(20);
        QCOMPARE(fleet.run(), 130);
        for (const QString &port : ports)
            QVERIFY2(linesOf(err, port).contains("Interrupted."), qPrintable(err));
    }

#ifdef QX57RV_CLI_EXE
    // Ctrl-C at the program: every port's read ends, the program with 130.
    void signalEndsEveryPort()
    {
        QProcess cli;
        cli.start(QStringLiteral(QX57RV_CLI_EXE), {"read", "--every", "1000", "--timeout", "150",
                                                   "--port", link(0), "--port", link(1)});
        QVERIFY(cli.waitForStarted(Waits::EventMs));
        QByteArray rows;
        QTRY_VERIFY_WITH_TIMEOUT((rows += cli.readAllStandardOutput()).count('\n') >= 4 ||
                                     cli.state() != QProcess::Running,
                                 Waits::EventMs);
        QCOMPARE(cli.state(), QProcess::Running);
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(Waits::EventMs));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        for (int i = 0; i < 2; ++i)
            QVERIFY2(linesOf(err, link(i)).contains("Interrupted."), qPrintable(err));
    }
#endif

private:
    QString link(int i) const
    {
        return boards.at(size_t(i))->linkPath();
    }

    static QStringList fleetLine(const QStringList &arguments, const QStringList &ports,
                                 const QString &timeoutMs = replyTimeout)
    {
        return QStringList{"qx57rv-cli", "--timeout", timeoutMs, "--ports", ports.join(',')} +
               arguments;
    }

    // The lines of `text` that carry `port` in front, without it.
    static QStringList linesOf(const QString &text, const QString &port)
    {
        QStringList lines;
        const QString prefix = port + QStringLiteral(": ");
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
            if (line.startsWith(prefix))
                lines.append(line.mid(prefix.size()));
        return lines;
    }

    CliRun runFleet(const QStringList &arguments, const QStringList &ports,
                    const QString &timeoutMs = replyTimeout)
    {
        const CliOptions options(fleetLine(arguments, ports, timeoutMs));
        CliRun outcome;
        if (options.outcome() != CliOptions::Run) {
            outcome.err = options.text();
            return outcome;
        }
        QTextStream out(&outcome.out);
        QTextStream err(&outcome.err);
        outcome.code = PortFleet(options, TestPassword::digest(), out, err).run();
        return outcome;
    }

    std::vector<std::unique_ptr<BoardProcess>> boards;
    std::unique_ptr<QTemporaryDir> dataHome;
};

QTEST_GUILESS_MAIN(tst_Station)
#include "tst_station.moc"
