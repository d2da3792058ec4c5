// A decimal field takes a number past its range as typed, up to the integer
// digits of its limit rounded up (to be framed and refused at Save, naming
// the range), and refuses more digits, an exponent, too many decimals or a
// sign its range has not: the same whatever the Qt version.
#include "ui/decimalfieldvalidator.h"

#include <QtTest>

class TestDecimalFieldValidator : public QObject
{
    Q_OBJECT

private slots:
    void states_data();
    void states();
};

void TestDecimalFieldValidator::states_data()
{
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");

    const int ok = QValidator::Acceptable;
    const int partial = QValidator::Intermediate;
    const int refused = QValidator::Invalid;
    const double c = 999.999999;
    QTest::newRow("top") << -c << c << "999.999999" << ok;
    QTest::newRow("bottom") << -c << c << "-999.999999" << ok;
    QTest::newRow("one past the top") << -c << c << "1000" << partial;
    QTest::newRow("one past the bottom") << -c << c << "-1000" << partial;
    QTest::newRow("one past the top, with decimals") << -c << c << "1000.000000" << partial;
    QTest::newRow("four digits with decimals") << -c << c << "9999.999999" << partial;
    QTest::newRow("four digits, negative") << -c << c << "-9999" << partial;
    QTest::newRow("five digits") << -c << c << "10000" << refused;
    QTest::newRow("five digits, negative") << -c << c << "-10000" << refused;
    QTest::newRow("exponent") << -c << c << "1e2" << refused;
    QTest::newRow("seven decimals") << -c << c << "1.2345678" << refused;
    QTest::newRow("lone minus") << -c << c << "-" << partial;
    QTest::newRow("empty") << -c << c << "" << partial;
    QTest::newRow("letters") << -c << c << "abc" << refused;
    QTest::newRow("voltage top") << 0.0 << 1000.0 << "1000" << ok;
    QTest::newRow("voltage past the top") << 0.0 << 1000.0 << "1000.5" << partial;
    QTest::newRow("voltage four digits") << 0.0 << 1000.0 << "9999.999999" << partial;
    QTest::newRow("voltage at ten thousand") << 0.0 << 1000.0 << "10000" << refused;
    QTest::newRow("voltage five digits") << 0.0 << 1000.0 << "10001" << refused;
    QTest::newRow("voltage negative") << 0.0 << 1000.0 << "-1" << refused;
}

void TestDecimalFieldValidator::states()
{
    QFETCH(double, bottom);
    QFETCH(double, top);
    QFETCH(QString, input);
    QFETCH(int, state);

    DecimalFieldValidator validator(bottom, top, 6);
    int pos = input.size();
    QCOMPARE(int(validator.validate(input, pos)), state);
}

QTEST_MAIN(TestDecimalFieldValidator)
#include "tst_decimalfieldvalidator.moc"
