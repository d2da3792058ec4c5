// Every write a page makes is in the journal before its first frame leaves,
// names the board it went to, and is completed with what became of it; a
// journal that cannot record stops the write before anything is sent.
#include "device/board.h"
#include "device/modbusmaster.h"
#include "device/writejournal.h"
#include "support/boardrig.h"
#include "support/statustexts.h"
#include "support/waits.h"

#include "boardcodes.h"

#include <QtTest>
#include <functional>

namespace {

// Keeps what the master tells it, and checks at each begin() that the
// board has not yet served a write at the operation's address.
class TestJournal : public WriteJournal
{
public:
    struct Entry
    {
        Operation operation;
        bool wireClean = false;
        QString serialLater;
        QString outcome;
        QString detail;
    };

    std::function<bool()> wireClean;
    bool refuse = false;
    QList<Entry> entries;

    qint64 begin(const Operation &operation, QString *refusal) override
    {
        if (refuse) {
            *refusal = QStringLiteral("the test's database is down");
            return -1;
        }
        entries.append({operation, wireClean(), QString(), QString(), QString()});
        return entries.size();
    }
    void boardIdentified(qint64 id, const QString &boardSerial) override
    {
        entries[int(id) - 1].serialLater = boardSerial;
    }
    void finish(qint64 id, const QString &outcome, const QString &detail) override
    {
        Entry &e = entries[int(id) - 1];
        QVERIFY2(e.outcome.isEmpty(), "a record is completed once");
        e.outcome = outcome;
        e.detail = detail;
    }
};

// A journal attached to the master for the length of a test, taking any
// begin(), and detached however the test ends.
class AttachedJournal : public TestJournal
{
public:
    explicit AttachedJournal(ModbusMaster &master) : master(master)
    {
        wireClean = [] { return true; };
        master.setWriteJournal(this);
    }
    ~AttachedJournal() override { master.setWriteJournal(nullptr); }
    AttachedJournal(const AttachedJournal &) = delete;
    AttachedJournal &operator=(const AttachedJournal &) = delete;

private:
    ModbusMaster &master;
};

struct Operation
{
    int tab;
    int address;
    std::function<void(ModbusMaster &)> press;
    QString name;
    QString valuesPart;
};

const QMap<QString, Operation> &operations()
{
    static const QMap<QString, Operation> table{
        {"block write",
         {ModbusMaster::SettingsTab, 939,
          [](ModbusMaster &m) {
              m.setSens_3("250");
              m.saveSensitivity();
          },
          "Save Sensitivity", "sensitivity 3=250;"}},
        {"block with the board's own values",
         {ModbusMaster::SettingsTab, 904,
          [](ModbusMaster &m) {
              m.setNewAvgTime("64");
              m.saveCfg();
          },
          "Save Cfg", "periods=64;"}},
        {"calibration reference",
         {ModbusMaster::CalibrationTab, 1012,
          [](ModbusMaster &m) {
              m.setICal_3("2.5");
              m.calcI3Coef();
          },
          "Calibrate NOW! of sensor 3", "sensor reference 3=2.5;"}},
        {"guarded command",
         {ModbusMaster::CalibrationTab, 919, [](ModbusMaster &m) { m.calcIOffsets(); },
          "Calculate I Offsets",
          QStringLiteral("offset command=%1;").arg(BoardCodes::offsetCodeI)}},
        {"registration",
         {ModbusMaster::SettingsTab, 909,
          [](ModbusMaster &m) {
              m.setSerialNumber_1("241216");
              m.setSerialNumber_2("042");
              m.setFirmwareVersion_1("240101");
              m.setFirmwareVersion_2("001");
              m.setConfigurationCode("7");
              m.saveRegData();
          },
          "Save register data", "serial number=241216042;"}},
    };
    return table;
}

} // namespace

class TestWriteJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("outcome");
        // What the window says of it, beside the status texts.
        QTest::addColumn<QString>("result");
        const QMap<QString, QString> written{
            {"block write", "Sensitivities 1-12 written"},
            {"block with the board's own values", "Mode, delays and periods written"},
            {"calibration reference",
             "Current reference 3 written: the board calculates its coefficient"},
            {"guarded command", "Current offsets calculated"},
            {"registration", "Registration data written"}};
        for (const QString &name : ::operations().keys())
            QTest::addRow("%s", qPrintable(name))
                << name << QStringList() << "written" << written.value(name);
        QTest::newRow("block write refused by the board")
            << "block write" << QStringList{"--exception", "1:3@939"} << "refused"
            << "Sensitivity not saved: the board answered exception 3, illegal data value";
        QTest::newRow("guarded command refused by the board")
            << "guarded command" << QStringList{"--exception", "1:3@919"} << "refused"
            << "Current offsets not carried out: the board answered exception 3, illegal data "
               "value";
        QTest::newRow("block write never answered")
            << "block write" << QStringList{"--drop", "1@939"} << "not answered"
            << "Sensitivity not saved: the board did not answer in time; it may or may not have "
               "taken it";
    }

    // Recorded before the frame, with the board's serial number (read
    // ahead of the write where the page does not poll it), the values as
    // sent, and the outcome.
    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, faults);
        QFETCH(QString, outcome);
        QFETCH(QString, result);
        const Operation &op = ::operations()[operation];
        Rig rig;
        QVERIFY(rig.start(QStringList{"--serial", "231004099"} + faults));
        QStringList results;
        QObject::connect(&rig.master, &ModbusMaster::writeResult,
                         [&results](const QString &text) { results << text; });
        TestJournal journal;
        journal.wireClean = [&rig, &op] { return rig.boardWrites(op.address).isEmpty(); };
        rig.master.setWriteJournal(&journal);
        rig.connectOn(op.tab);
        // The page's reads have been answered: a Save may carry the board's values.
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > 8, Waits::EventMs);

        op.press(rig.master);
        QCOMPARE(journal.entries.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!journal.entries.at(0).outcome.isEmpty(), Waits::EventMs);

        const TestJournal::Entry &e = journal.entries.at(0);
        QVERIFY2(e.wireClean, "recorded before the first frame");
        QCOMPARE(e.operation.name, op.name);
        QVERIFY2(e.operation.values.contains(op.valuesPart), qPrintable(e.operation.values));
        QCOMPARE(e.operation.boardSerial.isEmpty() ? e.serialLater : e.operation.boardSerial,
                 QString("231004099"));
        QCOMPARE(e.outcome, outcome);
        QTRY_COMPARE_WITH_TIMEOUT(results, QStringList{result}, Waits::EventMs);
        if (outcome == QLatin1String("written"))
            QVERIFY(!rig.boardWrites(op.address).isEmpty());
        else
            QVERIFY2(!e.detail.isEmpty(), "a failure says why");
        rig.master.setWriteJournal(nullptr);
    }

    // A journal that cannot record: the user is told, and the board never
    // sees the write, while polling goes on.
    void unrecordableWriteIsNotSent()
    {
        Rig rig;
        QVERIFY(rig.start());
        TestJournal journal;
        journal.refuse = true;
        rig.master.setWriteJournal(&journal);
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > 8, Waits::EventMs);

        for (const Operation &op : ::operations())
            op.press(rig.master);
        const int requestsBefore = rig.boardRequests().size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > requestsBefore + 8, Waits::EventMs);

        for (const Operation &op : ::operations())
            QVERIFY2(rig.boardWrites(op.address).isEmpty(), qPrintable(op.name));
        QVERIFY(journal.entries.isEmpty());
        QCOMPARE(rig.seen.messages.size(), ::operations().size());
        for (const QString &message : qAsConst(rig.seen.messages))
            QVERIFY2(message.contains("the test's database is down"), qPrintable(message));
        rig.master.setWriteJournal(nullptr);
    }

    // The serial number read ahead of a command fails (the board never
    // answers that read): the command itself goes out, succeeds, and is
    // reported as it went, not as a failed step of its sequence.
    void failedReadAheadIsNoStepOfTheCommand()
    {
        Rig rig;
        QVERIFY(rig.start({"--drop", "1@909"}));
        TestJournal journal;
        journal.wireClean = [] { return true; };
        rig.master.setWriteJournal(&journal);
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > 8, Waits::EventMs);
        rig.master.resetToDefault();
        QTRY_VERIFY_WITH_TIMEOUT(
            !journal.entries.isEmpty() && !journal.entries.at(0).outcome.isEmpty(), Waits::EventMs);
        QCOMPARE(journal.entries.at(0).outcome, QString("written"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.seen.messages.isEmpty(), Waits::EventMs);
        QCOMPARE(rig.seen.messages, QStringList{StatusTexts::restartMessage});
        rig.master.setWriteJournal(nullptr);
    }

    // Writes the connection ends under are recorded as such, not left open:
    // one on the wire waiting for its answer, one still queued behind it.
    void disconnectCompletesTheOpenRecords()
    {
        Rig rig;
        // The answer comes long after the close, within the time-out.
        QVERIFY(rig.start({"--late", "1:2000@939"}, "3000"));
        TestJournal journal;
        journal.wireClean = [] { return true; };
        rig.master.setWriteJournal(&journal);
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > 8, Waits::EventMs);
        rig.master.setSens_1("11");
        rig.master.saveSensitivity();
        // Built and on its way: the board logs a request only as it answers.
        const auto sent = [&rig] {
            return !rig.master.requestValues(ModbusMaster::SensitivityWrite).pending;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sent(), Waits::EventMs);
        rig.master.saveCfg();
        rig.master.closeConnection();
        QCOMPARE(journal.entries.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!journal.entries.at(1).outcome.isEmpty(), Waits::EventMs);
        QCOMPARE(journal.entries.at(0).outcome, QString("not answered"));
        QCOMPARE(journal.entries.at(1).outcome, QString("not sent"));
        // The late answer goes out (the board logs the write as it
        // answers); then the board's log is complete.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(939).isEmpty(), Waits::EventMs);
        QVERIFY(rig.endRun());
        QCOMPARE(rig.boardWrites(939).size(), 1);
        QVERIFY(rig.boardWrites(904).isEmpty());
        rig.master.setWriteJournal(nullptr);
    }

    // The record names the port the write went out on: a numbered port by
    // its name, and the connected one while another port is picked but not
    // connected yet.
    void recordNamesThePortTheWriteWentTo()
    {
        Rig rig;
        QVERIFY(rig.start());
        AttachedJournal journal(rig.master);
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > 8, 60000);
        rig.master.setPortPath(QStringLiteral("/dev/ttyUSB7"));
        ::operations().value("block write").press(rig.master);
        QCOMPARE(journal.entries.size(), 1);
        QCOMPARE(journal.entries.at(0).operation.port, QString("COM4"));
        QTRY_COMPARE_WITH_TIMEOUT(journal.entries.at(0).outcome, QString("written"), 60000);
    }

    // The command of a guarded sequence has been chosen to go next, and the
    // connection ends before its frame is built: the board never got it.
    void commandChosenButNotSentIsRecordedNotSent()
    {
        Rig rig;
        QVERIFY(rig.start());
        // A long wait before each request leaves time to close in between.
        rig.master.setNewScanRate("3000");
        AttachedJournal journal(rig.master);
        rig.connectOn(ModbusMaster::CalibrationTab);
        ::operations().value("guarded command").press(rig.master);
        // The unlock has been answered and the command taken from the queue:
        // only the lock is left there.
        const auto commandChosen = [&rig] {
            const QList<PendingWrite> queued = rig.master.queuedWrites();
            return rig.boardWrites(924).size() == 1 && queued.size() == 1 &&
                   queued.at(0).closesSequence;
        };
        QTRY_VERIFY_WITH_TIMEOUT(commandChosen(), 60000);
        rig.master.closeConnection();
        QTRY_COMPARE_WITH_TIMEOUT(journal.entries.at(0).outcome, QString("not sent"), 60000);
        QVERIFY(rig.boardWrites(919).isEmpty());
    }

    // A page's Save is marked while another tab is shown, and an operation
    // writes the same block meanwhile: each goes out with its own values,
    // and the page's record is closed by its own frame's answer.
    void operationAndPageWriteOfOneBlockKeepTheirOwnValues()
    {
        Rig rig;
        QVERIFY(rig.start());
        AttachedJournal journal(rig.master);
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.master.requestValues(ModbusMaster::SensitivityRead).answered,
                                 60000);
        rig.master.tabChanged(ModbusMaster::MeasurementTab);
        rig.master.setSens_3("250");
        rig.master.saveSensitivity();
        QCOMPARE(journal.entries.size(), 1);

        Board board(rig.master);
        board.setOperationTimeout(60000);
        QList<int> restored;
        for (int i = 1; i <= 12; ++i)
            restored << 10 * i;
        QVERIFY(board.save(Sensitivities{restored}).ok());
        rig.master.tabChanged(ModbusMaster::SettingsTab);

        QTRY_COMPARE_WITH_TIMEOUT(journal.entries.at(0).outcome, QString("written"), 60000);
        const QList<QList<int>> writes = rig.boardWrites(939);
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0), restored);
        QCOMPARE(writes.at(1).at(2), 250);
    }

    // The first Save's frame is on the line (its answer comes late) when
    // the page is saved again: the first record says what became of the
    // first frame, the second of the second.
    void secondSaveWhileTheFirstIsOnTheWire()
    {
        Rig rig;
        QVERIFY(rig.start({"--late", "1:2500@939"}, "6000"));
        AttachedJournal journal(rig.master);
        rig.connectOn(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.master.requestValues(ModbusMaster::SensitivityRead).answered,
                                 60000);
        rig.master.setSens_3("250");
        rig.master.saveSensitivity();
        const auto sent = [&rig] {
            return !rig.master.requestValues(ModbusMaster::SensitivityWrite).pending;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sent(), 60000);
        QVERIFY(rig.boardWrites(939).isEmpty());
        rig.master.setSens_3("251");
        rig.master.saveSensitivity();

        QTRY_COMPARE_WITH_TIMEOUT(journal.entries.size(), 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(journal.entries.at(1).outcome, QString("written"), 60000);
        QCOMPARE(journal.entries.at(0).outcome, QString("written"));
        const QList<QList<int>> writes = rig.boardWrites(939);
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes.at(0).at(2), 250);
        QCOMPARE(writes.at(1).at(2), 251);
    }

    // A second "Save register data" while the first sequence's unlock is
    // under way: the first writes the numbers it was saved with, then the
    // second its own.
    void secondRegistrationDoesNotRewriteTheFirst()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.master.setNewScanRate("600");
        AttachedJournal journal(rig.master);
        rig.connectOn(ModbusMaster::SettingsTab);
        const auto saveSerial = [&rig](const QString &sequence) {
            rig.master.setSerialNumber_1("241216");
            rig.master.setSerialNumber_2(sequence);
            rig.master.setFirmwareVersion_1("240101");
            rig.master.setFirmwareVersion_2("001");
            rig.master.setConfigurationCode("7");
            rig.master.saveRegData();
        };
        saveSerial("042");
        const auto unlockUnderWay = [&rig] {
            return rig.master.writeBacklog().sequenceRunning && rig.boardWrites(924).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(unlockUnderWay(), 60000);
        saveSerial("043");

        QTRY_COMPARE_WITH_TIMEOUT(rig.boardWrites(909).size(), 2, 60000);
        const QList<QList<int>> writes = rig.boardWrites(909);
        QCOMPARE(writes.at(0).mid(0, 2), (QList<int>{int(241216042u >> 16), 241216042 & 0xFFFF}));
        QCOMPARE(writes.at(1).mid(0, 2), (QList<int>{int(241216043u >> 16), 241216043 & 0xFFFF}));
        QTRY_COMPARE_WITH_TIMEOUT(journal.entries.at(1).outcome, QString("written"), 60000);
        QCOMPARE(journal.entries.at(0).outcome, QString("written"));
        QCOMPARE(journal.entries.at(0).operation.registeredSerial, 241216042u);
    }
};

QTEST_MAIN(TestWriteJournal)
#include "tst_writejournal.moc"
