// The status line's texts, made from outcomes, against the texts the window
// has always shown (written out in the test kit, not taken from the code).
#include "protocol/statustext.h"
#include "support/statustexts.h"

#include <QtTest>

class TestStatusText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("text");
        using StatusTexts::red;
        QTest::newRow("read") << -1 << false << 3 << StatusTexts::readOk;
        QTest::newRow("single write") << -1 << false << 6 << StatusTexts::writeOk;
        QTest::newRow("block write") << -1 << false << 16 << StatusTexts::writeOk;
        QTest::newRow("time-out") << 0 << false << 3 << red("Response timout!");
        // A reply that does not belong to the request reads as a time-out,
        // as it always has.
        QTest::newRow("another slave's reply") << 0 << true << 3 << red("Response timout!");
        QTest::newRow("exception 2") << 2 << false << 16 << red("Illegal data address!");
        QTest::newRow("exception 3") << 3 << false << 6 << red("Illegal data value!");
        QTest::newRow("exception 7") << 7 << false << 16 << red("Unknown ERROR!");
        QTest::newRow("CRC") << 100 << false << 3 << red("Error in CRC!");
    }

    void texts()
    {
        QFETCH(int, errorCode);
        QFETCH(bool, mismatch);
        QFETCH(int, function);
        QFETCH(QString, text);
        const Outcome outcome =
            errorCode < 0
                ? Outcome{}
                : Outcome::fromErrorCode(errorCode, mismatch, 900, StatusText::reason(errorCode));
        QCOMPARE(StatusText::of(outcome, function), text);
    }
};

QTEST_GUILESS_MAIN(TestStatusText)
#include "tst_statustext.moc"
