// Board files against the virtual board: reading every block whatever tab
// is shown, restoring only the differences through the pages' own write
// operations, and finding a board at an address nobody told us.
#include "device/boardcatalogue.h"
#include "device/boarddiff.h"
#include "device/boardfile.h"
#include "device/boardfinder.h"
#include "device/boardreader.h"
#include "device/boardrestorer.h"
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/waits.h"

#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

namespace {

constexpr int readTimeoutMs = Waits::EventMs;
using Writes = QList<QList<int>>;

quint32 floatBits(float f)
{
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

BoardFile changed(BoardValues values, const QList<QPair<QString, quint32>> &changes)
{
    for (BoardValue &v : values)
        for (const auto &change : changes)
            if (v.name == change.first)
                v.raw = change.second;
    return BoardFile(values, QDateTime::currentDateTimeUtc(), QStringLiteral("0.6"));
}

int writeCount(const QStringList &requests)
{
    int writes = 0;
    for (const QString &r : requests)
        writes +=
            r.startsWith(QLatin1String("fc 6 ")) || r.startsWith(QLatin1String("fc 16 ")) ? 1 : 0;
    return writes;
}

// The Measurement tab's own requests in the board's log, in order, with
// every other request left out.
QStringList measurementPolls(const QStringList &requests)
{
    static const QStringList cycle{"fc 3 addr 907 count 1", "fc 3 addr 0 count 24",
                                   "fc 3 addr 72 count 30", "fc 3 addr 300 count 8",
                                   "fc 3 addr 114 count 2"};
    QStringList polls;
    for (const QString &r : requests)
        if (cycle.contains(r))
            polls << r;
    return polls;
}

// Where the schedule skipped or repeated an entry: the first position
// whose request is not the one that follows its predecessor, or -1.
int brokenCycleAt(const QStringList &polls)
{
    static const QStringList cycle{"fc 3 addr 907 count 1", "fc 3 addr 0 count 24",
                                   "fc 3 addr 72 count 30", "fc 3 addr 300 count 8",
                                   "fc 3 addr 114 count 2"};
    for (int i = 1; i < polls.size(); ++i) {
        const int previous = cycle.indexOf(polls.at(i - 1));
        if (polls.at(i) != cycle.at((previous + 1) % cycle.size()))
            return i;
    }
    return -1;
}

// The board read on the Measurement tab, and a file that differs from it in
// five blocks, written in this order: comm, configuration, sensitivities,
// Vscr codes, roll values.
bool startWithFiveBlocksToWrite(Rig &rig, BoardValues *board, BoardFile *file)
{
    if (!rig.start())
        return false;
    rig.connectOn(ModbusMaster::MeasurementTab);
    *board = BoardReader(rig.master).readAll(readTimeoutMs);
    *file = changed(*board, {{"delay after", 2000},
                             {"periods", 75},
                             {"sensitivity 3", 250},
                             {"Vscr code 2", 3},
                             {"roll value 1", 500}});
    return !board->isEmpty();
}

// Runs `act` once, as soon as the board has served its first write: the
// moment a restore is under way.
class AfterFirstWrite
{
public:
    AfterFirstWrite(Rig &rig, std::function<void()> act) : rig(rig), act(std::move(act))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (writeCount(this->rig.boardRequests()) == 0)
                return;
            poll.stop();
            this->act();
        });
        poll.start(2);
    }

private:
    Rig &rig;
    std::function<void()> act;
    QTimer poll;
};

// Block writes still marked in the poll list, and writes still queued.
int writesLeft(ModbusMaster &master)
{
    const PollingMaster::WriteBacklog backlog = master.writeBacklog();
    return backlog.queued + backlog.marked + (backlog.sequenceRunning ? 1 : 0);
}

// Transactions that ended with no reply of their own, as the status line's
// "Response timout!" says.
int timeouts(const QList<Outcome> &outcomes)
{
    return static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome &o) {
        return o.kind == Outcome::Timeout || o.kind == Outcome::Mismatch;
    }));
}

QList<int> withAt(QList<int> list, int index, int value)
{
    list[index] = value;
    return list;
}

} // namespace

