/*
 * Runs a CsvRecorder against real files and compares what it left on disk, line by line, with the
 * rows a data table expects. Time is mostly driven: the recorder asks a clock function that reads
 * a local variable, and the test moves that variable before each step, so stamps, stale values and
 * file changes come out the same on every run. The steps call the recorder directly, either with a
 * pass of values, a gap status or the end of an interval. Its signals and row count are checked
 * along with the files.
 */
#include "device/measurementchannels.h"
#include "ui/csvrecorder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One value per channel, rising in eighths from the base. Eighths are exact in binary, and the
// first value is the base itself, so a row read back tells which pass it came from.
QVector<double> pass(double base)
{
    QVector<double> values;
    for (int i = 0; i < MeasurementChannels::Count; ++i)
        values.append(base + i / 8.0);
    return values;
}

// Opens the file anew for each call, so it sees only what has reached the file and can be used
// while the recorder still has it open. Dropping empty parts removes the piece after the last
// newline. A file that cannot be opened gives an empty list.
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
    // Qt Test calls init() before and cleanup() after every test function, and for each data row
    // anew, so the locale set here never outlives one run.
    void init();
    void cleanup();

    void headerNamesEveryValueWithItsUnit();
    void rowsAreWritten_data();
    void rowsAreWritten();
    void everyRowIsOnDiskAtOnce();
    void aFileThatCannotBeWrittenStopsTheRecording_data();
    void aFileThatCannotBeWrittenStopsTheRecording();
    void intervalRowsCarryTheLastValues_data();
    void intervalRowsCarryTheLastValues();
    void proposedAndRolledNames_data();
    void proposedAndRolledNames();
    void rollsOverToANewFile_data();
    void rollsOverToANewFile();

private:
    // Shared by the tests and removed with the object. Files in it outlive a data row, so tests
    // that need an empty folder make their own.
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
    // The time in front and the status at the end make up the two extra columns. The channels lie
    // between them from index 1: twelve currents, twelve powers, three voltages and the frequency
    // at 28.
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

    // A gap row keeps the column count: one comma per channel, then the one before the status,
    // with nothing between them.
    const QString empties = QString(",").repeated(MeasurementChannels::Count);
    const QString t0 = "2026-12-16T10:20:30.045+01:00";
    const QString t1 = "2026-12-16T10:20:31.045+01:00";
    const QString t2 = "2026-12-16T10:20:32.045+01:00";
    // Six significant digits, as the command line prints them too.
    const QString values = "1234.5,1234.63,1234.75,1234.88,1235,1235.13,1235.25,1235.38,"
                           "1235.5,1235.63,1235.75,1235.88,1236,1236.13,1236.25,1236.38,"
                           "1236.5,1236.63,1236.75,1236.88,1237,1237.13,1237.25,1237.38,"
                           "1237.5,1237.63,1237.75,1237.88";
    // The second value is 1234.5 + 1/8 = 1234.625, an exact tie at six digits, and is expected as
    // 1234.63. Trailing zeros are dropped, so the fifth value is plain 1235.
    QTest::newRow("values in the C locale")
        << QStringList{"1234.5"} << QStringList{t0 + "," + values + ",ok"};
    // Below 0.0001 the six-digit format changes to an exponent, hence -1.2e-05. The next value is
    // 0.125 - 0.000012 = 0.124988.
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
    // The second "offline" falls at t1 and leaves no row. "disconnected" at t2 is a different
    // status and is written.
    QTest::newRow("a repeated mark is written once")
        << QStringList{"offline", "offline", "disconnected"}
        << QStringList{t0 + empties + ",offline", t2 + empties + ",disconnected"};
}

void TestCsvRecorder::rowsAreWritten()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    // Every row uses the same name, so starting must replace the earlier file; rows left over from
    // it would break the exact comparison below.
    const QString path = dir.filePath("rows.csv");
    CsvRecorder recorder;
    // A fixed offset from UTC makes the "+01:00" in the stamps independent of the time zone of the
    // machine.
    QDateTime now(QDate(2026, 12, 16), QTime(10, 20, 30, 45), Qt::OffsetFromUTC, 3600);
    // The lambda holds a reference, so adding a second to the variable moves the recorder's time
    // as well.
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
        // Time moves on even after a step that writes nothing, which is why the third step is
        // stamped t2.
        now = now.addSecs(1);
    }
    recorder.stop();
    const QStringList lines = linesOf(path);
    QCOMPARE(lines.value(0), CsvRecorder::header());
    QCOMPARE(lines.mid(1), rows);
    QCOMPARE(recorder.rows(), qint64(rows.size()));
    // One signal for each row written, none for a repeated mark. The argument of the last one is
    // the running total.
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
    // The header is the one line here, so start() must already have written it out.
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
    // "reason" is a part of the system's own error text. "opens" tells whether the failure comes
    // at opening the file or only at the first write.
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
    // Starting writes the header, so even a file that opens without complaint but takes no data is
    // found out here, before any values arrive.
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

