// The Board's typed saves, commands and calibrations against the virtual
// board: what reaches the board's registers, what is refused before
// anything goes out, and that an operation that stops leaves nothing of
// itself queued for later.
#include "device/board.h"
#include "device/boardmap.h"
#include "device/boardreader.h"
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/waits.h"

#include "boardcodes.h"

#include <QHash>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int readTimeoutMs = Waits::EventMs;
using Writes = QList<QList<int>>;
using Operation = std::function<Outcome(Board &)>;

QList<int> words(quint32 v)
{
    return {int(v >> 16), int(v & 0xFFFF)};
}

QList<int> floatWords(const QList<float> &values)
{
    QList<int> registers;
    for (float f : values) {
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        registers += words(bits);
    }
    return registers;
}

QList<int> repeated(int value, int count)
{
    QList<int> list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list;
}

Reference reference(Reference::Quantity quantity, int first, const QList<float> &values)
{
    Reference r;
    r.quantity = quantity;
    r.first = first;
    r.values = values;
    return r;
}

Configuration configuration(int mode, int periods)
{
    Configuration c;
    c.mode = mode;
    c.delayBefore = 1800;
    c.delayAfter = 1800;
    c.periods = periods;
    return c;
}

CommSettings commSettings(int unitId, int delayBefore, int delayAfter)
{
    CommSettings s;
    s.unitId = unitId;
    s.mode = 1;
    s.delayBefore = delayBefore;
    s.delayAfter = delayAfter;
    return s;
}

// Every operation the tests name, by the name in their tables.
const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> all{
        {"sensitivities",
         [](Board &b) {
             return b.save(Sensitivities{QList<int>{-10, 250} + repeated(100, 10)});
         }},
        {"Vscr codes",
         [](Board &b) {
             return b.save(VscrCodes{QList<int>{3, 0, 1, 2} + repeated(1, 8)});
         }},
        {"configuration", [](Board &b) { return b.save(configuration(0, 75)); }},
        {"comm settings", [](Board &b) { return b.save(commSettings(1, 1000, 1200)); }},
        {"counters",
         [](Board &b) {
             return b.save(Counters{{1, 2, 3, 4}});
         }},
        {"roll values",
         [](Board &b) {
             return b.save(RollValues{{500, 600, 700, 800}});
         }},
        {"counter modes",
         [](Board &b) {
             return b.save(CounterModes{{3, 2, 1, 0}});
         }},
        {"registration",
         [](Board &b) {
             return b.save(Registration{240001002, 230512003, 123456789});
         }},
        {"reset", [](Board &b) { return b.run(BoardCommand::ResetToDefaults); }},
        {"current offsets", [](Board &b) { return b.run(BoardCommand::CurrentOffsets); }},
        {"voltage 1 offset", [](Board &b) { return b.run(BoardCommand::Voltage1Offset); }},
        {"voltage 2 offset", [](Board &b) { return b.run(BoardCommand::Voltage2Offset); }},
        {"voltage 3 offset", [](Board &b) { return b.run(BoardCommand::Voltage3Offset); }},
        {"current reference 5",
         [](Board &b) { return b.calibrate(reference(Reference::Current, 5, {2.5f})); }},
        {"voltage references",
         [](Board &b) {
             return b.calibrate(reference(Reference::Voltage, 1, {231.5f, 229.25f, 24.5f}));
         }},
        // Refused ones.
        {"sensitivity past 16 bits",
         [](Board &b) { return b.save(Sensitivities{QList<int>{40000} + repeated(100, 11)}); }},
        {"eleven sensitivities", [](Board &b) { return b.save(Sensitivities{repeated(100, 11)}); }},
        {"Vscr code 4", [](Board &b) { return b.save(VscrCodes{repeated(4, 12)}); }},
        {"unit ID 0", [](Board &b) { return b.save(commSettings(0, 1800, 1800)); }},
        {"periods past 16 bits", [](Board &b) { return b.save(configuration(0, 70000)); }},
        {"mode 2", [](Board &b) { return b.save(configuration(2, 50)); }},
        {"counter mode 4",
         [](Board &b) {
             return b.save(CounterModes{{0, 1, 2, 4}});
         }},
        {"roll value negative",
         [](Board &b) {
             return b.save(RollValues{{-1, 0, 0, 0}});
         }},
        {"reference not a number",
         [](Board &b) { return b.calibrate(reference(Reference::Current, 1, {std::nanf("")})); }},
        {"reference zero",
         [](Board &b) { return b.calibrate(reference(Reference::Voltage, 2, {0.0f})); }},
        {"reference past the block",
         [](Board &b) {
             return b.calibrate(reference(Reference::Voltage, 3, {230.f, 230.f}));
         }},
        {"voltage reference above 1000",
         [](Board &b) { return b.calibrate(reference(Reference::Voltage, 1, {1001.f})); }},
    };
    return all;
}

