// The Board's typed value signals against the virtual board: what was
// written to the board's registers comes back as exactly those numbers
// (signed where the register is, all 32 bits where the value has them),
// and nothing read on a connection that has been closed since arrives.
#include "device/board.h"
#include "device/boardsettings.h"
#include "device/measurementchannels.h"
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/replyoracle.h"
#include "support/waits.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <cstring>

namespace {

constexpr int timeoutMs = Waits::EventMs;

template <typename T> QList<qint64> wide(const QList<T> &values)
{
    QList<qint64> numbers;
    for (T v : values)
        numbers.append(qint64(v));
    return numbers;
}

// Every number a typed signal's argument carries, in its struct's order.
QList<qint64> numbersOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<Sensitivities>())
        return wide(value.value<Sensitivities>().values);
    if (type == qMetaTypeId<VscrCodes>())
        return wide(value.value<VscrCodes>().values);
    if (type == qMetaTypeId<Configuration>()) {
        const auto c = value.value<Configuration>();
        return {c.mode, c.delayBefore, c.delayAfter, c.runningModeFlag, c.periods};
    }
    if (type == qMetaTypeId<CommSettings>()) {
        const auto c = value.value<CommSettings>();
        return {c.unitId, c.baudRate, c.parity, c.stopBits, c.mode, c.delayBefore, c.delayAfter};
    }
    if (type == qMetaTypeId<Registration>()) {
        const auto r = value.value<Registration>();
        return {r.serialNumber, r.firmwareVersion, r.configurationCode};
    }
    return {};
}

// Writes these values through the Board's typed saves; true once the board
// accepted every write of it.
bool writeToBoard(Board &board, int writeIndex, const QList<qint64> &values)
{
    QList<int> v;
    for (qint64 x : values)
        v.append(int(x));
    switch (writeIndex) {
    case ModbusMaster::SensitivityWrite:
        return board.save(Sensitivities{v}).ok();
    case ModbusMaster::VscrWrite:
        return board.save(VscrCodes{v}).ok();
    case ModbusMaster::CfgWrite:
        return board.save(Configuration{v.at(0), v.at(1), v.at(2), v.at(3), v.at(4)}).ok();
    case ModbusMaster::CommWrite:
        return board
            .save(CommSettings{v.at(0), unsigned(v.at(1)), v.at(2), v.at(3), v.at(4), v.at(5),
                               v.at(6)})
            .ok();
    case ModbusMaster::RegistrationWrite:
        return board
            .save(Registration{quint32(values.at(0)), quint32(values.at(1)), quint32(values.at(2))})
            .ok();
    default:
        return false;
    }
}

// The floats of each read reply the board logged, by address, in order:
// "#12 slave 1 fc 3 addr 0 count 24: ...; sent 0103...".
QList<QPair<int, QList<float>>> floatReplies(const QByteArray &log)
{
    static const QRegularExpression line(
        QStringLiteral("fc 3 addr (\\d+) count \\d+\\b.*; sent ([0-9a-f]+)"));
    QList<QPair<int, QList<float>>> replies;
    for (const QByteArray &text : log.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(text));
        if (!m.hasMatch())
            continue;
        QList<float> floats;
        for (quint32 bits : ReplyOracle::quads(QByteArray::fromHex(m.captured(2).toLatin1()))) {
            float f;
            std::memcpy(&f, &bits, sizeof f);
            floats.append(f);
        }
        replies.append({m.captured(1).toInt(), floats});
    }
    return replies;
}

// One sample per frequency read, the pass's last, of the currents and
// powers the board sent before it in that pass.
QList<QVector<double>> passesOf(const QList<QPair<int, QList<float>>> &replies)
{
    QList<float> currents;
    QList<float> powers;
    QList<QVector<double>> passes;
    for (const auto &reply : replies) {
        if (reply.first == 0)
            currents = reply.second;
        else if (reply.first == 72)
            powers = reply.second;
        else if (reply.first == 114)
            passes.append(MeasurementChannels::fromReads(currents, powers, reply.second));
    }
    return passes;
}

} // namespace

class TestBoardValues : public QObject
{
    Q_OBJECT
private slots:
    void typedValuesAreTheBoards_data();
    void typedValuesAreTheBoards();
    void measuredIsEachPassOfTheBoard();
    void nothingOfAClosedConnection_data();
    void nothingOfAClosedConnection();
};