// Steps at a driven clock: "v MS BASE" a pass read at MS, "t MS" the
// interval elapsing at MS, "g MS STATUS" a gap. The rows written: status and
// the base of the values they carry.
void TestCsvRecorder::intervalRowsCarryTheLastValues_data()
{
    // The interval is in seconds, the step times in milliseconds from the start. Zero means a row
    // for every pass.
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    // At 1000 the values are 1000 ms old, no more than the interval, so "ok"; at 2000 they are too
    // old and marked "stale". The pass at 2300 is 700 ms old at 3000 and 1700 ms old at 4000.
    QTest::newRow("passes slower than the interval")
        << 1 << QStringList{"v 0 1", "t 1000", "t 2000", "v 2300 2", "t 3000", "t 4000"}
        << QStringList{"ok 1", "stale 1", "ok 2", "stale 2"};
    // At 2000 the age equals the interval and still counts as fresh. The pass at 2001 is 1999 ms
    // old at 4000 and 3999 ms old at 6000.
    QTest::newRow("values exactly one interval old are still fresh")
        << 2 << QStringList{"v 0 1", "t 2000", "v 2001 3", "t 4000", "t 6000"}
        << QStringList{"ok 1", "ok 3", "stale 3"};
    QTest::newRow("several passes in an interval: the last")
        << 5 << QStringList{"v 0 1", "v 2000 2", "v 4000 3", "t 5000"} << QStringList{"ok 3"};
    QTest::newRow("nothing read yet: no row")
        << 1 << QStringList{"t 1000", "t 2000", "v 2500 4", "t 3000"} << QStringList{"ok 4"};
    // The gap row is written at once, not at the next interval. It also drops the old values, so
    // the interval ending at 2000 has nothing to write until the pass at 2200.
    QTest::newRow("a gap ends the old values")
        << 1 << QStringList{"v 0 1", "t 1000", "g 1500 offline", "t 2000", "v 2200 5", "t 3000"}
        << QStringList{"ok 1", "offline -", "ok 5"};
    QTest::newRow("every pass ignores the interval")
        << 0 << QStringList{"v 0 1", "t 1000", "v 2300 2", "t 3000"} << QStringList{"ok 1", "ok 2"};
}

void TestCsvRecorder::intervalRowsCarryTheLastValues()
{
    QFETCH(int, interval);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    const QString path = dir.filePath("interval.csv");
    const QDateTime start(QDate(2026, 12, 16), QTime(10, 0), Qt::OffsetFromUTC, 3600);
    QDateTime now = start;
    CsvRecorder recorder;
    recorder.setClock([&now] { return now; });
    recorder.setInterval(interval);
    QVERIFY(recorder.start(path));
    for (const QString &step : qAsConst(steps)) {
        const QStringList parts = step.split(' ');
        // The clock is set before the step is carried out, because the recorder takes the age of
        // the values from it. No event loop runs here, so a timer could not add rows between the
        // steps.
        now = start.addMSecs(parts.at(1).toLongLong());
        if (parts.at(0) == "v")
            recorder.addValues(pass(parts.at(2).toDouble()));
        else if (parts.at(0) == "t")
            recorder.intervalElapsed();
        else
            recorder.markGap(parts.at(2));
    }
    recorder.stop();
    QStringList written;
    for (const QString &line : linesOf(path).mid(1)) {
        const QStringList columns = line.split(',');
        // The first channel equals the base of its pass, so it identifies the values carried. It
        // is empty in a gap row, which becomes "-".
        const QString first = columns.at(1).isEmpty() ? "-" : columns.at(1);
        written << columns.last() + " " + first;
    }
    QCOMPARE(written, rows);
}

void TestCsvRecorder::proposedAndRolledNames_data()
{
    // "proposed" depends only on the serial and the time, "rolled" only on the old path and the
    // time.
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("rolled");
    QTest::newRow("serial known") << "261216001"
                                  << "/data/261216001-20261216-070809.csv"
                                  << "261216001-20261216-070809.csv"
                                  << "/data/261216001-20261216-070809.csv";
    // An empty serial is replaced by "board". The old stamp in the path gives way to the new one,
    // so names do not grow with every file.
    QTest::newRow("serial unknown") << QString() << "/data/board-20250101-000000.csv"
                                    << "board-20261216-070809.csv"
                                    << "/data/board-20261216-070809.csv";
    // With no stamp to replace, the new one is added between the name and its suffix. A path
    // without a suffix gets the stamp at its end and no ".csv".
    QTest::newRow("a name of the user's own") << "7"
                                              << "/data/line 3.csv"
                                              << "7-20261216-070809.csv"
                                              << "/data/line 3-20261216-070809.csv";
    QTest::newRow("no suffix") << "7"
                               << "/data/rec1"
                               << "7-20261216-070809.csv"
                               << "/data/rec1-20261216-070809";
}

