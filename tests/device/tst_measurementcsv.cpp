// The measurement CSV that the window records and qx57rv-cli read prints,
// against known text: a script written for one reads the other.
#include "device/measurementchannels.h"
#include "device/measurementcsv.h"

#include <QLocale>
#include <QtTest>

// Pins the CSV text character for character, so a changed column, digit or separator fails here.
// The header line, the form of a single number and whole rows built from a time, a list of values
// and a status are checked in turn. The rows lean on the other two: their values show the same six
// digits, and their commas are counted against the header. Each case runs under a German default
// locale, set before it and put back after it.
class tst_MeasurementCsv : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row as well as each plain test, so no case depends on
    // the one before it.
    void init()
    {
        savedLocale = QLocale();
        // A decimal comma in the user's locale must not reach the text.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanup() { QLocale::setDefault(savedLocale); }

    void header()
    {
        QCOMPARE(MeasurementCsv::header(),
                 QString("Time,I1 [A],I2 [A],I3 [A],I4 [A],I5 [A],I6 [A],I7 [A],I8 [A],I9 [A],"
                         "I10 [A],I11 [A],I12 [A],P1 [kW],P2 [kW],P3 [kW],P4 [kW],P5 [kW],"
                         "P6 [kW],P7 [kW],P8 [kW],P9 [kW],P10 [kW],P11 [kW],P12 [kW],V1 [V],"
                         "V2 [V],V3 [V],f [Hz],Status"));
    }

    void numbersHaveSixSignificantDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 230.0 << "230";
        QTest::newRow("rounded up") << 49.9999996 << "50";
        QTest::newRow("six digits") << 1234.5678 << "1234.57";
        // 0.1f widened to double is about 0.10000000149; six digits hide the difference.
        QTest::newRow("float noise cut") << double(0.1f) << "0.1";
        QTest::newRow("negative") << -0.0123456789 << "-0.0123457";
        QTest::newRow("tiny") << 0.0000123456 << "1.23456e-05";
        QTest::newRow("large") << 12345678.0 << "1.23457e+07";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void numbersHaveSixSignificantDigits()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(MeasurementCsv::number(value), text);
    }

    void rows_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("row");

        QVector<double> pass;
        // Every value differs, so a swapped or dropped column shows: i = 0 gives 1, i = 1 gives
        // 2.33333, i = 27 gives 37.
        for (int i = 0; i < MeasurementChannels::Count; ++i)
            pass.append(i + 1 + i / 3.0);
        const QString passText = "1,2.33333,3.66667,5,6.33333,7.66667,9,10.3333,11.6667,13,14.3333,"
                                 "15.6667,17,18.3333,19.6667,21,22.3333,23.6667,25,26.3333,"
                                 "27.6667,29,30.3333,31.6667,33,34.3333,35.6667,37";
        // One comma per channel, each standing before an empty field; the status brings its own
        // comma, so the row keeps its full width.
        const QString empties = QString(",").repeated(MeasurementChannels::Count);
        // A fixed offset in seconds keeps the expected text independent of the machine's time
        // zone.
        const QDateTime cet(QDate(2026, 12, 16), QTime(10, 20, 30, 45), Qt::OffsetFromUTC, 3600);
        QTest::newRow("values, an offset east")
            << cet << pass << "ok"
            << "2026-12-16T10:20:30.045+01:00," + passText + ",ok";
        QTest::newRow("an offset west")
            << QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -4 * 3600)
            << pass << "ok"
            << "2026-07-01T23:59:59.999-04:00," + passText + ",ok";
        QTest::newRow("UTC") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC) << pass
                             << "ok"
                             << "2026-01-02T03:04:05.006Z," + passText + ",ok";
        QTest::newRow("a gap has no values")
            << cet << QVector<double>() << "offline"
            << "2026-12-16T10:20:30.045+01:00" + empties + ",offline";
    }
    void rows()
    {
        QFETCH(QDateTime, time);
        QFETCH(QVector<double>, values);
        QFETCH(QString, status);
        QFETCH(QString, row);
        QCOMPARE(MeasurementCsv::row(time, values, status), row);
        // Holds for the gap too: 28 channel commas plus one before the status make 29, as in the
        // header's 30 columns.
        QCOMPARE(row.count(','), MeasurementCsv::header().count(','));
    }

private:
    QLocale savedLocale;
};

QTEST_GUILESS_MAIN(tst_MeasurementCsv)
#include "tst_measurementcsv.moc"
