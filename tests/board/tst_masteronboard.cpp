// The real master, with its tick thread and serial link, against the virtual
// board on a pseudo-terminal: values arrive decoded, writes change the
// board, and each misbehaviour of the line shows as its status text.
#include "boardcodes.h"
#include "device/modbusmaster.h"
#include "protocol/timer.h"
#include "support/boardprocess.h"
#include "support/boardrig.h"
#include "support/statustexts.h"
#include "support/waits.h"

#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

using StatusTexts::readOk;
using StatusTexts::restartMessage;

bool allEqual(const QStringList &list, const QString &value, int count)
{
    return list.size() == count && list.count(value) == count;
}

// The registers a read reply carries.
QList<int> replyRegisters(const QByteArray &reply)
{
    QList<int> registers;
    for (int at = 3; at + 1 < reply.size() - 2; at += 2)
        registers << (quint8(reply.at(at)) << 8 | quint8(reply.at(at + 1)));
    return registers;
}

// What the board holds at the start of the block: its sensitivities are
// 100 each, its Vscr codes 1, 2, 3 over and over.
QList<int> boardBlock(int address, int count)
{
    QList<int> registers;
    for (int i = 0; i < count; ++i)
        registers << (address == 939 ? 100 : 1 + i % 3);
    return registers;
}

// A transaction as the bus monitor saw it: the request and its outcome.
struct Transaction
{
    FrameRecord request;
    FrameRecord reply;
};

QList<Transaction> transactions(const QVector<FrameRecord> &records)
{
    QList<Transaction> list;
    for (int i = 0; i + 1 < records.size(); ++i) {
        if (records.at(i).sent && !records.at(i + 1).sent)
            list << Transaction{records.at(i), records.at(i + 1)};
    }
    return list;
}

} // namespace

