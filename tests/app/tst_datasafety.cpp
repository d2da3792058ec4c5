// The sequences a bench really sees, with the real master, its tick thread
// and serial link against the virtual board: a Disconnect in the middle of a
// save, the next board plugged in, replies that come late, steps of a
// guarded sequence that fail, a tab change between its writes. Nothing may
// reach a board that it was not meant to get, and no failure may be reported
// as a success.
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/labeltext.h"
#include "support/modalanswerer.h"
#include "support/statustexts.h"
#include "support/waits.h"
#include "ui/mainwindow.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

using StatusTexts::readOk;
using StatusTexts::red;
using StatusTexts::restartMessage;

bool isSequenceRunning(ModbusMaster &m)
{
    return m.writeBacklog().sequenceRunning;
}

QList<int> storedRegisters(ModbusMaster &m, int index, bool *answered)
{
    const PollingMaster::RequestValues stored = m.requestValues(index);
    *answered = stored.answered;
    return stored.registerValues;
}

// Waits until the link has written a request of `function` at `address` to
// the line (the bus monitor's tap lists a request only then).
bool requestWritten(ModbusMaster &m, int function, int address)
{
    return QTest::qWaitFor(
        [&] {
            qint64 dropped = 0;
            const QVector<FrameRecord> records = m.busTap().take(&dropped);
            return std::any_of(records.cbegin(), records.cend(), [&](const FrameRecord &r) {
                return r.sent && r.outcome == FrameRecord::Sent && r.function == function &&
                       r.address == address;
            });
        },
        Waits::EventMs);
}

// Waits until the master's tick thread has stored `more` replies beyond
// those it has stored now, without serving the events of this thread: the
// values it queues for this thread pile up meanwhile. The tap must be on.
bool repliesQueuedUp(ModbusMaster &m, int more)
{
    int replies = 0;
    QDeadlineTimer deadline(Waits::EventMs);
    while (replies < more && !deadline.hasExpired()) {
        qint64 dropped = 0;
        const QVector<FrameRecord> records = m.busTap().take(&dropped);
        replies += int(std::count_if(records.cbegin(), records.cend(), [](const FrameRecord &r) {
            return !r.sent && r.outcome == FrameRecord::Ok;
        }));
        QThread::msleep(5);
    }
    return replies >= more;
}

int timeouts(const QList<Outcome> &outcomes)
{
    return int(std::count_if(outcomes.cbegin(), outcomes.cend(),
                             [](const Outcome &o) { return o.kind == Outcome::Timeout; }));
}

QStringList labelTexts(const QWidget *page, const QString &prefix, int count)
{
    QStringList texts;
    for (int n = 1; n <= count; ++n)
        texts << labelText(page, prefix + QString::number(n));
    return texts;
}

} // namespace

class TestDataSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void disconnectDropsEverythingInFlight_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("commandRequest");

        QTest::newRow("reset to defaults")
            << int(ModbusMaster::SettingsTab) << QByteArray("resetToDefault")
            << "fc 6 addr 923 count 1";
        QTest::newRow("offset calculation")
            << int(ModbusMaster::CalibrationTab) << QByteArray("calcIOffsets")
            << "fc 6 addr 919 count 1";
    }

    // Disconnect while the unlock is on the wire (its reply held back by
    // the board), Connect again: the command and the closing write of the
    // sequence must never go out, and the status bar says so.
    void disconnectDropsEverythingInFlight()
    {
        QFETCH(int, tab);
        QFETCH(QByteArray, command);
        QFETCH(QString, commandRequest);

        // The reply held back long enough for the Disconnect to come first
        // on a busy machine too, and taken within the time-out.
        Rig rig;
        QVERIFY(rig.start({"--late", "1:1000@924"}, "2000"));
        rig.master.busTap().setEnabled(true);
        rig.connectOn(tab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
        QVERIFY(QMetaObject::invokeMethod(&rig.master, command.constData()));
        QVERIFY(requestWritten(rig.master, 6, 924));

        rig.master.closeConnection();
        QCOMPARE(rig.seen.statuses.last(), red("Disconnected: 2 queued write(s) not sent"));
        rig.connectOn(tab);
        // The late reply, then the next connection's polls; a write still
        // queued would go out before them.
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().contains("fc 6 addr 924 count 1"),
                                 Waits::EventMs);
        QVERIFY(rig.servesMore(3));

        const QStringList served = rig.boardRequests();
        QCOMPARE(served.count("fc 6 addr 924 count 1"), 1);
        QCOMPARE(served.count(commandRequest), 0);
        QVERIFY(!rig.seen.messages.contains(restartMessage));
    }

    // Values queued to the window just before a Disconnect must not refill
    // the pages afterwards; and Connect shows nothing of the earlier board,
    // also when the next board never answers.
    void valuesOfAClosedConnectionNeverReachThePages()
    {
        Rig rig;
        QVERIFY(rig.start({}, "1000")); // the silent board below times out
        MainWindow window(&rig.master);
        auto *settings = window.findChild<SettingsTab *>();
        QVERIFY(settings);
        rig.master.tabChanged(ModbusMaster::SettingsTab);
        window.connectBoard();
        QTRY_VERIFY_WITH_TIMEOUT(settings->sensFilled, Waits::EventMs);
        const QStringList shown = labelTexts(settings, "sensitivityValue", 12);
        QCOMPARE(shown.count("100"), 12);

        // The window is busy while the board keeps answering: replies queue up.
        rig.master.busTap().setEnabled(true);
        QVERIFY(repliesQueuedUp(rig.master, 10));
        window.disconnectBoard();
        // Every value queued before the Disconnect reaches the window now.
        Rig::serveQueued();
        QVERIFY(!settings->sensFilled);
        for (QLineEdit *field : settings->newSensFields)
            QCOMPARE(field->text(), QStringLiteral("0"));

        // The next board on the bench does not answer at all.
        BoardProcess silent;
        QVERIFY(silent.start({"--drop", "1"}));
        qputenv("QX57RV_COM4", silent.linkPath().toLocal8Bit());
        const int timedOut = timeouts(rig.seen.outcomes);
        window.connectBoard();
        QTRY_VERIFY_WITH_TIMEOUT(timeouts(rig.seen.outcomes) >= timedOut + 3, Waits::EventMs);
        QCOMPARE(labelTexts(settings, "sensitivityValue", 12),
                 QStringList(QVector<QString>(12).toList()));
        QVERIFY(!settings->sensFilled);
        window.disconnectBoard();
    }

    // Connect and Disconnect at any moment, with a response time-out
    // shorter than one tick: the engine must never be left waiting forever.
    void engineKeepsPollingThroughReconnects()
    {
        Rig rig;
        QVERIFY(rig.start({"--drop", "1"}, "10"));
        rig.connectOn(ModbusMaster::MeasurementTab);
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(QRandomGenerator::global()->bounded(90));
            rig.master.closeConnection();
            rig.master.openConnection();
        }
        rig.seen.statuses.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.count(red("Response timout!")) >= 3,
                                 Waits::EventMs);
    }

    void lateRepliesAreNeverTakenForTheNextRequest_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("victim");
        QTest::addColumn<int>("victimAddress");

        // The board answers the first read late and never answers the read
        // that follows it, which has the same length: all the follower can
        // receive is the late answer to its predecessor. Delays from just
        // past the time-out (300 ms) to twice it straddle the follower.
        for (int ms : {310, 400, 500, 600}) {
            QTest::addRow("sensitivities %d ms late, Vscr read silent", ms)
                << QStringList{"--late", QStringLiteral("1:%1@939").arg(ms), "--drop", "1@966"}
                << int(ModbusMaster::VscrRead) << 966;
            QTest::addRow("digital inputs %d ms late, counter read silent", ms)
                << QStringList{"--late", QStringLiteral("1:%1@300").arg(ms), "--drop", "1@929"}
                << int(ModbusMaster::CounterConfigRead) << 929;
        }
    }

    void lateRepliesAreNeverTakenForTheNextRequest()
    {
        QFETCH(QStringList, faults);
        QFETCH(int, victim);
        QFETCH(int, victimAddress);

        Rig rig;
        QVERIFY(rig.start(faults, "300"));
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.periods == QLatin1String("50"), Waits::EventMs);
        // Rounds of the late reply arriving while the victim waits: the
        // board logs the victim's read once it has served it, after it sent
        // the late reply.
        const QString victimRead = QStringLiteral("addr %1 ").arg(victimAddress);
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().filter(victimRead).size() >= 2,
                                 Waits::EventMs);
        bool answered = false;
        const QList<int> stored = storedRegisters(rig.master, victim, &answered);
        // The victim's own reply never comes: nothing may have been stored.
        QVERIFY2(
            !answered,
            qPrintable(
                QStringLiteral("stored %1, %2, ...").arg(stored.value(0)).arg(stored.value(1))));
    }

    // The wire address belongs to the transaction; the setting is the user's.
    void slaveIdStaysAsTyped()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
        rig.master.setSlaveID("12");
        const int before = rig.seen.statuses.count(readOk);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.count(readOk) >= before + 3, Waits::EventMs);
        QCOMPARE(rig.master.slaveId(), 12);
    }

    void savesWaitForTheBoardsValues_data()
    {
        QTest::addColumn<QByteArray>("save");
        QTest::addColumn<QString>("request");

        QTest::newRow("Save Comm Data") << QByteArray("saveCommSettings") << "fc 16 addr 900";
        QTest::newRow("Save Cfg") << QByteArray("saveCfg") << "fc 16 addr 904";
    }

    // On the Measurement tab nothing of the board's settings has been read:
    // a save that carries them over is refused with a message.
    void savesWaitForTheBoardsValues()
    {
        QFETCH(QByteArray, save);
        QFETCH(QString, request);

        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
        QVERIFY(QMetaObject::invokeMethod(&rig.master, save.constData()));
        QVERIFY(rig.servesMore(3));

        for (const QString &served : rig.boardRequests())
            QVERIFY2(!served.startsWith(request), qPrintable(served));
        QCOMPARE(rig.seen.messages.size(), 1);
        QVERIFY2(rig.seen.messages.first().contains("have not been read from this board yet"),
                 qPrintable(rig.seen.messages.first()));
    }

    void failedSequenceStepIsReported_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("failure");

        QTest::newRow("reset command refused")
            << int(ModbusMaster::SettingsTab) << QByteArray("resetToDefault")
            << QStringList{"--exception", "1:3@923"}
            << "write to register 923: Illegal data value!";
        QTest::newRow("unlock lost")
            << int(ModbusMaster::SettingsTab) << QByteArray("resetToDefault")
            << QStringList{"--drop", "1@924"} << "write to register 924: Response timout!";
        QTest::newRow("offset command refused, Calibration tab")
            << int(ModbusMaster::CalibrationTab) << QByteArray("calcIOffsets")
            << QStringList{"--exception", "1:4@919"}
            << "write to register 919: Slave device failure!";
        QTest::newRow("registration data lost")
            << int(ModbusMaster::RegisterTab) << QByteArray("saveRegData")
            << QStringList{"--drop", "1@909"} << "write to register 909: Response timout!";
    }

    // Success only when every write of the sequence was answered; a failed
    // step is named, on every tab.
    void failedSequenceStepIsReported()
    {
        QFETCH(int, tab);
        QFETCH(QByteArray, command);
        QFETCH(QStringList, faults);
        QFETCH(QString, failure);

        Rig rig;
        QVERIFY(rig.start(faults, "1000")); // lost replies time out
        rig.connectOn(tab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
        QVERIFY(QMetaObject::invokeMethod(&rig.master, command.constData()));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.seen.messages.isEmpty(), Waits::EventMs);
        // A second report of the sequence would come with the next replies.
        QVERIFY(rig.servesMore(3));
        QCOMPARE(rig.seen.messages.size(), 1);
        const QString message = rig.seen.messages.first();
        QVERIFY2(message.startsWith("<font color='Red'>") && message.contains(failure),
                 qPrintable(message));
    }

    // Once started, a sequence runs to its end whatever the tab: no command
    // is left pending without its unlock, to go out at a later moment.
    void sequenceIsNotSplitByATabChange()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.statuses.contains(readOk), Waits::EventMs);
        rig.master.resetToDefault();
        QTRY_VERIFY_WITH_TIMEOUT(isSequenceRunning(rig.master), Waits::EventMs);
        rig.master.tabChanged(ModbusMaster::MeasurementTab);

        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.messages.value(0), restartMessage, Waits::EventMs);
        const QStringList served = rig.boardRequests();
        const int unlock = served.indexOf("fc 6 addr 924 count 1");
        QVERIFY(unlock >= 0);
        QCOMPARE(served.mid(unlock, 3),
                 (QStringList{"fc 6 addr 924 count 1", "fc 6 addr 923 count 1",
                              "fc 6 addr 924 count 1"}));
    }

    // A board whose numbers have fewer than nine digits: the page fills its
    // fields from them, and a Save with nothing edited writes them back as
    // they are.
    void unchangedRegistrationSaveKeepsTheNumbers()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::RegisterTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.registration.size() == 3, Waits::EventMs);
        rig.master.setSerialNumber_1("1");
        rig.master.setSerialNumber_2("23");
        rig.master.setFirmwareVersion_1("50101");
        rig.master.setFirmwareVersion_2("1");
        rig.master.setConfigurationCode("1023");
        rig.master.saveRegData();
        const QStringList held{"1023", "50101001", "1023"};
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.registration, held, Waits::EventMs);

        rig.master.closeConnection();
        RegisterTab page(&rig.master, nullptr);
        rig.seen.messages.clear();
        rig.connectOn(ModbusMaster::RegisterTab);
        QTRY_VERIFY_WITH_TIMEOUT(page.filled, Waits::EventMs);
        page.saveButton->setEnabled(true);
        QStringList asked;
        const ModalAnswerer confirm(ModalAnswerer::confirmAndRecord(&asked));
        QTest::mouseClick(page.saveButton, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.seen.messages.value(0), restartMessage, Waits::EventMs);
        // Replies read before the save may still be on their way: look at
        // what the board holds a few passes later.
        const int reads = rig.boardRequests().filter("fc 3 addr 909 ").size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().filter("fc 3 addr 909 ").size() >= reads + 3,
                                 Waits::EventMs);
        QCOMPARE(rig.seen.registration, held);
    }
};

QTEST_MAIN(TestDataSafety)
#include "tst_datasafety.moc"
