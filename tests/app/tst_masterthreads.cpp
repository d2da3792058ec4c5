// The engine with its real threads: the tick thread and the serial link on a
// pseudo-terminal, the test playing the board on the far end.
#include "device/modbusmaster.h"
#include "protocol/timer.h"
#include "support/ptypair.h"
#include "support/registerimage.h"
#include "support/threadsstop.h"
#include "support/waits.h"

#include <QMutexLocker>
#include <QtTest>

class TestMasterThreads : public QObject
{
    Q_OBJECT

private slots:
    void readGoesOutAndItsReplyIsStored()
    {
        PtyPair line;
        QVERIFY(line.isOpen());
        qputenv("QX57RV_COM4", line.slaveName());

        ModbusMaster master;
        Timer timer(&master);
        timer.start();
        const ThreadsStop stop(timer, master);
        master.tabChanged(ModbusMaster::ConnectionTab);
        // The test answers as soon as it has read a request; on a busy
        // machine that may take a while.
        master.setNewResponseTimeout(QString::number(Waits::ReplyTimeoutMs));
        master.openConnection();

        RegisterImage board;
        board.registers[907] = 1;
        board.registers[904] = 1;
        // The first pass starts at entry 0, the running-mode read; read 5
        // follows.
        const QByteArray first = line.read(8, Waits::EventMs);
        QCOMPARE(first.toHex(), withCrc(QByteArray::fromHex("0103038b0001")).toHex());
        QVERIFY(line.write(board.answer(first)));
        const QByteArray second = line.read(8, Waits::EventMs);
        QCOMPARE(second.toHex(), withCrc(QByteArray::fromHex("010303840007")).toHex());
        QVERIFY(line.write(board.answer(second)));

        QTRY_COMPARE_WITH_TIMEOUT(master.requestValues(ModbusMaster::CommRead).registerValues.at(4),
                                  1, Waits::EventMs);
        QCOMPARE(master.requestValues(ModbusMaster::RunningModeRead).registerValues.at(0), 1);
    }
};

QTEST_GUILESS_MAIN(TestMasterThreads)
#include "tst_masterthreads.moc"