void TestCsvRecorder::proposedAndRolledNames()
{
    QFETCH(QString, serial);
    QFETCH(QString, path);
    QFETCH(QString, proposed);
    QFETCH(QString, rolled);
    const QDateTime time(QDate(2026, 12, 16), QTime(7, 8, 9));
    QCOMPARE(CsvRecorder::proposedName(serial, time), proposed);
    QCOMPARE(CsvRecorder::rolledName(path, time), rolled);
}

// Rows at the driven times; the files the recording ends with, each with
// its rows.
void TestCsvRecorder::rollsOverToANewFile_data()
{
    QTest::addColumn<int>("rollover");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("rowsPerFile");
    // These times carry no offset, so they are read as local time. The middle two rows are one
    // second apart but on either side of the hour.
    const QStringList acrossHour{"2026-12-16T10:59:58", "2026-12-16T10:59:59",
                                 "2026-12-16T11:00:00", "2026-12-16T11:30:00"};
    const QStringList acrossMidnight{"2026-12-16T23:59:59", "2026-12-17T00:00:01",
                                     "2026-12-17T10:00:00"};
    QTest::newRow("never") << int(CsvRecorder::NoRollover) << acrossMidnight
                           << QStringList{"rec-20261216-235959.csv"} << QList<int>{3};
    QTest::newRow("hourly across the hour")
        << int(CsvRecorder::Hourly) << acrossHour
        << QStringList{"rec-20261216-105958.csv", "rec-20261216-110000.csv"} << QList<int>{2, 2};
    QTest::newRow("daily within the day")
        << int(CsvRecorder::Daily) << acrossHour << QStringList{"rec-20261216-105958.csv"}
        << QList<int>{4};
    // The new file is named after the row that opens it, 00:00:01, not after midnight itself. The
    // change is made when a row arrives past the border.
    QTest::newRow("daily across midnight")
        << int(CsvRecorder::Daily) << acrossMidnight
        << QStringList{"rec-20261216-235959.csv", "rec-20261217-000001.csv"} << QList<int>{1, 2};
    QTest::newRow("hourly across midnight")
        << int(CsvRecorder::Hourly) << acrossMidnight
        << QStringList{"rec-20261216-235959.csv", "rec-20261217-000001.csv",
                       "rec-20261217-100000.csv"}
        << QList<int>{1, 1, 1};
}

void TestCsvRecorder::rollsOverToANewFile()
{
    QFETCH(int, rollover);
    QFETCH(QStringList, times);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, rowsPerFile);
    // The listing below must hold this recording's files and nothing else, so the shared folder
    // will not do.
    QTemporaryDir folder;
    QDateTime now = QDateTime::fromString(times.first(), Qt::ISODate);
    CsvRecorder recorder;
    recorder.setClock([&now] { return now; });
    recorder.setRollover(CsvRecorder::Rollover(rollover));
    QSignalSpy changed(&recorder, &CsvRecorder::fileChanged);
    QSignalSpy recording(&recorder, &CsvRecorder::recordingChanged);
    QVERIFY(recorder.start(folder.filePath(CsvRecorder::proposedName("rec", now))));
    for (const QString &time : qAsConst(times)) {
        now = QDateTime::fromString(time, Qt::ISODate);
        recorder.addValues(pass(1));
    }
    // The count runs on over all files of the recording and does not start again with each new
    // one.
    QCOMPARE(recorder.rows(), qint64(times.size()));
    QCOMPARE(recorder.fileName(), folder.filePath(files.last()));
    recorder.stop();
    // The stamps run from year to second with fixed widths, so order by name is also order by
    // time.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), files);
    for (int i = 0; i < files.size(); ++i) {
        const QStringList lines = linesOf(folder.filePath(files.at(i)));
        QCOMPARE(lines.value(0), CsvRecorder::header());
        // Every file has a header of its own, which is taken off the count.
        QCOMPARE(lines.size() - 1, rowsPerFile.at(i));
    }
    // The spy was there before start(), so the first file is shown not to count as a change.
    QCOMPARE(changed.size(), files.size() - 1);
    // Going on in the next file is no stop and start.
    QCOMPARE(recording.size(), 2);
}

// No widgets are involved, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestCsvRecorder)
#include "tst_csvrecorder.moc"
