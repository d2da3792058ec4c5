// Each fault switch of the virtual board, seen by an independent master
// (libmodbus): the fault it names is what the master gets, and the board
// logs it.
#include "linemaster.h"
#include "support/boardprocess.h"
#include "support/waits.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Any failure at all: noise ahead of a frame may surface as a bad CRC, a
// wrong address or a time-out, depending on the bytes.
constexpr int anyError = -1;

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultAtProbabilityOne_data();
    void faultAtProbabilityOne();
    void exceptionFaultLeavesTheBoardUntouched();
    void lateRangeIsDrawnForEachReply();
    void probabilityStrikesSomeReplies();
    void windowStrikesOnlyItsRequests_data();
    void windowStrikesOnlyItsRequests();
    void badWindowIsRefused_data();
    void badWindowIsRefused();
};

void TestFaults::faultAtProbabilityOne_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("address"); // a read of two registers from here
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("expected");  // errno, 0 for a good reply
    QTest::addColumn<int>("atLeastMs"); // the reply cannot come sooner
    QTest::addColumn<QString>("logged");
    // A time-out is the expected outcome only where the reply never comes.
    QTest::newRow("drop") << QStringList{"--drop", "1"} << 0 << 300 << ETIMEDOUT << 0
                          << "#1 slave 1 fc 3 addr 0 count 2: ok; faults: drop; sent nothing";
    QTest::newRow("bad CRC") << QStringList{"--bad-crc", "1"} << 0 << Waits::EventMs << EMBBADCRC
                             << 0 << "bad CRC";
    QTest::newRow("wrong slave") << QStringList{"--wrong-slave", "1"} << 0 << Waits::EventMs
                                 << EMBBADSLAVE << 0 << "wrong slave";
    QTest::newRow("exception, default code") << QStringList{"--exception", "1"} << 0
                                             << Waits::EventMs << EMBXSFAIL << 0 << "exception 4";
    QTest::newRow("exception 7") << QStringList{"--exception", "1:7"} << 0 << Waits::EventMs
                                 << EMBXNACK << 0 << "exception 7";
    QTest::newRow("late") << QStringList{"--late", "1:400"} << 0 << Waits::EventMs << 0 << 400
                          << "late 400 ms";
    // Drawn per reply from the range: 300 to 399 all log as "late 3.. ms".
    QTest::newRow("late, range") << QStringList{"--late", "1:300-399"} << 0 << Waits::EventMs << 0
                                 << 300 << "late 3";
    QTest::newRow("split") << QStringList{"--split", "1:100"} << 0 << Waits::EventMs << 0 << 200
                           << "split, gaps 100 ms";
    QTest::newRow("garbage") << QStringList{"--garbage", "1"} << 0 << 1000 << anyError << 0
                             << "garbage";
    QTest::newRow("target hit") << QStringList{"--drop", "1@1"} << 0 << 300 << ETIMEDOUT << 0
                                << "drop";
    QTest::newRow("target missed")
        << QStringList{"--drop", "1@939"} << 0 << Waits::EventMs << 0 << 0 << "addr 0 count 2: ok";
    // The log numbers the request and shows the reply as it went out.
    QTest::newRow("probability 0") << QStringList{"--drop", "0"} << 0 << Waits::EventMs << 0 << 0
                                   << "#1 slave 1 fc 3 addr 0 count 2: ok; sent 010304";
}

void TestFaults::faultAtProbabilityOne()
{
    QFETCH(QStringList, switches);
    QFETCH(int, address);
    QFETCH(int, timeoutMs);
    QFETCH(int, expected);
    QFETCH(int, atLeastMs);
    QFETCH(QString, logged);
    BoardProcess board;
    QVERIFY2(board.start(QStringList{"--verbose", "--seed", "3"} + switches),
             board.standardError().constData());
    LineMaster master(board.linkPath());
    QVERIFY(master.isOpen());
    master.setTimeoutMs(timeoutMs);
    std::vector<std::uint16_t> values;
    QElapsedTimer clock;
    clock.start();
    const int error = master.read(address, 2, values);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(expected == anyError ? error != 0 : error == expected, modbus_strerror(error));
    QVERIFY2(elapsed >= atLeastMs, qPrintable(QString("reply after %1 ms").arg(elapsed)));
    QCOMPARE(board.stop(SIGTERM), 0);
    const QByteArray log = board.standardError();
    QVERIFY2(log.contains(logged.toUtf8()), log.constData());
}