class TestMasterOnBoard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void measurementValuesArriveDecoded()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.frequency.size() == 1 &&
                                     rig.seen.frequency.first() != QLatin1String("0.00000"),
                                 Waits::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.currents.size() == 12 &&
                                     !rig.seen.currents.contains("0.00000"),
                                 Waits::EventMs);
        // The board's sensors sit near their nominal currents; sensor 1 at 1.5 A.
        const double first = rig.seen.currents.first().toDouble();
        QVERIFY2(first > 1.3 && first < 1.7, qPrintable(rig.seen.currents.first()));
        QCOMPARE(rig.seen.currents.first().section('.', 1).size(), 5);
        QCOMPARE(rig.seen.powers.size(), 12);
        QCOMPARE(rig.seen.voltages.size(), 3);
        const double hz = rig.seen.frequency.first().toDouble();
        QVERIFY2(hz > 49.0 && hz < 51.0, qPrintable(rig.seen.frequency.first()));
        QVERIFY(rig.seen.statuses.contains(readOk));
        QVERIFY(rig.seen.online.contains(true));
    }

    void savedSensitivityIsReadBack()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.sensitivities.size() == 12, Waits::EventMs);
        rig.master.setSens("150");
        rig.master.saveSensitivity();
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.messages.value(0), restartMessage, Waits::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(allEqual(rig.seen.sensitivities, "150", 12), Waits::EventMs);
    }

    void savedConfigurationIsReadBack()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.seen.periods.isEmpty(), Waits::EventMs);
        const int otherMode = rig.seen.mode == 1 ? 0 : 1;
        rig.master.setNewMode(otherMode == 1 ? "AC" : "DC");
        rig.master.setNewAvgTime("77");
        rig.master.saveCfg();
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.periods, QStringLiteral("77"), Waits::EventMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.mode, otherMode, Waits::EventMs);
    }

    void resetBringsFactoryDefaultsBack()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::SettingsTab);
        rig.master.setSens("321");
        rig.master.saveSensitivity();
        QTRY_VERIFY_WITH_TIMEOUT(allEqual(rig.seen.sensitivities, "321", 12), Waits::EventMs);
        rig.seen.messages.clear();
        rig.master.resetToDefault();
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.messages.size(), 1, Waits::EventMs);
        QCOMPARE(rig.seen.messages.first(), restartMessage);
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.runningMode, 1, Waits::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.seen.sensitivities.contains("321"), Waits::EventMs);
    }

    void coefficientCommandChangesTheCoefficient()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::CalibrationTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.coefficients.size() == 15 &&
                                     rig.seen.coefficients.at(4) != QLatin1String("0.0000"),
                                 Waits::EventMs);
        const QString before = rig.seen.coefficients.at(4);
        // Ten times the current the sensor measures: the coefficient must move.
        rig.master.setICal_5(QString::number(10.0 * rig.seen.currents.value(4).toDouble()));
        rig.master.calcI5Coef();
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.coefficients.at(4) != before, Waits::EventMs);
        QVERIFY(rig.seen.messages.isEmpty()); // never on the Calibration tab
    }

    void registrationDataIsReadBack()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::RegisterTab);
        rig.master.setSerialNumber_1("240115");
        rig.master.setSerialNumber_2("7");
        rig.master.setFirmwareVersion_1("1");
        rig.master.setFirmwareVersion_2("23");
        rig.master.setConfigurationCode("42");
        rig.master.saveRegData();
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.registration, (QStringList{"240115007", "1023", "42"}),
                                  Waits::EventMs);
        QCOMPARE(rig.seen.messages.value(0), restartMessage);
    }

    void faultSwitchesShowTheirStatus_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("status");
        QTest::newRow("dropped") << QStringList{"--drop", "1"} << "Response timout!";
        QTest::newRow("bad CRC") << QStringList{"--bad-crc", "1"} << "Error in CRC!";
        QTest::newRow("wrong slave") << QStringList{"--wrong-slave", "1"} << "Response timout!";
        QTest::newRow("exception 2")
            << QStringList{"--exception", "1:2"} << "Illegal data address!";
        QTest::newRow("exception 6") << QStringList{"--exception", "1:6"} << "Slave device busy!";
        QTest::newRow("late") << QStringList{"--late", "1:600"} << "Response timout!";
        QTest::newRow("garbage") << QStringList{"--garbage", "1"} << "Response timout!";
    }

    void faultSwitchesShowTheirStatus()
    {
        QFETCH(QStringList, fault);
        QFETCH(QString, status);
        // Every reply is faulty: the time-out is the one a late reply
        // outlasts.
        Rig rig;
        QVERIFY(rig.start(fault, "300"));
        rig.connectOn(ModbusMaster::ConnectionTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(StatusTexts::red(status)),
                                 Waits::EventMs);
        QVERIFY(!rig.seen.statuses.contains(readOk));
    }

    // The settings tab reads the sensitivities and then the Vscr codes, two
    // blocks of twelve registers: a late sensitivity reply taken for the
    // Vscr read passes every check of the frame. A reply up to twice the
    // response time-out after its request must meet no other request. The
    // time-out is just under 33 ticks (1007.03 ms), where whole-tick
    // counting would cut the most from it, and far beyond the other reads'
    // replies, which must all be taken, on a busy machine too.
    void lateReplyNeverAnswersTheNextRequest_data()
    {
        QTest::addColumn<int>("lateMs");
        // More than a tick after the time-out: a reply complete when the
        // engine checks its deadline is taken as its own request's answer,
        // and the deadline is checked at the next tick (30.5 ms apart).
        QTest::newRow("time-out + 50 ms") << 1057;
        QTest::newRow("1.5 x time-out") << 1510;
        QTest::newRow("2 x time-out") << 2014;
    }

    void lateReplyNeverAnswersTheNextRequest()
    {
        QFETCH(int, lateMs);
        Rig rig;
        QVERIFY(rig.start({"--late", QStringLiteral("1:%1@939").arg(lateMs)}, "1007"));
        rig.master.busTap().setEnabled(true);
        rig.connectOn(ModbusMaster::SettingsTab);
        QVector<FrameRecord> records;
        const auto sensitivityReads = [&] {
            qint64 dropped = 0;
            records += rig.master.busTap().take(&dropped);
            int ended = 0;
            for (const Transaction &t : transactions(records))
                ended += t.request.address == 939 ? 1 : 0;
            return ended;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sensitivityReads() >= 5, Waits::EventMs);

        int vscrAnswered = 0;
        int sensitivityTimeouts = 0;
        for (const Transaction &t : transactions(records)) {
            const QString what = QStringLiteral("read of %1 answered by %2")
                                     .arg(t.request.address)
                                     .arg(QString::fromLatin1(t.reply.bytes.toHex()));
            if (t.request.address == 939) {
                sensitivityTimeouts += t.reply.outcome == FrameRecord::TimedOut ? 1 : 0;
            } else {
                // Only the sensitivities come late; a read that fails was
                // met by a late reply.
                QVERIFY2(t.reply.outcome == FrameRecord::Ok, qPrintable(what));
            }
            if (t.reply.outcome != FrameRecord::Ok || t.request.function != 3)
                continue;
            QVERIFY2(t.reply.bytes.size() == 2 * t.request.count + 5, qPrintable(what));
            if (t.request.address != 939 && t.request.address != 966)
                continue;
            QVERIFY2(replyRegisters(t.reply.bytes) ==
                         boardBlock(t.request.address, t.request.count),
                     qPrintable(what));
            vscrAnswered += t.request.address == 966 ? 1 : 0;
        }
        // The late replies did come late, and the read after each was made.
        QVERIFY(sensitivityTimeouts >= 4);
        QVERIFY(vscrAnswered >= 4);
    }

    void splitRepliesStillArrive()
    {
        Rig rig;
        QVERIFY(rig.start({"--split", "1:5"}));
        rig.connectOn(ModbusMaster::ConnectionTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
    }

    // A board finder connects again for every address and setting it tries,
    // while the tick thread is in whatever transaction it had started. Each
    // Connect builds a new poll list; the lists it replaces must be freed,
    // and never while the engine can still reach one of their requests (the
    // sanitizer build catches a request used after it was freed).
    void connectsWhilePollingFreeTheListsTheyReplace()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
        const int listSize = ModbusMaster::PollListSize;
        int highest = 0;
        for (int i = 0; i < 120; ++i) {
            // Waits of different lengths meet the engine in each of its states.
            QTest::qWait(i % 7 * 9);
            if (i % 10 == 9)
                rig.master.closeConnection();
            rig.master.openConnection();
            highest = std::max(highest, ModbusRequest::liveCount());
        }
        QVERIFY2(highest <= 2 * listSize, qPrintable(QString::number(highest)));
        QCOMPARE(ModbusRequest::liveCount(), listSize);
        // Polling goes on on the last connection.
        rig.seen.statuses.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
    }

    void silentBoardIsShownOffline()
    {
        Rig rig;
        QVERIFY(rig.start({"--drop", "1"}, "100"));
        rig.connectOn(ModbusMaster::MeasurementTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.online.contains(false), Waits::EventMs);
        QVERIFY(!rig.seen.online.contains(true));
    }
};

QTEST_GUILESS_MAIN(TestMasterOnBoard)
#include "tst_masteronboard.moc"
