#include "device/measurementchannels.h"
#include "ui/csvrecorder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QVector<double> pass(double base)
{
    QVector<double> values;
    for (int i = 0; i < MeasurementChannels::Count; ++i)
        values.append(base + i / 8.0);
    return values;
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// The CSV recording: its header and row format, the C locale whatever the
// user's, rows that mark a board offline, every row on disk as soon as it
// is written, and a file that cannot be written.
class TestCsvRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void headerNamesEveryValueWithItsUnit();
    void rowsAreWritten_data();
    void rowsAreWritten();
    void everyRowIsOnDiskAtOnce();
    void aFileThatCannotBeWrittenStopsTheRecording_data();
    void aFileThatCannotBeWrittenStopsTheRecording();

private:
    QTemporaryDir dir;
    QLocale savedLocale;
};

void TestCsvRecorder::init()
{
    savedLocale = QLocale();
    // A decimal comma in the user's locale must not reach the file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestCsvRecorder::cleanup()
{
    QLocale::setDefault(savedLocale);
}

void TestCsvRecorder::headerNamesEveryValueWithItsUnit()
{
    const QStringList columns = CsvRecorder::header().split(',');
    QCOMPARE(columns.size(), MeasurementChannels::Count + 2);
    QCOMPARE(columns.first(), QString("Time"));
    QCOMPARE(columns.at(1), QString("I1 [A]"));
    QCOMPARE(columns.at(12), QString("I12 [A]"));
    QCOMPARE(columns.at(13), QString("P1 [kW]"));
    QCOMPARE(columns.at(24), QString("P12 [kW]"));
    QCOMPARE(columns.at(25), QString("V1 [V]"));
    QCOMPARE(columns.at(27), QString("V3 [V]"));
    QCOMPARE(columns.at(28), QString("f [Hz]"));
    QCOMPARE(columns.last(), QString("Status"));
}

// Each row: a step ("values" with a base, or a gap status), at the clock's
// time; the rows the file ends with, after the header.
void TestCsvRecorder::rowsAreWritten_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");

    const QString empties = QString(",").repeated(MeasurementChannels::Count);
    const QString t0 = "2026-12-16T10:20:30.045+01:00";
    const QString t1 = "2026-12-16T10:20:31.045+01:00";
    const QString t2 = "2026-12-16T10:20:32.045+01:00";
    // Six significant digits, as the command line prints them too.
    const QString values = "1234.5,1234.63,1234.75,1234.88,1235,1235.13,1235.25,1235.38,"
                           "1235.5,1235.63,1235.75,1235.88,1236,1236.13,1236.25,1236.38,"
                           "1236.5,1236.63,1236.75,1236.88,1237,1237.13,1237.25,1237.38,"
                           "1237.5,1237.63,1237.75,1237.88";
    QTest::newRow("values in the C locale")
        << QStringList{"1234.5"} << QStringList{t0 + "," + values + ",ok"};
    QTest::newRow("small and negative numbers")
        << QStringList{"-0.000012"}
        << QStringList{t0 + ",-1.2e-05,0.124988,0.249988,0.374988,0.499988,0.624988,0.749988,"
                            "0.874988,0.999988,1.12499,1.24999,1.37499,1.49999,1.62499,1.74999,"
                            "1.87499,1.99999,2.12499,2.24999,2.37499,2.49999,2.62499,2.74999,"
                            "2.87499,2.99999,3.12499,3.24999,3.37499,ok"};
    QTest::newRow("offline between values")
        << QStringList{"1234.5", "offline", "1234.5"}
        << QStringList{t0 + "," + values + ",ok", t1 + empties + ",offline",
                       t2 + "," + values + ",ok"};
    QTest::newRow("a repeated mark is written once")
        << QStringList{"offline", "offline", "disconnected"}
        << QStringList{t0 + empties + ",offline", t2 + empties + ",disconnected"};
}

void TestCsvRecorder::rowsAreWritten()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    const QString path = dir.filePath("rows.csv");
    CsvRecorder recorder;
    QDateTime now(QDate(2026, 12, 16), QTime(10, 20, 30, 45), Qt::OffsetFromUTC, 3600);
    recorder.setClock([&now] { return now; });
    QVERIFY(recorder.start(path));
    QSignalSpy written(&recorder, &CsvRecorder::rowsWritten);
    for (const QString &step : qAsConst(steps)) {
        bool isNumber = false;
        const double base = step.toDouble(&isNumber);
        if (isNumber)
            recorder.addValues(pass(base));
        else
            recorder.markGap(step);
        now = now.addSecs(1);
    }
    recorder.stop();
    const QStringList lines = linesOf(path);
    QCOMPARE(lines.value(0), CsvRecorder::header());
    QCOMPARE(lines.mid(1), rows);
    QCOMPARE(recorder.rows(), qint64(rows.size()));
    QCOMPARE(written.size(), rows.size());
    QCOMPARE(written.last().at(0).toLongLong(), qint64(rows.size()));
}

// Read back by another reader while the recording goes on: nothing waits in
// a buffer for a later flush.
void TestCsvRecorder::everyRowIsOnDiskAtOnce()
{
    const QString path = dir.filePath("flush.csv");
    CsvRecorder recorder;
    QVERIFY(recorder.start(path));
    QCOMPARE(linesOf(path).size(), 1);
    recorder.addValues(pass(1));
    QCOMPARE(linesOf(path).size(), 2);
    recorder.markGap("offline");
    QCOMPARE(linesOf(path).size(), 3);
    QVERIFY(recorder.isRecording());
}

void TestCsvRecorder::aFileThatCannotBeWrittenStopsTheRecording_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such directory") << "/nonexistent-dir/rec.csv" << false << "No such file";
    // /dev/full takes the open and refuses every write: a full disk.
    if (QFile::exists("/dev/full"))
        QTest::newRow("disk full") << "/dev/full" << true << "No space left";
}

void TestCsvRecorder::aFileThatCannotBeWrittenStopsTheRecording()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    CsvRecorder recorder;
    QSignalSpy failed(&recorder, &CsvRecorder::failed);
    QVERIFY(!recorder.start(path));
    QVERIFY(!recorder.isRecording());
    QVERIFY2(recorder.errorString().contains(path) && recorder.errorString().contains(reason),
             qPrintable(recorder.errorString()));
    // A file that opened and then failed says so by the signal as well.
    QCOMPARE(failed.size(), opens ? 1 : 0);
    // Values that come later are ignored, not written anywhere.
    recorder.addValues(pass(1));
    QCOMPARE(recorder.rows(), qint64(0));
}

QTEST_GUILESS_MAIN(TestCsvRecorder)
#include "tst_csvrecorder.moc"