// A board that answers with an exception has not carried out the request.
void TestFaults::exceptionFaultLeavesTheBoardUntouched()
{
    BoardProcess board;
    QVERIFY(board.start({"--exception", "1:6@940"}));
    LineMaster master(board.linkPath());
    QVERIFY(master.isOpen());
    QCOMPARE(master.write(939, {150, 160}), EMBXSBUSY);
    QCOMPARE(master.readOne(939), 100);
    QCOMPARE(master.write(939, 150), 0);
    QCOMPARE(master.readOne(939), 150);
    QCOMPARE(board.stop(SIGTERM), 0);
}

// Each reply draws its own delay from the range, and waits it out.
void TestFaults::lateRangeIsDrawnForEachReply()
{
    BoardProcess board;
    QVERIFY(board.start({"--verbose", "--seed", "5", "--late", "1:100-160"}));
    LineMaster master(board.linkPath());
    QVERIFY(master.isOpen());
    master.setTimeoutMs(Waits::EventMs);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(master.readOne(908), 50);
    QCOMPARE(board.stop(SIGTERM), 0);
    const QString log = QString::fromUtf8(board.standardError());
    QSet<int> delays;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("late (\\d+) ms")).globalMatch(log);
    int replies = 0;
    while (it.hasNext()) {
        const int ms = it.next().captured(1).toInt();
        QVERIFY2(ms >= 100 && ms <= 160, qPrintable(log));
        delays.insert(ms);
        ++replies;
    }
    QCOMPARE(replies, 6);
    QVERIFY2(delays.size() > 1, qPrintable(log));
}

// Half the replies lost: with a fixed seed some get through and some do not.
void TestFaults::probabilityStrikesSomeReplies()
{
    BoardProcess board;
    QVERIFY(board.start({"--drop", "0.5", "--seed", "11"}));
    LineMaster master(board.linkPath());
    QVERIFY(master.isOpen());
    master.setTimeoutMs(500);
    int answered = 0;
    int lost = 0;
    for (int i = 0; i < 16; ++i) {
        (master.readOne(907) == 0 ? answered : lost)++;
    }
    QVERIFY2(answered > 0 && lost > 0, qPrintable(QString("%1 answered").arg(answered)));
    QCOMPARE(board.stop(SIGTERM), 0);
}

// #N-M counts the requests the switch applies to: with @REG, only those
// that touch REG, so reads of other registers in between change nothing.
void TestFaults::windowStrikesOnlyItsRequests_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("answered"); // one letter per read of 909: y answered, n not
    QTest::newRow("#2") << "1@909#2"
                        << "ynyyy";
    QTest::newRow("#2-3") << "1@909#2-3"
                          << "ynnyy";
    QTest::newRow("#4-") << "1@909#4-"
                         << "yyynn";
    QTest::newRow("every request counted") << "1#3-4"
                                           << "ynnyy";
}

void TestFaults::windowStrikesOnlyItsRequests()
{
    QFETCH(QString, fault);
    QFETCH(QString, answered);
    BoardProcess board;
    QVERIFY(board.start({"--drop", fault}));
    LineMaster master(board.linkPath());
    QVERIFY(master.isOpen());
    // Long enough for a board held up on a busy machine: a reply that came
    // after the master gave up would be taken for the next one's.
    master.setTimeoutMs(1000);
    QString seen;
    for (int i = 0; i < answered.size(); ++i) {
        seen += master.readOne(909) >= 0 ? 'y' : 'n';
        // A read elsewhere, counted only by a switch without @REG.
        if (i == 0)
            QCOMPARE(master.readOne(908), 50);
    }
    QCOMPARE(seen, answered);
    QCOMPARE(board.stop(SIGTERM), 0);
}

void TestFaults::badWindowIsRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("zero") << "1@909#0";
    QTest::newRow("end before start") << "1#5-3";
    QTest::newRow("not a number") << "1#x";
    QTest::newRow("fraction") << "1#2.5";
    QTest::newRow("empty") << "1#";
}

void TestFaults::badWindowIsRefused()
{
    QFETCH(QString, fault);
    QByteArray error;
    QCOMPARE(BoardProcess::runToExit({"--link", "/tmp/qx57rv-never-made", "--drop", fault}, &error),
             2);
    QVERIFY2(error.contains("request window"), error.constData());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