int writeCount(const QStringList &requests)
{
    int writes = 0;
    for (const QString &r : requests)
        writes +=
            r.startsWith(QLatin1String("fc 6 ")) || r.startsWith(QLatin1String("fc 16 ")) ? 1 : 0;
    return writes;
}

enum ClosingWrites { ClosingWritesCounted, ClosingWritesKept };

// Writes still queued or marked, and a sequence waiting for its closing
// write. Reads queued ahead (the serial number's) are none; so is the
// closing write of a sequence, and the sequence it closes, with
// ClosingWritesKept.
int writesLeft(ModbusMaster &master, ClosingWrites closing = ClosingWritesCounted)
{
    const PollingMaster::WriteBacklog backlog = master.writeBacklog();
    int left = backlog.marked;
    bool closingQueued = false;
    for (const PendingWrite &w : master.queuedWrites()) {
        const bool closes = w.closesSequence && !w.opensSequence;
        closingQueued = closingQueued || closes;
        if (BoardMap::schedule().at(w.index).kind != BoardMap::Read &&
            !(closes && closing == ClosingWritesKept))
            ++left;
    }
    if (backlog.sequenceRunning && !(closingQueued && closing == ClosingWritesKept))
        ++left;
    return left;
}

// Lets the engine poll on for a while: the running-mode flag, read on every
// tab, is asked `reads` more times.
void pollOn(Rig &rig, int reads)
{
    const int before = rig.boardRequests().count("fc 3 addr 907 count 1");
    QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().count("fc 3 addr 907 count 1") >= before + reads,
                             Waits::EventMs);
}

// Freezes the board as if it stopped answering, and wakes it however the
// test ends.
class Frozen
{
public:
    explicit Frozen(const BoardProcess &board) : pid(pid_t(board.processId()))
    {
        ::kill(pid, SIGSTOP);
    }
    ~Frozen() { ::kill(pid, SIGCONT); }

private:
    pid_t pid;
};

} // namespace

