// qx57rv-cli against the virtual board: each command's output, what reaches
// the board, and the exit code of each outcome. The commands run in this
// process with a test password; the program itself is run for what only
// main() decides (help, usage, port).
#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "device/boardfile.h"
#include "device/measurementcsv.h"
#include "support/boardprocess.h"
#include "support/testpassword.h"
#include "support/waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

// For a command that must get every reply, on a busy machine too.
const QString replyTimeout = QString::number(Waits::ReplyTimeoutMs);
const QString scanTimeout = QString::number(Waits::ScanReplyMs);

// The line as a user would type it after the program name; COM4 is the
// virtual board's link.
CliRun runCli(const QStringList &arguments, const QString &timeoutMs = replyTimeout)
{
    const CliOptions options(QStringList{"qx57rv-cli", "--port", "COM4", "--timeout", timeoutMs} +
                             arguments);
    CliRun outcome;
    if (options.outcome() != CliOptions::Run) {
        outcome.code = options.outcome() == CliOptions::Refuse ? 2 : 0;
        outcome.err = options.text();
        return outcome;
    }
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    CliRunner runner(options, TestPassword::digest(), out, err);
    outcome.code = runner.run();
    return outcome;
}

int requestsServed(BoardProcess &board)
{
    const QString log = QString::fromLatin1(board.standardError());
    return log.count(QRegularExpression(QStringLiteral("fc \\d+ addr")));
}

int writesServed(BoardProcess &board)
{
    const QString log = QString::fromLatin1(board.standardError());
    return log.count(QRegularExpression(QStringLiteral("fc (6|16) addr")));
}

QByteArray editedFile(const QByteArray &json, const QString &name, int raw,
                      int version = BoardFile::formatVersion)
{
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonArray values = root.value("values").toArray();
    for (int i = 0; i < values.size(); ++i) {
        QJsonObject v = values.at(i).toObject();
        if (v.value("name").toString() == name) {
            v.insert("raw", raw);
            values.replace(i, v);
        }
    }
    root.insert("values", values);
    root.insert("formatVersion", version);
    return QJsonDocument(root).toJson();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The board as `save` writes it to `path`; empty if the save failed.
QByteArray savedBoard(const QString &path)
{
    if (runCli({"save", path}).code != 0)
        return {};
    QFile saved(path);
    return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
}

} // namespace

