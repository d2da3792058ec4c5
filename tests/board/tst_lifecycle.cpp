// Starting and stopping the virtual board: its link, its command line, and
// serving on a device it did not create.
#include "linemaster.h"
#include "support/boardprocess.h"
#include "support/ptypair.h"
#include "support/waits.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Each test that needs a running board starts its own process, so no registers or links carry over
// from one test to the next.
class TestLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void stopsCleanlyOnSignal_data();
    void stopsCleanlyOnSignal();
    void replacesStaleLink();
    void leavesOtherFilesAlone();
    void rejectsBadCommandLine_data();
    void rejectsBadCommandLine();
    void servesAnExistingDevice();
};

void TestLifecycle::stopsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestLifecycle::stopsCleanlyOnSignal()
{
    QFETCH(int, signal);
    BoardProcess board;
    QVERIFY(board.start());
    QVERIFY(board.standardOutput().contains("ready on " + board.linkPath().toUtf8()));
    QVERIFY(QFileInfo(board.linkPath()).isSymLink());
    {
        // The inner scope closes the master's end of the link before the board is told to stop.
        LineMaster master(board.linkPath());
        QCOMPARE(master.readOne(907), 0);
    }
    QCOMPARE(board.stop(signal), 0);
    // isSymLink() looks at the link itself, not its target, so a link left dangling by the exit
    // would still be caught here.
    QVERIFY(!QFileInfo(board.linkPath()).isSymLink());
}

// A board killed without warning leaves its link behind.
void TestLifecycle::replacesStaleLink()
{
    BoardProcess board;
    // The link has to exist before the board starts, at the very path the board will use, and it
    // points at nothing.
    QVERIFY(QFile::link("/nonexistent/pts", board.linkPath()));
    QVERIFY(board.start());
    // A target under /dev/pts/ shows that the old link was replaced, not merely tolerated.
    QVERIFY(QFileInfo(board.linkPath()).symLinkTarget().startsWith("/dev/pts/"));
    QCOMPARE(board.stop(SIGTERM), 0);
    QVERIFY(!QFileInfo(board.linkPath()).isSymLink());
}

void TestLifecycle::leavesOtherFilesAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("not-a-link");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QByteArray error;
    // Status 1 is the refusal of a path that is already taken; a bad command line exits with 2.
    QCOMPARE(BoardProcess::runToExit({"--link", path}, &error), 1);
    QVERIFY2(error.contains("not a symbolic link"), error.constData());
    // The file is opened again after the board has exited, so this reads what is on disk now.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void TestLifecycle::rejectsBadCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Neither --link nor --device is given, so the board has no line to serve; the next row gives
    // both.
    QTest::newRow("no line") << QStringList{"--slave", "2"};
    QTest::newRow("link and device") << QStringList{"--link", "a", "--device", "b"};
    // Modbus slave addresses run from 1 to 247, so 0 and 248 are the nearest values outside the
    // range.
    QTest::newRow("slave 0") << QStringList{"--link", "a", "--slave", "0"};
    QTest::newRow("slave 248") << QStringList{"--link", "a", "--slave", "248"};
    QTest::newRow("parity X") << QStringList{"--link", "a", "--parity", "X"};
    QTest::newRow("probability above 1") << QStringList{"--link", "a", "--drop", "1.5"};
    QTest::newRow("late without delay") << QStringList{"--link", "a", "--late", "1"};
    QTest::newRow("late range upside down") << QStringList{"--link", "a", "--late", "1:900-500"};
    QTest::newRow("split with a range") << QStringList{"--link", "a", "--split", "1:10-20"};
    QTest::newRow("drop with a value") << QStringList{"--link", "a", "--drop", "1:5"};
    QTest::newRow("exception code 12") << QStringList{"--link", "a", "--exception", "1:12"};
    QTest::newRow("bad target") << QStringList{"--link", "a", "--split", "1@x"};
    QTest::newRow("missing value") << QStringList{"--link"};
    QTest::newRow("unknown option") << QStringList{"--link", "a", "--fast"};
}

// Refused before anything is opened: no link appears.
void TestLifecycle::rejectsBadCommandLine()
{
    QFETCH(QStringList, arguments);
    QByteArray error;
    QCOMPARE(BoardProcess::runToExit(arguments, &error), 2);
    QVERIFY2(error.contains("usage:"), error.constData());
    // Most rows name the link "a", a relative path, so it is looked up in the test's own working
    // directory.
    QVERIFY(!QFileInfo("a").isSymLink());
}

// A raw request, 01 03 00 00 00 01 with its CRC, on a line the board opened
// as a device: the reply is a function-3 reply of two data bytes.
void TestLifecycle::servesAnExistingDevice()
{
    PtyPair line;
    QVERIFY(line.isOpen());
    QProcess board;
    board.start(QStringLiteral(QX57RV_BOARD_EXE),
                {"--device", QString::fromLocal8Bit(line.slaveName()), "--parity", "N"});
    // The request must wait for the ready line, which the board prints to standard output.
    QVERIFY(board.waitForReadyRead(Waits::EventMs));
    QVERIFY(board.readAllStandardOutput().contains("ready on " + line.slaveName()));
    // The CRC goes out low byte first, here 84 0a. The request asks slave 1 for one register at
    // address 0.
    QVERIFY(line.write(QByteArray::fromHex("010300000001840a")));
    // Seven bytes are slave, function, byte count, two of data and two of CRC. The reply is
    // collected before the signal, while the board still runs.
    const QByteArray reply = line.read(7, Waits::EventMs);
    ::kill(static_cast<pid_t>(board.processId()), SIGTERM);
    // exitCode() means something only once the process has finished.
    QVERIFY(board.waitForFinished(Waits::EventMs));
    QCOMPARE(board.exitCode(), 0);
    // Only the header is compared: slave 1, function 3, two data bytes. The register's value is
    // left open.
    QCOMPARE(reply.left(3), QByteArray::fromHex("010302"));
    QCOMPARE(reply.size(), 7);
}

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