class tst_BoardOperations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { sharedRig.reset(); }

    // The Board's waits run in the master's thread, and a write's answer
    // reaches them as a signal queued from the tick thread. A waiting
    // thread held up past its deadline on a busy machine finds the answer
    // in its event queue when it looks again: it is taken, not reported as
    // no answer in time.
    void waitTakesAnAnswerThatCameBeforeItsDeadlineWasChecked_data()
    {
        QTest::addColumn<bool>("answerQueued");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("answer queued, deadline passed") << true << 0 << true;
        QTest::newRow("answer queued, time left") << true << 60000 << true;
        QTest::newRow("no answer, deadline passed") << false << 0 << false;
    }
    void waitTakesAnAnswerThatCameBeforeItsDeadlineWasChecked()
    {
        QFETCH(bool, answerQueued);
        QFETCH(int, timeoutMs);
        QFETCH(bool, answered);
        QObject waiter;
        bool answer = false;
        if (answerQueued) {
            // Sent from another thread, as the tick thread delivers; joined
            // before the wait starts, so the answer is there before the
            // waiting thread first looks at the clock.
            std::thread tick([&waiter, &answer] {
                QMetaObject::invokeMethod(
                    &waiter, [&answer] { answer = true; }, Qt::QueuedConnection);
            });
            tick.join();
        }
        QCOMPARE(BoardReader::waitUntil([&answer] { return answer; }, timeoutMs), answered);
    }

    void operationReachesTheBoard_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("address");
        QTest::addColumn<QList<int>>("registers");
        // Sent inside the unlock / lock sequence of the access register.
        QTest::addColumn<bool>("guarded");
        // A value read back from the board afterwards (none: not readable).
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<quint32>("expected");

        QTest::newRow("sensitivities")
            << "sensitivities" << 939 << (QList<int>{65526, 250} + repeated(100, 10)) << false
            << "sensitivity 1" << 65526u;
        QTest::newRow("Vscr codes")
            << "Vscr codes" << 966 << (QList<int>{3, 0, 1, 2} + repeated(1, 8)) << false
            << "Vscr code 1" << 3u;
        QTest::newRow("configuration") << "configuration" << 904 << QList<int>{0, 1800, 1800, 0, 75}
                                       << false << "periods" << 75u;
        QTest::newRow("comm settings")
            << "comm settings" << 900 << QList<int>{1, 19200, 2, 1, 1, 1000, 1200} << false
            << "delay after" << 1200u;
        QTest::newRow("counters") << "counters" << 304 << QList<int>{1, 2, 3, 4} << false
                                  << QString() << 0u;
        QTest::newRow("roll values") << "roll values" << 929 << QList<int>{500, 600, 700, 800}
                                     << false << "roll value 4" << 800u;
        QTest::newRow("counter modes")
            << "counter modes" << 933 << QList<int>{3, 2, 1, 0} << false << "counter mode 1" << 3u;
        QTest::newRow("registration")
            << "registration" << 909 << (words(240001002) + words(230512003) + words(123456789))
            << true << "serial number" << 240001002u;
        QTest::newRow("reset") << "reset" << 923 << QList<int>{BoardCodes::resetCode} << true
                               << QString() << 0u;
        QTest::newRow("current offsets")
            << "current offsets" << 919 << QList<int>{BoardCodes::offsetCodeI} << true << QString()
            << 0u;
        QTest::newRow("voltage 1 offset")
            << "voltage 1 offset" << 920 << QList<int>{BoardCodes::offsetCodeV1} << true
            << QString() << 0u;
        QTest::newRow("voltage 2 offset")
            << "voltage 2 offset" << 921 << QList<int>{BoardCodes::offsetCodeV2} << true
            << QString() << 0u;
        QTest::newRow("voltage 3 offset")
            << "voltage 3 offset" << 922 << QList<int>{BoardCodes::offsetCodeV3} << true
            << QString() << 0u;
        QTest::newRow("current reference 5")
            << "current reference 5" << 1016 << floatWords({2.5f}) << false << QString() << 0u;
        QTest::newRow("voltage references")
            << "voltage references" << 1032 << floatWords({231.5f, 229.25f, 24.5f}) << false
            << QString() << 0u;
    }

    // On the Measurement tab, whose polls write none of these blocks.
    void operationReachesTheBoard()
    {
        QFETCH(QString, operation);
        QFETCH(int, address);
        QFETCH(QList<int>, registers);
        QFETCH(bool, guarded);
        QFETCH(QString, readBack);
        QFETCH(quint32, expected);
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        QVERIFY(
            BoardReader(rig.master).readBlocks({ModbusMaster::RegistrationRead}, readTimeoutMs));
        Board board(rig.master);
        board.setOperationTimeout(readTimeoutMs);

        const Outcome outcome = operations().value(operation)(board);

        QVERIFY2(outcome.ok(), qPrintable(outcome.text));
        QCOMPARE(rig.boardWrites(address), Writes{registers});
        QCOMPARE(rig.boardWrites(924),
                 guarded ? (Writes{{BoardCodes::unlockCode}, {1}}) : Writes{});
        QCOMPARE(writeCount(rig.boardRequests()), guarded ? 3 : 1);
        QCOMPARE(writesLeft(rig.master), 0);
        if (!readBack.isEmpty())
            QCOMPARE(valueOf(BoardReader(rig.master).readAll(readTimeoutMs), readBack), expected);
        QCOMPARE(rig.master.shownTab(), int(ModbusMaster::MeasurementTab));
    }

    void refusedWithNothingSent_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("connected");
        QTest::newRow("not connected") << "sensitivities" << false;
        QTest::newRow("command, not connected") << "reset" << false;
        QTest::newRow("registration, not connected") << "registration" << false;
        QTest::newRow("reference, not connected") << "current reference 5" << false;
        for (const char *name : {"sensitivity past 16 bits", "eleven sensitivities", "Vscr code 4",
                                 "unit ID 0", "periods past 16 bits", "mode 2", "counter mode 4",
                                 "roll value negative", "reference not a number", "reference zero",
                                 "reference past the block", "voltage reference above 1000"})
            QTest::newRow(name) << QString(name) << true;
    }

    // The connected rows share one board: none of them may send anything,
    // so the board's count of writes stays 0 over all of them.
    void refusedWithNothingSent()
    {
        QFETCH(QString, operation);
        QFETCH(bool, connected);
        Rig unconnected;
        Rig *rig = &unconnected;
        if (connected) {
            if (!sharedRig) {
                sharedRig = std::make_unique<Rig>();
                QVERIFY(sharedRig->start());
                // No tab: a pass is the running-mode read alone, so that
                // polling on after each row is short.
                sharedRig->connectOn(-1);
                QVERIFY(BoardReader(sharedRig->master)
                            .readBlocks({ModbusMaster::RegistrationRead}, readTimeoutMs));
            }
            rig = sharedRig.get();
        } else {
            QVERIFY(unconnected.start());
        }
        Board board(rig->master);
        board.setOperationTimeout(readTimeoutMs);

        const Outcome outcome = operations().value(operation)(board);

        QCOMPARE(outcome.kind, Outcome::Refused);
        QVERIFY(!outcome.text.isEmpty());
        QCOMPARE(writesLeft(rig->master), 0);
        // A write queued or marked goes out ahead of the next poll read.
        if (connected)
            pollOn(*rig, 1);
        QCOMPARE(writeCount(rig->boardRequests()), 0);
    }

    // The port opened again and the device behind it has not answered the
    // serial number's read: it may be another board, which gets nothing.
    void refusedWhileTheBoardIsUnknown()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        QVERIFY(
            BoardReader(rig.master).readBlocks({ModbusMaster::RegistrationRead}, readTimeoutMs));
        BoardProcess silent;
        silent.setLinkPath(rig.board.linkPath());
        rig.board.stop();
        QVERIFY(silent.start({"--verbose", "--drop", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(rig.master.identityUnknown(), Waits::EventMs);
        QVERIFY(rig.master.isConnected());
        Board board(rig.master);
        board.setOperationTimeout(readTimeoutMs);

        QCOMPARE(board.save(configuration(0, 75)).kind, Outcome::Refused);
        QCOMPARE(board.run(BoardCommand::CurrentOffsets).kind, Outcome::Refused);

        QCOMPARE(writesLeft(rig.master), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromLatin1(silent.standardError()).count("fc 3 addr 909 count 6") >= 2,
            Waits::EventMs);
        QVERIFY2(
            !QString::fromLatin1(silent.standardError()).contains(QRegularExpression("fc (6|16) ")),
            silent.standardError().constData());
    }

    void boardExceptionIsTheOutcome_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code");
        QTest::newRow("block write") << "sensitivities"
                                     << "1:4@939" << 4;
        QTest::newRow("command of a sequence") << "reset"
                                               << "1:2@923" << 2;
        QTest::newRow("registration data") << "registration"
                                           << "1:3@909" << 3;
        QTest::newRow("reference") << "current reference 5"
                                   << "1:4@1016" << 4;
    }

    // The board refuses the write; whatever of the operation had not gone
    // out yet (the closing lock of a sequence) is taken back.
    void boardExceptionIsTheOutcome()
    {
        QFETCH(QString, operation);
        QFETCH(QString, fault);
        QFETCH(int, code);
        Rig rig;
        QVERIFY(rig.start({"--exception", fault}));
        rig.connectOn(ModbusMaster::MeasurementTab);
        // Not the serial number's read: the fault may strike it too.
        pollOn(rig, 1);
        Board board(rig.master);
        board.setOperationTimeout(readTimeoutMs);

        const Outcome outcome = operations().value(operation)(board);

        QCOMPARE(outcome.kind, Outcome::Exception);
        QCOMPARE(outcome.exceptionCode, code);
        QVERIFY(outcome.address != 0);
        // The closing lock of a sequence may have been under way already
        // when the refusal came: it may still reach the board, as the lock
        // after the unlock, and nothing else of the operation does.
        QTRY_COMPARE_WITH_TIMEOUT(writesLeft(rig.master), 0, Waits::EventMs);
        const int writes = writeCount(rig.boardRequests()) - rig.boardWrites(924).size();
        pollOn(rig, 2);
        QCOMPARE(writeCount(rig.boardRequests()) - rig.boardWrites(924).size(), writes);
        const Writes access = rig.boardWrites(924);
        QVERIFY(access.isEmpty() || access.first() == QList<int>{BoardCodes::unlockCode});
        QVERIFY(access.size() <= 1 || access.at(1) == QList<int>{1});
        QVERIFY(access.size() <= 2);
    }

    void stopsWithNothingLeftQueued_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("disconnect");
        QTest::newRow("sequence, wait runs out") << "reset" << false;
        QTest::newRow("block, wait runs out") << "configuration" << false;
        QTest::newRow("sequence, connection closed") << "registration" << true;
        QTest::newRow("reference, connection closed") << "voltage references" << true;
    }

    // The board stops answering; the operation ends when its own wait runs
    // out, long before the engine's response time-out, or when the
    // connection is closed meanwhile. Nothing of it may go out afterwards:
    // not the command of a sequence whose unlock went out, not a block.
    void stopsWithNothingLeftQueued()
    {
        QFETCH(QString, operation);
        QFETCH(bool, disconnect);
        Rig rig;
        // The engine waits long for each reply; the operation not.
        QVERIFY(rig.start({}, "3000"));
        rig.connectOn(ModbusMaster::MeasurementTab);
        QVERIFY(
            BoardReader(rig.master).readBlocks({ModbusMaster::RegistrationRead}, readTimeoutMs));
        Board board(rig.master);
        board.setOperationTimeout(disconnect ? 60000 : 200);
        Outcome outcome;
        {
            const Frozen frozen(rig.board);
            if (disconnect)
                QTimer::singleShot(100, &rig.master, [&rig] { rig.master.closeConnection(); });
            outcome = operations().value(operation)(board);
            // The lock after an unlock that went out stays, so the board is
            // not left unlocked; nothing else of the operation does.
            QCOMPARE(writesLeft(rig.master, ClosingWritesKept), 0);
        }

        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.kind, disconnect ? Outcome::PortGone : Outcome::Timeout);
        if (disconnect)
            return;
        // The woken board works off the request that reached its line while
        // it was frozen, then hears only the lock after it.
        QTRY_COMPARE_WITH_TIMEOUT(writesLeft(rig.master), 0, 60000);
        pollOn(rig, 3);
        const QStringList requests = rig.boardRequests();
        QVERIFY2(writeCount(requests) - rig.boardWrites(924).size() <= 1,
                 qPrintable(requests.join('\n')));
        QCOMPARE(rig.boardWrites(923), Writes{});
        const Writes access = rig.boardWrites(924);
        QVERIFY(access.isEmpty() || access == (Writes{{BoardCodes::unlockCode}, {1}}));
    }

    void failedStepSendsNoLaterStepButTheLock_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("command");
        QTest::newRow("registration") << "registration" << 909;
        QTest::newRow("reset") << "reset" << 923;
    }

    // The answers to the unlock and the lock come back spoiled: the unlock
    // may have taken, so the command never goes out but the lock does, and
    // the outcome says the board may be left unlocked since the lock's
    // answer was spoiled as well.
    void failedStepSendsNoLaterStepButTheLock()
    {
        QFETCH(QString, operation);
        QFETCH(int, command);
        Rig rig;
        QVERIFY(rig.start({"--bad-crc", "1@924"}));
        rig.connectOn(ModbusMaster::MeasurementTab);
        pollOn(rig, 1);
        Board board(rig.master);
        board.setOperationTimeout(readTimeoutMs);

        const Outcome outcome = operations().value(operation)(board);

        QCOMPARE(outcome.kind, Outcome::Crc);
        QVERIFY2(outcome.text.contains("the board may be left unlocked"), qPrintable(outcome.text));
        QTRY_COMPARE_WITH_TIMEOUT(writesLeft(rig.master), 0, 60000);
        pollOn(rig, 2);
        QCOMPARE(rig.boardWrites(924), (Writes{{BoardCodes::unlockCode}, {1}}));
        QCOMPARE(rig.boardWrites(command), Writes{});
    }

    void writesDroppedBeforeTheyLeft_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::addColumn<QString>("scanMs");
        // A wait before each request far longer than the test's moment.
        QTest::newRow("connection closed") << true << "30000";
        QTest::newRow("a page's command queued meanwhile") << false << "1500";
    }

    // The operation's first write waits its turn (a long scan wait) when
    // the connection closes: nothing of it left, and the outcome says so,
    // so a restore records it "not sent". A page's command queued
    // meanwhile goes out after the operation, which it leaves whole.
    void writesDroppedBeforeTheyLeft()
    {
        QFETCH(bool, disconnect);
        QFETCH(QString, scanMs);
        Rig rig;
        QVERIFY(rig.start());
        rig.master.setNewScanRate(scanMs);
        rig.connectOn(ModbusMaster::MeasurementTab);
        // The engine has chosen a poll request and counts down the wait
        // before it (over 20 of its 49 ticks left): the operation and the
        // page's command are both queued before anything of either is
        // chosen.
        if (!disconnect)
            QTRY_VERIFY_WITH_TIMEOUT(rig.master.countdowns().scan > 20, 60000);
        Board board(rig.master);
        board.setOperationTimeout(60000);
        QTimer::singleShot(disconnect ? 100 : 0, &rig.master, [&rig, disconnect] {
            if (disconnect)
                rig.master.closeConnection();
            else
                rig.master.resetToDefault();
        });

        const Outcome outcome = operations().value("registration")(board);

        if (disconnect) {
            QCOMPARE(outcome.kind, Outcome::NotSent);
            QVERIFY(rig.boardWrites(924).isEmpty());
            return;
        }
        QVERIFY2(outcome.ok(), qPrintable(outcome.text));
        QTRY_COMPARE_WITH_TIMEOUT(rig.boardWrites(923).size(), 1, 60000);
        QCOMPARE(rig.boardWrites(909).size(), 1);
    }

private:
    std::unique_ptr<Rig> sharedRig;
};

QTEST_GUILESS_MAIN(tst_BoardOperations)
#include "tst_boardoperations.moc"