void TestBoardValues::typedValuesAreTheBoards_data()
{
    QTest::addColumn<int>("writeIndex");
    QTest::addColumn<QList<qint64>>("written");
    QTest::addColumn<int>("readIndex");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QList<qint64>>("expected");

    QTest::newRow("sensitivities, signed 16 bits")
        << int(ModbusMaster::SensitivityWrite)
        << QList<qint64>{-1, -32768, 32767, 0, 1, -2, 100, 200, 300, 400, 500, -2}
        << int(ModbusMaster::SensitivityRead)
        << QByteArray(SIGNAL(sensitivitiesRead(Sensitivities)))
        << QList<qint64>{-1, -32768, 32767, 0, 1, -2, 100, 200, 300, 400, 500, -2};
    QTest::newRow("Vscr codes") << int(ModbusMaster::VscrWrite)
                                << QList<qint64>{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2}
                                << int(ModbusMaster::VscrRead)
                                << QByteArray(SIGNAL(vscrCodesRead(VscrCodes)))
                                << QList<qint64>{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    QTest::newRow("configuration: mode, delays, running-mode flag, periods")
        << int(ModbusMaster::CfgWrite) << QList<qint64>{1, 1200, 2500, 7, 75}
        << int(ModbusMaster::CfgRead) << QByteArray(SIGNAL(configurationRead(Configuration)))
        << QList<qint64>{1, 1200, 2500, 7, 75};
    QTest::newRow("communication: unit ID, baud rate, parity, stop bits, mode, delays")
        << int(ModbusMaster::CommWrite) << QList<qint64>{1, 57600, 1, 2, 0, 1500, 2000}
        << int(ModbusMaster::CommRead) << QByteArray(SIGNAL(commSettingsRead(CommSettings)))
        << QList<qint64>{1, 57600, 1, 2, 0, 1500, 2000};
    QTest::newRow("registration, unsigned 32 bits")
        << int(ModbusMaster::RegistrationWrite)
        << QList<qint64>{4000000000LL, 0x80000001LL, 123456789}
        << int(ModbusMaster::RegistrationRead) << QByteArray(SIGNAL(registrationRead(Registration)))
        << QList<qint64>{4000000000LL, 0x80000001LL, 123456789};
}

// Polling the Measurement tab, whose reads carry none of these blocks: each
// value arrives from the one read the Board is asked for.
void TestBoardValues::typedValuesAreTheBoards()
{
    QFETCH(int, writeIndex);
    QFETCH(QList<qint64>, written);
    QFETCH(int, readIndex);
    QFETCH(QByteArray, signal);
    QFETCH(QList<qint64>, expected);

    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    Board board(rig.master);
    rig.connectOn(ModbusMaster::MeasurementTab);
    QVERIFY(board.readOnce({ModbusMaster::RunningModeRead}, timeoutMs) == BoardReader::Answered);
    QVERIFY(writeToBoard(board, writeIndex, written));

    QSignalSpy spy(&board, signal.constData());
    QVERIFY(spy.isValid());
    QVERIFY(board.readOnce({readIndex}, timeoutMs) == BoardReader::Answered);
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), Waits::EventMs);
    for (const QList<QVariant> &emission : qAsConst(spy))
        QCOMPARE(numbersOf(emission.at(0)), expected);
}

// Every sample holds, bit for bit, the floats the board sent in its pass;
// the last pass's may have been overtaken by the Disconnect.
void TestBoardValues::measuredIsEachPassOfTheBoard()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    Board board(rig.master);
    QSignalSpy spy(&board, &Board::measured);
    rig.connectOn(ModbusMaster::MeasurementTab);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, Waits::EventMs);
    rig.master.closeConnection();
    QVERIFY(rig.endRun());

    const QList<QVector<double>> passes = passesOf(floatReplies(rig.board.standardError()));
    QVERIFY2(spy.count() == passes.size() || spy.count() == passes.size() - 1,
             qPrintable(QString("%1 samples, %2 passes").arg(spy.count()).arg(passes.size())));
    for (int k = 0; k < spy.count(); ++k) {
        const auto sample = spy.at(k).at(0).value<QVector<double>>();
        QCOMPARE(sample.size(), int(MeasurementChannels::Count));
        QCOMPARE(sample, passes.at(k));
    }
}

void TestBoardValues::nothingOfAClosedConnection_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<int>>("reads");
    QTest::addColumn<QByteArray>("signal");

    const QList<int> settings{ModbusMaster::SensitivityRead, ModbusMaster::VscrRead,
                              ModbusMaster::CfgRead};
    QTest::newRow("sensitivities") << int(ModbusMaster::SettingsTab) << settings
                                   << QByteArray(SIGNAL(sensitivitiesRead(Sensitivities)));
    QTest::newRow("Vscr codes") << int(ModbusMaster::SettingsTab) << settings
                                << QByteArray(SIGNAL(vscrCodesRead(VscrCodes)));
    QTest::newRow("configuration") << int(ModbusMaster::SettingsTab) << settings
                                   << QByteArray(SIGNAL(configurationRead(Configuration)));
    QTest::newRow("communication")
        << int(ModbusMaster::ConnectionTab) << QList<int>{ModbusMaster::CommRead}
        << QByteArray(SIGNAL(commSettingsRead(CommSettings)));
    QTest::newRow("registration") << int(ModbusMaster::RegisterTab)
                                  << QList<int>{ModbusMaster::RegistrationRead}
                                  << QByteArray(SIGNAL(registrationRead(Registration)));
}

// The tab's reads are answered while the master's thread is busy, so their
// values wait in its queue; a Disconnect comes before the queue is served.
// Connected again, the same reads do arrive: the spy does see the signal.
void TestBoardValues::nothingOfAClosedConnection()
{
    QFETCH(int, tab);
    QFETCH(QList<int>, reads);
    QFETCH(QByteArray, signal);

    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.board.errorString()));
    Board board(rig.master);
    QSignalSpy spy(&board, signal.constData());
    QVERIFY(spy.isValid());
    rig.connectOn(tab);
    QDeadlineTimer deadline(timeoutMs);
    const auto allAnswered = [&] {
        for (int read : reads)
            if (!board.answered(read))
                return false;
        return true;
    };
    while (!allAnswered() && !deadline.hasExpired())
        QThread::msleep(5);
    QVERIFY(allAnswered());
    rig.master.closeConnection();
    Rig::serveQueued();
    QCOMPARE(spy.count(), 0);

    rig.connectOn(tab);
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), Waits::EventMs);
}

QTEST_GUILESS_MAIN(TestBoardValues)
#include "tst_boardvalues.moc"
