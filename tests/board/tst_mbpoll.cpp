// mbpoll, a Modbus master that knows nothing of this project, reads and
// writes the virtual board: the board speaks standard Modbus RTU.
#include "support/boardprocess.h"
#include "support/waits.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

// A run that times out or cannot start leaves the defaults: exit code -1 and no output. A test
// that wants success then fails on the code, and one that wants a refusal fails on the missing
// text.
struct MbpollResult
{
    int exitCode = -1;
    QByteArray output;
    // A float takes two registers but appears once, under the lower one, so the third of a row of
    // floats is at key 4. The value stays as text for the caller to compare or convert.
    QMap<int, QString> values; // reference -> printed value
};

} // namespace

class TestMbpoll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsCurrentsAsFloats();
    void writesAndReadsBackSensitivities_data();
    void writesAndReadsBackSensitivities();
    void seesIllegalDataAddress();

private:
    MbpollResult mbpoll(const QStringList &arguments);

    // One board serves the whole class, so what one test writes is still there for the next.
    BoardProcess board;
};

// 0-based references, one poll, no parity: a pseudo-terminal has no framing.
// The reply time-out is mbpoll's longest, 10 s.
MbpollResult TestMbpoll::mbpoll(const QStringList &arguments)
{
    QProcess process;
    // Error messages go to the same output as the values, so a test can look for either in one
    // place.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("mbpoll", QStringList{"-m", "rtu", "-a", "1", "-b", "19200", "-P", "none", "-0",
                                        "-1", "-o", "10"} +
                                arguments);
    MbpollResult result;
    // This is also false when the program could not be started. After the kill, the second wait
    // lets the process end before its QProcess is destroyed.
    if (!process.waitForFinished(Waits::EventMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = process.readAll();
    // The multiline option lets ^ and $ match at each line, so banner and statistics lines are
    // passed over. A line such as "[939]: 150" gives key 939 and value "150".
    const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\S+)\\s*$"),
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromLocal8Bit(result.output));
    while (it.hasNext()) {
        const auto match = it.next();
        result.values.insert(match.captured(1).toInt(), match.captured(2));
    }
    return result;
}

void TestMbpoll::initTestCase()
{
    if (QStandardPaths::findExecutable("mbpoll").isEmpty()) {
        QSKIP("mbpoll is not installed (Debian package mbpoll)");
    }
    QVERIFY2(board.start({"--seed", "1"}), board.standardError().constData());
}

void TestMbpoll::cleanupTestCase()
{
    QCOMPARE(board.stop(SIGTERM), 0);
}

// Big-endian word order (-B) is the board's: high word first. Read the other
// way round the currents would come out as tiny or huge numbers.
void TestMbpoll::readsCurrentsAsFloats()
{
    const MbpollResult result =
        mbpoll({"-t", "4:float", "-B", "-r", "0", "-c", "12", board.linkPath()});
    // The count of 12 is in floats, not registers: the request covers registers 0 to 23.
    QVERIFY2(result.exitCode == 0, result.output.constData());
    QCOMPARE(result.values.size(), 12);
    for (int sensor = 0; sensor < 12; ++sensor) {
        bool ok = false;
        // Sensor index 3 is looked up at reference 6. A missing reference gives an empty string,
        // which clears ok.
        const double amps = result.values.value(2 * sensor).toDouble(&ok);
        QVERIFY2(ok && amps > 0.5 && amps < 50.0,
                 qPrintable(QString("sensor %1 reads %2").arg(sensor + 1).arg(amps)));
    }
}

// One value goes out as function 6, several as function 16.
void TestMbpoll::writesAndReadsBackSensitivities_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("single register") << QStringList{"150"} << QStringList{"150"};
    QStringList twelve;
    for (int i = 0; i < 12; ++i) {
        // Twelve different values, 90 to 101, so that a shifted or swapped register shows in the
        // comparison.
        twelve << QString::number(90 + i);
    }
    QTest::newRow("block of twelve") << twelve << twelve;
}

void TestMbpoll::writesAndReadsBackSensitivities()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, expected);
    // Values after the link path turn the call into a write; without them mbpoll reads.
    const MbpollResult write =
        mbpoll(QStringList{"-t", "4", "-r", "939", board.linkPath()} + written);
    QVERIFY2(write.exitCode == 0, write.output.constData());
    QVERIFY2(
        write.output.contains("Written " + QByteArray::number(expected.size()) + " references"),
        write.output.constData());
    // A second run of mbpoll asks the board again, so the values compared are not an echo of the
    // write.
    const MbpollResult read =
        mbpoll({"-t", "4", "-r", "939", "-c", QString::number(expected.size()), board.linkPath()});
    QVERIFY2(read.exitCode == 0, read.output.constData());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(read.values.value(939 + i), expected.at(i));
    }
}

void TestMbpoll::seesIllegalDataAddress()
{
    // The twelve currents end at register 23, so 24 is the first address past them.
    const MbpollResult result = mbpoll({"-t", "4", "-r", "24", "-c", "1", board.linkPath()});
    // A time-out gives a nonzero code too; only the message below proves that the board answered
    // with a refusal.
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.output.contains("Illegal data address"), result.output.constData());
}

QTEST_GUILESS_MAIN(TestMbpoll)
#include "tst_mbpoll.moc"
