// The words that name what a write of the pages did: which values, by
// their numbers from the registers written, and what became of it.
#include "device/modbusmaster.h"
#include "device/writeresult.h"

#include <QtTest>

namespace {

// Builds an outcome within a single row of the table. Only the kind and the exception code are
// set, so the other fields keep their defaults.
Outcome outcome(Outcome::Kind kind, int exceptionCode = 0)
{
    Outcome o;
    o.kind = kind;
    o.exceptionCode = exceptionCode;
    return o;
}

} // namespace

class TestWriteResult : public QObject
{
    Q_OBJECT

private slots:
    void sentences_data();
    void sentences();
};

// The numbers in a text come from the start register and the register count. Sensitivities take
// one register each, so 12 registers from 939 are values 1-12; references take two, so 24
// registers from 1008 are also 1-12.
void TestWriteResult::sentences_data()
{
    using M = ModbusMaster;
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("registers");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("text");
    const Outcome ok;
    QTest::newRow("all sensitivities")
        << int(M::SensitivityWrite) << 939 << 12 << ok << "Sensitivities 1-12 written";
    // A refusal names no range, though the same 12 registers were written; it gives the exception
    // number and its meaning instead.
    QTest::newRow("sensitivity refused")
        << int(M::SensitivityWrite) << 939 << 12 << outcome(Outcome::Exception, 3)
        << "Sensitivity not saved: the board answered exception 3, illegal data value";
    QTest::newRow("reset") << int(M::ResetCommandWrite) << 923 << 1 << ok
                           << "Board reset to defaults";
    QTest::newRow("reset refused, busy")
        << int(M::ResetCommandWrite) << 923 << 1 << outcome(Outcome::Exception, 6)
        << "Reset to defaults not carried out: the board answered exception 6, slave device busy";
    // Two registers a value: (1012 - 1008) / 2 + 1 = 3. A single value also takes the singular,
    // "its coefficient".
    QTest::newRow("one current reference, the third")
        << int(M::CurrentConstantsWrite) << 1012 << 2 << ok
        << "Current reference 3 written: the board calculates its coefficient";
    QTest::newRow("all current references")
        << int(M::CurrentConstantsWrite) << 1008 << 24 << ok
        << "Current references 1-12 written: the board calculates their coefficients";
    QTest::newRow("voltage reference 2")
        << int(M::VoltageConstantsWrite) << 1034 << 2 << ok
        << "Voltage reference 2 written: the board calculates its coefficient";
    // Unlike an exception, which is a clear refusal, a time-out leaves open whether the board
    // acted, and the text has to say so.
    QTest::newRow("offset of voltage 3, no answer")
        << int(M::V3OffsetCommandWrite) << 922 << 1 << outcome(Outcome::Timeout)
        << "Offset of voltage 3 not carried out: the board did not answer in time; it may or "
           "may not have taken it";
    QTest::newRow("counter modes, spoiled answer")
        << int(M::CounterModeWrite) << 933 << 4 << outcome(Outcome::Crc)
        << "Counter modes not saved: the answer was spoiled on the line (CRC); the board may "
           "have taken it";
    QTest::newRow("registration, connection gone")
        << int(M::RegistrationWrite) << 909 << 6 << outcome(Outcome::PortGone)
        << "Registration data not saved: the connection ended before the answer";
    // The write succeeded, yet no text is expected: the entry's index decides whether there is
    // anything to tell.
    QTest::newRow("an unlock is no write of its own")
        << int(M::CalibrationAccessWrite) << 924 << 1 << ok << QString();
    QTest::newRow("a read is none either")
        << int(M::SensitivityRead) << 939 << 12 << ok << QString();
}

void TestWriteResult::sentences()
{
    QFETCH(int, index);
    QFETCH(int, start);
    QFETCH(int, registers);
    // From here on this local hides the helper function of the same name. QFETCH finds a column by
    // name and type, so both must match sentences_data().
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QCOMPARE(WriteResult::of(index, start, registers, outcome), text);
}

QTEST_MAIN(TestWriteResult)
#include "tst_writeresult.moc"