class tst_Cli : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qunsetenv("QX57RV_PASSWORD");
        qunsetenv("QX57RV_DATABASE");
        // The station's own records file, in a folder of this test.
        dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", dataHome->path().toLocal8Bit());
        // A fresh board each time: a stopped one takes its link with it.
        boardProcess = std::make_unique<BoardProcess>();
        QVERIFY(board().start({"--verbose"}));
        qputenv("QX57RV_COM4", board().linkPath().toLocal8Bit());
    }
    void cleanup()
    {
        boardProcess.reset();
        dataHome.reset();
    }

    void readPrintsCsvLines()
    {
        const CliRun o = runCli({"read", "--count", "2", "--every", "1000"}, "300");
        QCOMPARE(o.code, 0);
        const QStringList lines = o.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // The window's recording format, units and status included.
        QCOMPARE(lines.at(0), MeasurementCsv::header());
        QCOMPARE(lines.at(1).split(',').size(), 1 + 12 + 12 + 3 + 1 + 1);
        QVERIFY2(lines.at(1).endsWith(",ok"), qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2).split(',').size(), lines.at(0).split(',').size());
        QCOMPARE(writesServed(board()), 0);

        // A board that never answers: no header either, for a script that
        // takes any output for data.
        BoardProcess silent;
        QVERIFY(silent.start({"--drop", "1"}));
        qputenv("QX57RV_COM4", silent.linkPath().toLocal8Bit());
        const CliRun failed = runCli({"read"}, "150");
        QCOMPARE(failed.code, int(CliOptions::BoardError));
        QVERIFY(failed.out.isEmpty());
    }

    // Refused before anything goes to the board, naming the shortest
    // interval; one millisecond under it is refused too, and it is taken.
    void readRefusesAnIntervalShorterThanARead()
    {
        static const QRegularExpression shortestText(
            QStringLiteral("the shortest at 19200 baud with --timeout 150 is --every (\\d+)\\."));
        CliRun o = runCli({"read", "--every", "100", "--count", "2"}, "150");
        QCOMPARE(o.code, int(CliOptions::UsageError));
        const int shortest = shortestText.match(o.err).captured(1).toInt();
        QVERIFY2(shortest > 100, qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
        o = runCli({"read", "--every", QString::number(shortest - 1), "--count", "2"}, "150");
        QCOMPARE(o.code, int(CliOptions::UsageError));
        QCOMPARE(shortestText.match(o.err).captured(1).toInt(), shortest);
        QCOMPARE(requestsServed(board()), 0);

        o = runCli({"read", "--every", QString::number(shortest), "--count", "2"}, "150");
        QVERIFY2(o.code != int(CliOptions::UsageError), qPrintable(o.err));
        QCOMPARE(o.out.split('\n', Qt::SkipEmptyParts).size(), 3);
    }

    // A board that stops answering for a while: every slot still has its
    // row, stamped on the grid, and the rows of the pause carry no values,
    // only why. Some rows missing, the command ends with a board error. The
    // board is frozen once a row has its values and woken once a row has
    // none, whatever the time each took.
    void readKeepsEverySlot()
    {
        const int every = 600;
        const int count = 12;
        const qint64 pid = board().processId();
        const CliOptions options({"qx57rv-cli", "--port", "COM4", "--timeout", "150", "read",
                                  "--every", QString::number(every), "--count",
                                  QString::number(count)});
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        CliRunner runner(options, TestPassword::digest(), outStream, errStream);
        bool frozen = false, woken = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            const QStringList rows = out.split('\n', Qt::SkipEmptyParts).mid(1);
            if (!frozen && rows.filter(QRegularExpression(",ok$")).size() > 0) {
                frozen = ::kill(pid_t(pid), SIGSTOP) == 0;
            } else if (frozen && !woken &&
                       rows.filter(QRegularExpression(",(time-out|offline)$")).size() > 0) {
                woken = ::kill(pid_t(pid), SIGCONT) == 0;
                watch.stop();
            }
        });
        watch.start(10);
        const int code = runner.run();
        ::kill(pid_t(pid), SIGCONT);
        QVERIFY2(frozen && woken, qPrintable(out + err));
        QCOMPARE(code, int(CliOptions::BoardError));
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + count);
        const QString empties = QString(",").repeated(28);
        QDateTime previous;
        QString kinds; // o for a row with values, g for a gap
        for (const QString &row : lines.mid(1)) {
            const QStringList fields = row.split(',');
            QCOMPARE(fields.size(), 30);
            const QDateTime time = QDateTime::fromString(fields.first(), Qt::ISODateWithMs);
            QVERIFY2(time.isValid(), qPrintable(row));
            if (previous.isValid())
                QCOMPARE(previous.msecsTo(time), qint64(every));
            previous = time;
            kinds += fields.last() == "ok" ? 'o' : 'g';
            if (fields.last() == "ok")
                continue;
            QVERIFY2(fields.last() == "time-out" || fields.last() == "offline", qPrintable(row));
            QVERIFY2(row.contains(empties), qPrintable(row));
        }
        // Rows with values, then the pause, then values again.
        QVERIFY2(QRegularExpression("o.*g.*o").match(kinds).hasMatch(), qPrintable(out));
    }

    void saveThenRestoreWritesOnlyTheDifference()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("board.json");
        const QByteArray json = savedBoard(path);
        QVERIFY(!json.isEmpty());
        QString error;
        QVERIFY2(!BoardFile::fromJson(json, &error).isEmpty(), qPrintable(error));

        // Refused at once: the file exists.
        CliRun o = runCli({"save", path});
        QCOMPARE(o.code, 2);
        QVERIFY2(o.err.contains("exists; give --force"), qPrintable(o.err));
        QCOMPARE(runCli({"save", path, "--force"}).code, 0);

        // Unchanged: nothing to write.
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        o = runCli({"restore", path});
        QCOMPARE(o.code, 0);
        QVERIFY(o.err.contains("Nothing to write."));
        qunsetenv("QX57RV_PASSWORD");

        const QString edited = dir.filePath("edited.json");
        QVERIFY(writeFile(edited, editedFile(json, "sensitivity 7", 321)));
        o = runCli({"restore", edited, "--dry-run"});
        QCOMPARE(o.code, 0);
        QVERIFY(o.out.contains("sensitivity 7,100,321,*,write"));
        QCOMPARE(writesServed(board()), 0);

        // The password comes first: refused, the board is not even read and
        // nothing of the comparison is printed.
        const int served = requestsServed(board());
        qputenv("QX57RV_PASSWORD", "wrong");
        o = runCli({"restore", edited});
        QCOMPARE(o.code, int(CliOptions::PasswordRefused));
        QVERIFY2(o.err.contains("Wrong password"), qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
        qunsetenv("QX57RV_PASSWORD");
        o = runCli({"restore", edited});
        QCOMPARE(o.code, int(CliOptions::PasswordRefused));
        QVERIFY2(o.err.contains("No password given (set QX57RV_PASSWORD or run on a terminal)"),
                 qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
        QCOMPARE(requestsServed(board()), served);

        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        o = runCli({"restore", edited});
        QCOMPARE(o.code, 0);
        QVERIFY(o.err.contains("written: sensitivity 7"));
        QCOMPARE(writesServed(board()), 1);
        QVERIFY(QString::fromLatin1(board().standardError()).contains("fc 16 addr 939 count 12"));
    }

    void restoreRefusesBadFilesAndReportsRefusedDifferences()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("board.json");
        const QByteArray json = savedBoard(path);
        QVERIFY(!json.isEmpty());

        const QString wrongVersion = dir.filePath("v2.json");
        QVERIFY(writeFile(wrongVersion, editedFile(json, "periods", 50, 2)));
        CliRun o = runCli({"restore", wrongVersion});
        QCOMPARE(o.code, 2);
        QVERIFY(o.err.contains("format version 2"));

        // A file is taken whole or not at all: a baud rate the board cannot
        // take refuses it before anything is written, also its good values.
        QJsonDocument oddRate = QJsonDocument::fromJson(editedFile(json, "baud rate", 12345));
        const QString badRate = dir.filePath("rate.json");
        QVERIFY(writeFile(badRate, editedFile(oddRate.toJson(), "sensitivity 3", 250)));
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        o = runCli({"restore", badRate});
        QCOMPARE(o.code, 2);
        QVERIFY2(o.err.contains("baud rate is 12345"), qPrintable(o.err));
        QCOMPARE(writesServed(board()), 0);

        // A golden file onto the next board: its line settings and the
        // values the board computes differ, are kept as the board has them,
        // and fail nothing; the exit code is that of what was to be written.
        QJsonDocument golden = QJsonDocument::fromJson(editedFile(json, "unit ID", 7));
        golden = QJsonDocument::fromJson(editedFile(golden.toJson(), "current offset 4", 12));
        const QString goldenFile = dir.filePath("golden.json");
        QVERIFY(writeFile(goldenFile, editedFile(golden.toJson(), "periods", 60)));
        o = runCli({"restore", goldenFile});
        QCOMPARE(o.code, 0);
        QVERIFY(o.out.contains("unit ID,1,7,*,kept"));
        QVERIFY2(o.err.contains("current offset 4: kept (computed by the board)"),
                 qPrintable(o.err));
        QVERIFY(o.err.contains("written: periods"));
        QCOMPARE(writesServed(board()), 1);
    }

    // Board A's file onto board B: registration numbers only with their own
    // consent, or B would carry A's serial number.
    void registrationOfAnotherBoardsFileNeedsConsent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("board.json");
        const QString otherBoard = dir.filePath("a.json");
        QVERIFY(writeFile(otherBoard, editedFile(savedBoard(path), "serial number", 240000001)));
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());

        CliRun o = runCli({"restore", otherBoard, "--with-registration"});
        QCOMPARE(o.code, 1);
        QVERIFY2(o.err.contains("refused: serial number: the file is of another board"),
                 qPrintable(o.err));
        QCOMPARE(writesServed(board()), 0);

        o = runCli({"restore", otherBoard, "--with-registration", "--allow-other-serial"});
        QCOMPARE(o.code, 0);
        QVERIFY2(o.err.contains("written: serial number"), qPrintable(o.err));
        QCOMPARE(writesServed(board()), 3);
    }

    // A regular file or /dev/null opens like a port: it is refused at once,
    // named, and not a byte is written to it.
    void pathThatIsNoSerialDeviceIsRefused_data()
    {
        QTest::addColumn<bool>("regularFile");
        QTest::newRow("regular file") << true;
        QTest::newRow("/dev/null") << false;
    }
    void pathThatIsNoSerialDeviceIsRefused()
    {
        QFETCH(bool, regularFile);
        QTemporaryDir dir;
        const QString path = regularFile ? dir.filePath("not-a-port") : "/dev/null";
        if (regularFile)
            QVERIFY(writeFile(path, "kept\n"));
        qputenv("QX57RV_COM4", path.toLocal8Bit());
        const CliRun o = runCli({"read"});
        QCOMPARE(o.code, int(CliOptions::PortError));
        QVERIFY2(o.err.contains(path + ": not a serial device"), qPrintable(o.err));
        if (regularFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("kept\n"));
        }
    }

    // A station acts on a board as soon as it is found: --stop-at-first ends
    // the scan there, with the board printed and the settings left untried.
    void scanStopsAtTheFirstBoard()
    {
        BoardProcess atTwo;
        QVERIFY(atTwo.start({"--slave", "2"}));
        qputenv("QX57RV_COM4", atTwo.linkPath().toLocal8Bit());
        const CliRun o = runCli({"scan", "--first", "1", "--last", "60", "--bauds", "19200",
                                 "--parities", "even", "--stop-at-first"},
                                scanTimeout);
        QCOMPARE(o.code, 0);
        QCOMPARE(
            o.out.split('\n', Qt::SkipEmptyParts),
            QStringList({"slave,baud,parity,serial,code", "2,19200,Even,231004017,123456789"}));
        QVERIFY2(o.err.contains("scan: 2 of 60 settings tried, 1 board(s) found"),
                 qPrintable(o.err));
    }

    // The adapter pulled during a scan: the port error, not "no board".
    void scanEndsWithAPortErrorWhenThePortGoes()
    {
        QTimer::singleShot(600, [this] { board().stop(); });
        const CliRun o = runCli(
            {"scan", "--first", "2", "--last", "60", "--bauds", "19200", "--parities", "even"},
            scanTimeout);
        QCOMPARE(o.code, int(CliOptions::PortError));
        QVERIFY2(o.err.contains("cannot be opened"), qPrintable(o.err));
        QVERIFY(!o.err.contains("No board answered"));
    }

    // On one stream, as a terminal shows both: the time the scan takes
    // first, the board found at the second address before the last progress
    // line, which names the setting, the address, the boards found and the
    // time left.
    void scanReportsTheBoardBeforeItEnds()
    {
        BoardProcess atTwo;
        QVERIFY(atTwo.start({"--slave", "2"}));
        qputenv("QX57RV_COM4", atTwo.linkPath().toLocal8Bit());
        const CliOptions options({"qx57rv-cli", "scan", "--port", "COM4", "--timeout", scanTimeout,
                                  "--first", "1", "--last", "4", "--bauds", "19200", "--parities",
                                  "even"});
        QString all;
        QTextStream stream(&all);
        CliRunner runner(options, TestPassword::digest(), stream, stream);
        QCOMPARE(runner.run(), 0);
        const QStringList lines = all.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(QRegularExpression("^scan: 4 settings to try, about \\d+ s$")
                     .match(lines.value(0))
                     .hasMatch(),
                 qPrintable(all));
        const int board = lines.indexOf("2,19200,Even,231004017,123456789");
        const int last =
            lines.indexOf("scan: 4/4, address 4 at 19200-E, 1 board(s) found, about 0 s left");
        const int end = lines.indexOf("scan: 4 of 4 settings tried, 1 board(s) found");
        QVERIFY2(board > 0 && board < last && last < end, qPrintable(all));
    }

    void scanFindsTheBoardAtItsAddress()
    {
        BoardProcess atFour;
        QVERIFY(atFour.start({"--verbose", "--slave", "4"}));
        qputenv("QX57RV_COM4", atFour.linkPath().toLocal8Bit());
        CliRun o = runCli(
            {"scan", "--first", "1", "--last", "5", "--bauds", "19200", "--parities", "even"},
            scanTimeout);
        QCOMPARE(o.code, 0);
        QCOMPARE(
            o.out.split('\n', Qt::SkipEmptyParts),
            QStringList({"slave,baud,parity,serial,code", "4,19200,Even,231004017,123456789"}));
        o = runCli(
            {"scan", "--first", "1", "--last", "2", "--bauds", "19200", "--parities", "even"},
            scanTimeout);
        QCOMPARE(o.code, 1);
        QCOMPARE(writesServed(atFour), 0);
    }

    // The board sits at the first address tried: the request made right
    // after the port opens must be answered within that step's time, with
    // no earlier step to have warmed the engine up.
    void scanFindsTheBoardAtTheFirstAddressTried_data()
    {
        QTest::addColumn<QString>("last");
        QTest::newRow("one address") << "1";
        QTest::newRow("three addresses") << "3";
    }

    void scanFindsTheBoardAtTheFirstAddressTried()
    {
        QFETCH(QString, last);
        const CliRun o = runCli(
            {"scan", "--first", "1", "--last", last, "--bauds", "19200", "--parities", "even"},
            scanTimeout);
        QVERIFY2(!o.err.contains("No board answered"), qPrintable(o.err));
        QCOMPARE(o.code, 0);
        QCOMPARE(
            o.out.split('\n', Qt::SkipEmptyParts),
            QStringList({"slave,baud,parity,serial,code", "1,19200,Even,231004017,123456789"}));
    }

    void registerTakesTheNextSerialNumber()
    {
        QTemporaryDir dir;
        const QString counter = dir.filePath("serial.txt");
        QVERIFY(writeFile(counter, "240001002\n"));
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        const CliRun o =
            runCli({"register", "--next", counter, "--firmware", "230512004", "--code", "77"});
        QCOMPARE(o.code, 0);
        QVERIFY(o.out.contains("registered: serial 240001002, firmware 230512004, code 77"));
        QFile file(counter);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("240001003"));
        // Unlock, data, close: the guarded sequence.
        QCOMPARE(writesServed(board()), 3);
    }

    // A counter in a folder that takes no new files (no room for a
    // temporary file beside it): updated in place, each board gets its own
    // number.
    void counterInAFolderThatTakesNoNewFiles()
    {
        QTemporaryDir dir;
        const QString counter = dir.filePath("serial.txt");
        QVERIFY(writeFile(counter, "240001002\n"));
        struct Immutable
        {
            QString path;
            bool set = QProcess::execute("chattr", {"+i", path}) == 0;
            ~Immutable()
            {
                if (set)
                    QProcess::execute("chattr", {"-i", path});
            }
        } folder{dir.path()};
        if (!folder.set || writeFile(dir.filePath("probe"), "x"))
            QSKIP("this file system or account cannot make a folder that takes no new files");
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        const QStringList line{"register", "--next", counter, "--firmware", "1", "--code", "2"};
        CliRun o = runCli(line);
        QCOMPARE(o.code, 0);
        QVERIFY2(o.out.contains("registered: serial 240001002,"), qPrintable(o.err));
        o = runCli(line);
        QCOMPARE(o.code, 0);
        QVERIFY2(o.out.contains("registered: serial 240001003,"), qPrintable(o.err));
    }

    // Save, restore and two registrations from the records, in the
    // station's own file: each with the board as it was and what was sent.
    void writesAreRecordedInTheStationsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("board.json");
        const QString edited = dir.filePath("edited.json");
        QVERIFY(writeFile(edited, editedFile(savedBoard(path), "sensitivity 7", 321)));
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        QCOMPARE(runCli({"restore", edited}).code, 0);
        const QStringList line{
            "register", "--next-from-records", "--firmware", "230512004", "--code", "77"};
        const QString today = QDate::currentDate().toString("yyMMdd");
        CliRun o = runCli(line);
        QCOMPARE(o.code, 0);
        QVERIFY2(o.out.contains("registered: serial " + today + "001,"), qPrintable(o.out));
        o = runCli(line);
        QVERIFY2(o.out.contains("registered: serial " + today + "002,"), qPrintable(o.out));
        QCOMPARE(writesServed(board()), 1 + 3 + 3);

        QVERIFY(QFile::exists(dataHome->filePath("qx57rv/records.sqlite")));
        o = runCli({"records"});
        QCOMPARE(o.code, 0);
        const QStringList lines = o.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines.at(1).contains(",231004017,save,,,,saved,"), qPrintable(lines.at(1)));
        QVERIFY2(
            lines.at(2).contains(",231004017,restore,,,sensitivity 7=321;,written and verified,"),
            qPrintable(lines.at(2)));
        QVERIFY2(lines.at(3).contains(",231004017,registration," + today +
                                      "001,used,serial number=" + today + "001;"),
                 qPrintable(lines.at(3)));
        // The second board as read before its write: the first number.
        QVERIFY2(lines.at(4).contains("," + today + "001,registration," + today + "002,used,"),
                 qPrintable(lines.at(4)));
        o = runCli({"records", "--serial", today + "002"});
        QCOMPARE(o.out.split('\n', Qt::SkipEmptyParts).size(), 2);
    }

    // What the board made of a registration is what its record says.
    void registrationOutcomeIsRecorded_data()
    {
        QTest::addColumn<QStringList>("boardFaults");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("outcome");
        // Writes the board served: the sequence's three, each once; 0 where
        // the refusal may cut the sequence short.
        QTest::addColumn<int>("writes");
        QTest::newRow("taken") << QStringList{} << 0 << ",written and verified," << 3;
        QTest::newRow("access code refused")
            << QStringList{"--exception", "1:4@924"} << 1
            << ",refused,\"not written: serial number, firmware version, configuration code; "
               "stopped: serial number, firmware version, configuration code: the board "
               "answered: "
            << 0;
        // Reads of 909: the board read, the identity check, then the data
        // write; the three tries of the read-back's first read go
        // unanswered, the next read gets through.
        QTest::newRow("read back on the second read")
            << QStringList{"--drop", "1@909#4-6"} << 0 << ",written and verified," << 3;
        QTest::newRow("never read back")
            << QStringList{"--drop", "1@909#4-"} << 1
            << ",written,\"not verified: serial number, firmware version, configuration code; "
               "not read back completely\""
            << 3;
    }
    void registrationOutcomeIsRecorded()
    {
        QFETCH(QStringList, boardFaults);
        QFETCH(int, code);
        QFETCH(QString, outcome);
        QFETCH(int, writes);
        BoardProcess faulty;
        QVERIFY(faulty.start(QStringList{"--verbose"} + boardFaults));
        qputenv("QX57RV_COM4", faulty.linkPath().toLocal8Bit());
        qputenv("QX57RV_PASSWORD", TestPassword::text().toUtf8());
        CliRun o = runCli({"register", "--serial", "240001002", "--firmware", "1", "--code", "2"});
        QCOMPARE(o.code, code);
        o = runCli({"records", "--serial", "240001002"});
        const QStringList lines = o.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(",231004017,registration,,,serial number=240001002;"),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).contains(outcome), qPrintable(lines.at(1)));
        // Only reads are tried again.
        if (writes > 0)
            QCOMPARE(writesServed(faulty), writes);
        else
            QVERIFY(writesServed(faulty) >= 1 && writesServed(faulty) <= 3);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"flash"};
        QTest::newRow("save without file") << QStringList{"save"};
        QTest::newRow("bad slave") << QStringList{"read", "--slave", "248"};
        QTest::newRow("bad baud") << QStringList{"read", "--baud", "4800"};
        QTest::newRow("register without code")
            << QStringList{"register", "--serial", "1", "--firmware", "2"};
        QTest::newRow("register with two sources") << QStringList{
            "register", "--serial", "1", "--next-from-records", "--firmware", "2", "--code", "3"};
        QTest::newRow("records since no date") << QStringList{"records", "--since", "friday"};
        QTest::newRow("gap not a number") << QStringList{"read", "--gap", "soon"};
        QTest::newRow("gap over ten seconds") << QStringList{"read", "--gap", "10001"};
        QTest::newRow("register with ten digits")
            << QStringList{"register", "--serial", "1234567890", "--firmware", "2", "--code", "3"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(runCli(arguments).code, 2);
        QCOMPARE(writesServed(board()), 0);
    }

