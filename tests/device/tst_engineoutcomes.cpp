// What the board's master makes of the engine's outcomes: the restart
// message after a page's save, none on the Calibration tab, a failed block
// write named in a message, the staged registration values in a queued
// write, and the offline verdict on tabs that send few requests a pass.
#include "device/modbusmaster.h"
#include "support/enginebench.h"
#include "support/registerimage.h"
#include "support/statustexts.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using Bench = EngineBench<ModbusMaster>;
using StatusTexts::readOk;
using StatusTexts::red;
using StatusTexts::restartMessage;

} // namespace

class TestEngineOutcomes : public QObject
{
    Q_OBJECT

private slots:
    // The Measurement tab sends only five reads a pass: a board that stops
    // answering must still be shown offline.
    void offlineWhenEveryRequestOfAShortPassTimedOut_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("reads");
        QTest::newRow("measurement") << 0 << 5;
        QTest::newRow("register data") << 3 << 2;
        QTest::newRow("connection") << 4 << 2;
    }

    void offlineWhenEveryRequestOfAShortPassTimedOut()
    {
        QFETCH(int, tab);
        QFETCH(int, reads);
        Bench b;
        b.master.setScanWaitTicks(1); // so nothing of the next pass goes out in the verdict's tick
        b.master.setResponseTimeoutTicks(2);
        b.master.buildPollList();
        b.start(tab);
        for (int i = 0; i < reads; ++i)
            b.timeOutOne();
        for (int i = 0; i < 40 && b.online.isEmpty(); ++i) {
            b.driver.tick();
            QVERIFY2(!b.master.hasSealedFrame(),
                     qPrintable(QString::number(b.master.pollPosition())));
        }
        QCOMPARE(b.online.size(), 1);
        QCOMPARE(b.online.last().at(0).toBool(), false);
    }

    void twoQueuedWritesThenOneRestartMessage()
    {
        Bench b;
        QSignalSpy message(&b.master, &ModbusMaster::modbusOKMessage);
        ModbusRequest *access = b.single(924);
        ModbusRequest *command = b.single(923);
        b.master.queueWrite({1, 7, true, false});
        b.master.queueWrite({2, 9, false, true});
        b.start({b.read(0, 1), access, command, b.read(5, 1)});
        RegisterImage image;
        const QList<QByteArray> frames = b.driver.serve(image, 3);
        QCOMPARE(frames.at(0).toHex(), withCrc(QByteArray::fromHex("0106039c0007")).toHex());
        QCOMPARE(frames.at(1).toHex(), withCrc(QByteArray::fromHex("0106039b0009")).toHex());
        QCOMPARE(message.size(), 1);
        QCOMPARE(message.at(0).at(0).toString(), restartMessage);
        // Polling goes on after the last queued write's index.
        QCOMPARE(frames.at(2).toHex(), withCrc(QByteArray::fromHex("010300050001")).toHex());
    }

    void noRestartMessageOnCalibrationTab()
    {
        Bench b;
        QSignalSpy message(&b.master, &ModbusMaster::modbusOKMessage);
        b.master.queueWrite({0, 1});
        b.start({b.single(924, 2), b.read(0, 1, 0, 2)}, 2);
        RegisterImage image;
        b.driver.serve(image, 2);
        QCOMPARE(Bench::lastText(b.info), readOk);
        QVERIFY(message.isEmpty());
    }

    void failedBlockWriteShowsItsErrorInAMessage()
    {
        Bench b;
        QSignalSpy message(&b.master, &ModbusMaster::modbusOKMessage);
        ModbusRequest *w = b.block(939, ModbusRequest::Registers16, 1);
        w->registerValues = {1};
        w->pending = true;
        b.start({w}, 1);
        QVERIFY(!b.driver.tickUntilSent().isEmpty());
        b.driver.feed(withCrc(QByteArray::fromHex("019003")));
        b.driver.tickUntilIdle();
        QCOMPARE(message.size(), 1);
        QCOMPARE(message.at(0).at(0).toString(), red("Illegal data value!"));
        QVERIFY(!w->pending); // a failed write is not repeated
    }

    void queuedRegistrationWriteSendsStagedValues()
    {
        Bench b;
        b.master.buildPollList();
        PollingMaster::RequestValues staged =
            b.master.requestValues(ModbusMaster::RegistrationWrite);
        staged.uintValues = {1u, 2u, 3u};
        b.master.stageValues(ModbusMaster::RegistrationWrite, staged);
        // Staged as the Register tab does: serial number 123456789, firmware
        // version 240115007, configuration code 0.
        b.master.setSerialNumber_1(QStringLiteral("123456"));
        b.master.setSerialNumber_2(QStringLiteral("789"));
        b.master.setFirmwareVersion_1(QStringLiteral("240115"));
        b.master.setFirmwareVersion_2(QStringLiteral("7"));
        b.master.setConfigurationCode(QStringLiteral("0"));
        b.master.saveRegData();
        b.start(3);
        RegisterImage image;
        b.answerOne(image); // the access write that opens the sequence
        const QByteArray frame = b.driver.tickUntilSent();
        QCOMPARE(frame.toHex(), withCrc(QByteArray::fromHex("0110038d00060c"
                                                            "075bcd15"
                                                            "0e4fdd3f"
                                                            "00000000"))
                                    .toHex());
    }
};

QTEST_GUILESS_MAIN(TestEngineOutcomes)
#include "tst_engineoutcomes.moc"