class tst_BoardRestore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // On the Measurement tab, whose polls read none of these blocks.
    void readsEveryBlockWhateverTheTab()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        // Queued in the middle of the tab's cycle.
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().contains("fc 3 addr 0 count 24"),
                                 Waits::EventMs);
        const BoardValues values = BoardReader(rig.master).readAll(readTimeoutMs);
        QCOMPARE(values.size(), BoardCatalogue::entries().size());
        QCOMPARE(valueOf(values, "serial number"), 231004017u);
        QCOMPARE(valueOf(values, "configuration code"), 123456789u);
        QCOMPARE(valueOf(values, "periods"), 50u);
        QCOMPARE(valueOf(values, "sensitivity 12"), 100u);
        QCOMPARE(valueOf(values, "Vscr code 2"), 2u);
        QCOMPARE(valueOf(values, "roll value 4"), 10000u);
        QCOMPARE(valueOf(values, "current offset 2"), 65534u); // -2
        QCOMPARE(valueOf(values, "voltage coefficient 3"), floatBits(1.0f));
        QCOMPARE(valueOf(values, "parity"), 2u);
        // Measurement polling goes on afterwards, and nothing was written.
        const int before = rig.boardRequests().count("fc 3 addr 0 count 24");
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().count("fc 3 addr 0 count 24") > before,
                                 Waits::EventMs);
        QCOMPARE(writeCount(rig.boardRequests()), 0);
        // The reads went out between the tab's polls, which kept their
        // order: none skipped, none sent twice.
        const QStringList polls = measurementPolls(rig.boardRequests());
        QCOMPARE(brokenCycleAt(polls), -1);
    }

    void restoreWritesOnlyTheDifferencesAndVerifiesThem()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::MeasurementTab);
        const BoardValues board = BoardReader(rig.master).readAll(readTimeoutMs);
        QVERIFY(!board.isEmpty());
        const BoardFile file = changed(board, {{"sensitivity 3", 250},
                                               {"sensitivity 5", 65526}, // -10
                                               {"Vscr code 2", 3},
                                               {"periods", 75},
                                               {"mode", 0},
                                               {"delay after", 2000},
                                               {"roll value 1", 500},
                                               {"counter mode 4", 2},
                                               {"unit ID", 9},
                                               {"current coefficient 1", floatBits(2.0f)},
                                               {"serial number", 1}});
        const QList<BoardDiff::Row> rows = BoardDiff::compare(board, file, false);
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, readTimeoutMs).restore(rows, file);

        QVERIFY2(result.ok(), qPrintable(result.mismatches.join("; ")));
        QStringList written = result.written;
        written.sort();
        QStringList expected{"counter mode 4", "delay after",   "mode",          "periods",
                             "roll value 1",   "sensitivity 3", "sensitivity 5", "Vscr code 2"};
        expected.sort();
        QCOMPARE(written, expected);
        QVERIFY(result.refused.isEmpty());
        QCOMPARE(result.kept,
                 QStringList({"unit ID: kept (line setting: change it on the Connection tab)",
                              "current coefficient 1: kept (computed by the board)"}));

        // Exactly one block write per changed block, each carrying the
        // board's own values around the changed ones.
        const QList<int> hundreds = QList<int>() << 100 << 100 << 100 << 100 << 100 << 100 << 100
                                                 << 100 << 100 << 100 << 100 << 100;
        QCOMPARE(rig.boardWrites(939), (Writes{withAt(withAt(hundreds, 2, 250), 4, 65526)}));
        QCOMPARE(rig.boardWrites(966), (Writes{{1, 3, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}}));
        QCOMPARE(rig.boardWrites(900), (Writes{{1, 19200, 2, 1, 1, 1800, 2000}}));
        QCOMPARE(rig.boardWrites(904), (Writes{{0, 1800, 2000, 0, 75}}));
        QCOMPARE(rig.boardWrites(929), (Writes{{500, 10000, 10000, 10000}}));
        QCOMPARE(rig.boardWrites(933), (Writes{{0, 0, 0, 2}}));
        QCOMPARE(writeCount(rig.boardRequests()), 6);
        QCOMPARE(rig.master.shownTab(), int(ModbusMaster::MeasurementTab));
    }

    void restoreOfTickedRegistrationRunsTheGuardedSequence()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.connectOn(ModbusMaster::ConnectionTab);
        const BoardValues board = BoardReader(rig.master).readAll(readTimeoutMs);
        QVERIFY(!board.isEmpty());
        const BoardFile file = changed(board, {{"serial number", 240001002}});
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, readTimeoutMs)
                .restore(BoardDiff::compare(board, file, true, true), file);
        QVERIFY2(result.ok(), qPrintable(result.mismatches.join("; ") + result.stopped));
        QCOMPARE(result.written, QStringList{"serial number"});
        // High word first; firmware version and code go out unchanged.
        const auto words = [](quint32 v) { return QList<int>{int(v >> 16), int(v & 0xFFFF)}; };
        QCOMPARE(rig.boardWrites(909),
                 (Writes{words(240001002) + words(230512003) + words(123456789)}));
        QCOMPARE(rig.boardWrites(924).size(), 2);
        QCOMPARE(writeCount(rig.boardRequests()), 3);
    }

    // The read-back's read of one block goes unanswered on all its tries (a
    // board process held up on a busy machine): the whole read is made
    // again, and the values it then finds right are verified. Reads of 939:
    // the board read, then the sensitivities' write; the read-back's from
    // the third on. Nothing is written twice.
    void readBackThatMissesABlockIsMadeAgain_data()
    {
        QTest::addColumn<QString>("missed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("verified");
        QTest::addColumn<QStringList>("notVerified");
        QTest::newRow("first read-back")
            << "1@939#3-5" << true << QStringList{"periods", "sensitivity 3"} << QStringList{};
        QTest::newRow("every read-back")
            << "1@939#3-" << false << QStringList{"periods"} << QStringList{"sensitivity 3"};
    }
    void readBackThatMissesABlockIsMadeAgain()
    {
        QFETCH(QString, missed);
        QFETCH(bool, ok);
        QFETCH(QStringList, verified);
        QFETCH(QStringList, notVerified);
        Rig rig;
        QVERIFY(rig.start({"--drop", missed}));
        rig.connectOn(ModbusMaster::MeasurementTab);
        const BoardValues board = BoardReader(rig.master).readAll(readTimeoutMs);
        QVERIFY(!board.isEmpty());
        const BoardFile file = changed(board, {{"sensitivity 3", 250}, {"periods", 75}});
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, readTimeoutMs)
                .restore(BoardDiff::compare(board, file, false), file);
        QCOMPARE(result.ok(), ok);
        QCOMPARE(result.readFailed, !ok);
        QStringList written = result.written;
        written.sort();
        QCOMPARE(written, verified);
        QCOMPARE(result.notVerified, notVerified);
        QVERIFY2(result.stopped.isEmpty(), qPrintable(result.stopped));
        QVERIFY(result.mismatches.isEmpty());
        QCOMPARE(rig.boardWrites(939).size(), 1);
        QCOMPARE(rig.boardWrites(904).size(), 1);
        QCOMPARE(writeCount(rig.boardRequests()), 2);
    }

    // The board stops answering after the restore's first block write: the
    // restore ends after a few time-outs, names every value it did not
    // write, and leaves nothing queued that a later tab could send, to this
    // board or another one.
    void restoreThatGivesUpLeavesNothingQueued()
    {
        Rig rig;
        BoardValues board;
        BoardFile file;
        QVERIFY(startWithFiveBlocksToWrite(rig, &board, &file));
        const qint64 pid = rig.board.processId();
        AfterFirstWrite freeze(rig, [pid] { ::kill(pid_t(pid), SIGSTOP); });
        const int timeoutsBefore = timeouts(rig.seen.outcomes);
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, readTimeoutMs)
                .restore(BoardDiff::compare(board, file, false), file);
        ::kill(pid_t(pid), SIGCONT);
        QCoreApplication::processEvents();

        QVERIFY(!result.ok());
        QVERIFY2(result.stopped.contains("Response timout!"), qPrintable(result.stopped));
        QVERIFY(result.written.isEmpty());
        // The comm block was answered before the board froze, the
        // configuration block went out unanswered: both may be on the board,
        // unverified. Every later block is named as not written.
        for (const char *name : {"sensitivity 3", "Vscr code 2", "roll value 1"})
            QVERIFY2(result.notWritten.contains(name), qPrintable(result.notWritten.join(", ")));
        QCOMPARE(result.notVerified, QStringList({"delay after", "periods"}));
        // One write and the whole reads of the read-back, each given up
        // after a few time-outs (three in a row, and one under way): not the
        // whole wait of every step.
        QTRY_VERIFY_WITH_TIMEOUT(timeouts(rig.seen.outcomes) > timeoutsBefore, Waits::EventMs);
        QVERIFY2(timeouts(rig.seen.outcomes) - timeoutsBefore <=
                     1 + BoardReader::WholeReadTries * 5,
                 qPrintable(QString::number(timeouts(rig.seen.outcomes) - timeoutsBefore)));
        QCOMPARE(writesLeft(rig.master), 0);

        // The woken board works off what reached its line while it was
        // frozen; the tabs whose blocks were not written then send nothing
        // of the restore.
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().count("fc 3 addr 0 count 24") >= 2,
                                 Waits::EventMs);
        const int writesBefore = writeCount(rig.boardRequests());
        QVERIFY(writesBefore <= 2);
        rig.master.tabChanged(ModbusMaster::SettingsTab);
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().count("fc 3 addr 939 count 12") >= 2,
                                 Waits::EventMs);
        QCOMPARE(writeCount(rig.boardRequests()), writesBefore);
        QCOMPARE(rig.boardWrites(939).size(), 0);
        QCOMPARE(rig.boardWrites(966).size(), 0);
    }

    // The adapter pulled in the middle of a restore and another board
    // plugged in on the same path: the port opens again by its name, and
    // nothing more of the restore reaches the other board.
    void restoreStopsWhenThePortOpensAgain()
    {
        Rig rig;
        BoardValues board;
        BoardFile file;
        QVERIFY(startWithFiveBlocksToWrite(rig, &board, &file));
        BoardProcess other;
        other.setLinkPath(rig.board.linkPath());
        bool replugged = false;
        AfterFirstWrite replug(rig, [&rig, &other, &replugged] {
            rig.board.stop();
            replugged = other.start({"--verbose", "--serial", "240000001"});
        });
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, readTimeoutMs)
                .restore(BoardDiff::compare(board, file, false), file);
        QVERIFY(replugged);
        QVERIFY(!result.ok());
        QVERIFY2(result.portReopened, qPrintable(result.stopped));
        QVERIFY(result.written.isEmpty());
        QVERIFY2(result.notWritten.contains("sensitivity 3"),
                 qPrintable(result.notWritten.join(", ")));
        QCOMPARE(writesLeft(rig.master), 0);
        // The other board is read (its serial number first), never written.
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromLatin1(other.standardError()).contains("fc 3 addr 909 count 6"),
            Waits::EventMs);
        QVERIFY2(
            !QString::fromLatin1(other.standardError()).contains(QRegularExpression("fc (6|16) ")),
            other.standardError().constData());
    }

    // Another board plugged in between two writes of a restore, and read
    // (its serial number) before the next write: the restore goes no
    // further, and the other board gets nothing of it.
    void restoreWritesNothingToABoardPluggedInBetweenItsWrites()
    {
        Rig rig;
        BoardValues board;
        BoardFile file;
        QVERIFY(startWithFiveBlocksToWrite(rig, &board, &file));
        BoardProcess other;
        other.setLinkPath(rig.board.linkPath());
        bool replugged = false;
        BoardRestorer restorer(rig.master, readTimeoutMs);
        restorer.progress = [&rig, &other, &replugged](const QStringList &, int done, int) {
            if (done != 1 || replugged)
                return;
            rig.board.stop();
            replugged = other.start({"--verbose", "--serial", "240000001"}) &&
                        BoardReader::waitUntil(
                            [&rig, &other] {
                                return QString::fromLatin1(other.standardError())
                                           .contains("fc 3 addr 909 count 6") &&
                                       !rig.master.identityUnknown();
                            },
                            10000);
        };
        const BoardRestorer::Result result =
            restorer.restore(BoardDiff::compare(board, file, false), file);
        QVERIFY(replugged);
        QVERIFY(!result.ok());
        QVERIFY2(result.portReopened, qPrintable(result.stopped));
        QVERIFY(result.written.isEmpty());
        // The comm block reached the first board; nothing after it went out.
        QCOMPARE(result.notVerified, QStringList{"delay after"});
        for (const char *name : {"periods", "sensitivity 3", "Vscr code 2", "roll value 1"})
            QVERIFY2(result.notWritten.contains(name), qPrintable(result.notWritten.join(", ")));
        QCOMPARE(writesLeft(rig.master), 0);
        QVERIFY2(
            !QString::fromLatin1(other.standardError()).contains(QRegularExpression("fc (6|16) ")),
            other.standardError().constData());
    }

    // A board that is not the one compared with the file (another one was
    // plugged in while the review was open) gets no write at all.
    void restoreChecksTheSerialNumberBeforeTheFirstWrite()
    {
        Rig rig;
        QVERIFY(rig.start({"--serial", "240000001"}));
        rig.connectOn(ModbusMaster::MeasurementTab);
        BoardValues board = BoardReader(rig.master).readAll(readTimeoutMs);
        QVERIFY(!board.isEmpty());
        const BoardFile file = changed(board, {{"periods", 75}});
        // As read from the board that was there before.
        for (BoardValue &v : board)
            if (v.name == QLatin1String("serial number"))
                v.raw = 231004017;
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, readTimeoutMs)
                .restore(BoardDiff::compare(board, file, false), file);
        QVERIFY(!result.ok());
        QVERIFY2(result.stopped.contains("another board"), qPrintable(result.stopped));
        QCOMPARE(result.notWritten, QStringList{"periods"});
        QCOMPARE(writeCount(rig.boardRequests()), 0);
    }

    void finderFindsABoardAtAnotherAddressAndWritesNothing()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "4"}, "150"));
        int steps = 0;
        const QList<BoardFinder::Found> found =
            BoardFinder(rig.master)
                .run(ScanPlan(1, 5, {19200}, {"Even"}, 300), [&steps](int done, int total) {
                    steps = done;
                    return total == 5;
                });
        QCOMPARE(steps, 5);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).step.slave, 4);
        QCOMPARE(found.at(0).serialNumber, 231004017u);
        QCOMPARE(found.at(0).configurationCode, 123456789u);
        QCOMPARE(writeCount(rig.boardRequests()), 0);
    }

    // The search sets the master to every address and line it tries; the
    // next Connect must still reach the board the user had set up.
    void finderGivesBackEverySettingItChanged_data()
    {
        QTest::addColumn<int>("stepsToRun");
        QTest::newRow("every step") << 8;
        QTest::newRow("cancelled after the first") << 1;
    }

    void finderGivesBackEverySettingItChanged()
    {
        QFETCH(int, stepsToRun);
        Rig rig;
        QVERIFY(rig.start({"--slave", "4"}, "150"));
        // Values no step of the plan uses.
        rig.master.tabChanged(ModbusMaster::SettingsTab);
        rig.master.setSlaveID("9");
        rig.master.setBaudRate("38400");
        rig.master.setParity("Odd");
        rig.master.setDataBits("7");
        rig.master.setStopBits("2");
        const unsigned long scanRate = rig.master.scanRate();
        const unsigned long timeout = rig.master.responseTimeout();
        const QList<BoardFinder::Found> found =
            BoardFinder(rig.master)
                .run(ScanPlan(3, 4, {19200, 57600}, {"None", "Even"}, 300),
                     [stepsToRun](int done, int) { return done < stepsToRun; });
        QCOMPARE(found.isEmpty(), stepsToRun == 1);
        QVERIFY(!rig.master.isConnected());
        QCOMPARE(rig.master.shownTab(), int(ModbusMaster::SettingsTab));
        QCOMPARE(rig.master.slaveId(), 9);
        QCOMPARE(rig.master.lineSettings().baudRate, 38400);
        QCOMPARE(rig.master.lineSettings().parity, 1);
        QCOMPARE(rig.master.lineSettings().dataBits, 7);
        QCOMPARE(rig.master.lineSettings().stopBits, 2);
        QCOMPARE(rig.master.scanRate(), scanRate);
        QCOMPARE(rig.master.responseTimeout(), timeout);
    }

    void finderStopsWhenCancelled()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "4"}, "150"));
        const QList<BoardFinder::Found> found =
            BoardFinder(rig.master).run(ScanPlan(1, 5, {19200}, {"Even"}, 300), [](int done, int) {
                return done < 2;
            });
        QVERIFY(found.isEmpty());
        QVERIFY(!rig.boardRequests().join('\n').contains("addr 909"));
    }
};

QTEST_GUILESS_MAIN(tst_BoardRestore)
#include "tst_boardrestore.moc"