#ifdef QX57RV_CLI_EXE
    void programExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("output");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Exit codes: 0 ok";
        QTest::newRow("usage") << QStringList{"frobnicate"} << 2 << "Unknown command";
        QTest::newRow("port") << QStringList{"read", "--port", "/nonexistent/ttyQX"} << 3
                              << "/nonexistent/ttyQX";
    }
    void programExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, output);
        QProcess cli;
        cli.start(QStringLiteral(QX57RV_CLI_EXE), arguments);
        QVERIFY(cli.waitForFinished(Waits::EventMs));
        QCOMPARE(cli.exitCode(), code);
        const QString text =
            QString::fromLocal8Bit(cli.readAllStandardOutput() + cli.readAllStandardError());
        QVERIFY2(text.contains(output), qPrintable(text));
    }

    void signalEndsTheCommandCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    // Ctrl-C in the middle of `read --every`: the program ends with 130 and
    // releases the port, so that the next command on the same link runs.
    void signalEndsTheCommandCleanly()
    {
        QFETCH(int, signal);
        QProcess cli;
        cli.start(QStringLiteral(QX57RV_CLI_EXE),
                  {"read", "--port", "COM4", "--every", "600", "--timeout", "150"});
        QVERIFY(cli.waitForStarted(Waits::EventMs));
        QByteArray rows;
        QTRY_VERIFY_WITH_TIMEOUT((rows += cli.readAllStandardOutput()).count('\n') > 1 ||
                                     cli.state() != QProcess::Running,
                                 Waits::EventMs);
        QCOMPARE(cli.state(), QProcess::Running);
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(Waits::EventMs));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 130);
        QVERIFY(cli.readAllStandardError().contains("Interrupted."));

        QProcess next;
        next.start(QStringLiteral(QX57RV_CLI_EXE),
                   {"read", "--port", "COM4", "--timeout", replyTimeout});
        QVERIFY(next.waitForFinished(Waits::EventMs));
        QCOMPARE(next.exitCode(), 0);
    }

    // The board found is on standard output while the scan goes on, and
    // progress is on standard error.
    void scanPrintsEachBoardAtOnce()
    {
        BoardProcess atTwo;
        QVERIFY(atTwo.start({"--slave", "2"}));
        qputenv("QX57RV_COM4", atTwo.linkPath().toLocal8Bit());
        QProcess cli;
        cli.start(QStringLiteral(QX57RV_CLI_EXE),
                  {"scan", "--port", "COM4", "--first", "1", "--last", "200", "--bauds", "19200",
                   "--parities", "even", "--timeout", scanTimeout});
        QVERIFY(cli.waitForStarted(Waits::EventMs));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).contains("2,19200,Even") ||
                                     cli.state() != QProcess::Running,
                                 Waits::EventMs);
        QVERIFY2(out.contains("2,19200,Even,231004017"), out.constData());
        QCOMPARE(cli.state(), QProcess::Running);
        ::kill(pid_t(cli.processId()), SIGTERM);
        QVERIFY(cli.waitForFinished(Waits::EventMs));
        QVERIFY(cli.readAllStandardError().contains("board(s) found"));
    }

    // Interrupted while it reads a board that answers slowly: the save's
    // record is completed as interrupted, not left started.
    void interruptedOperationIsRecordedSo()
    {
        BoardProcess slow;
        QVERIFY(slow.start({"--verbose", "--late", "1:100"}));
        qputenv("QX57RV_COM4", slow.linkPath().toLocal8Bit());
        QTemporaryDir dir;
        QProcess cli;
        cli.start(QStringLiteral(QX57RV_CLI_EXE), {"save", dir.filePath("board.json"), "--port",
                                                   "COM4", "--timeout", replyTimeout});
        QVERIFY(cli.waitForStarted(Waits::EventMs));
        QTRY_VERIFY_WITH_TIMEOUT(slow.standardError().contains("addr"), Waits::EventMs);
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(Waits::EventMs));
        QCOMPARE(cli.exitCode(), 130);
        const CliRun records = runCli({"records"});
        QCOMPARE(records.code, 0);
        QVERIFY2(records.out.contains(",save,") && records.out.contains("interrupted"),
                 qPrintable(records.out));
    }
#endif

private:
    BoardProcess &board()
    {
        return *boardProcess;
    }
    std::unique_ptr<BoardProcess> boardProcess;
    std::unique_ptr<QTemporaryDir> dataHome;
};

QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
