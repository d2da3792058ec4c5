/*
 * Checks the bus monitor's two bounded stores with Qt Test: the tap that the engine reports frames
 * to, and the list model that shows them. Frames travel one way: sent, received and outcome (plus
 * written, with a link attached) fill the tap, take empties it together with its count of dropped
 * frames, and append hands the batch to the model, whose cells are read as text. A tap has to be
 * enabled before it records. The model's bound is tested with made-up records, the tap's with
 * requests alone, and the transaction tests run both stores in a row.
 */
#include "protocol/frametap.h"
#include "ui/busmonitormodel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a record that can be recognised later: n goes into the address as well as the time, so
// frame(3) has address 3 and ms 1003. The sent flag follows from the outcome, so the two cannot
// disagree.
FrameRecord frame(int n, FrameRecord::Outcome outcome = FrameRecord::Ok)
{
    FrameRecord f;
    f.ms = 1000 + n;
    f.sent = outcome == FrameRecord::Sent;
    f.address = n;
    f.outcome = outcome;
    return f;
}

// Numbers run on without a gap, frames(2, 3) giving addresses 2, 3 and 4; the bound test relies on
// this to tell from the addresses which frames were kept.
QVector<FrameRecord> frames(int from, int count)
{
    QVector<FrameRecord> list;
    for (int n = from; n < from + count; ++n)
        list.append(frame(n));
    return list;
}

QString cell(const BusMonitorModel &model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// Modbus RTU requests to slave 1. The read starts at 0x0072 = 114 and asks for 2 registers, hence
// the range 114-115 in the tests; the write goes to the single register 0x039C = 924. The last two
// bytes of each are the CRC.
const unsigned char readRequest[] = {0x01, 0x03, 0x00, 0x72, 0x00, 0x02, 0x65, 0xD0};
const unsigned char writeSingle[] = {0x01, 0x06, 0x03, 0x9C, 0x00, 0x05, 0x48, 0x73};

} // namespace

// The bus monitor's store: the list keeps the newest frames up to its bound,
// the engine's tap likewise when the monitor falls behind, and each frame
// shows its register range and outcome.
class TestBusMonitorModel : public QObject
{
    Q_OBJECT

private slots:
    void listKeepsTheNewestWithinItsBound_data();
    void listKeepsTheNewestWithinItsBound();
    void tapDropsOldestWhenNotTaken();
    void tapRecordsTransactions_data();
    void tapRecordsTransactions();
    void tapSwitchedOffRecordsNothing();
    void tapWithLinkListsWhatReachedTheLine_data();
    void tapWithLinkListsWhatReachedTheLine();
};

// Batches appended in turn to a list of five.
void TestBusMonitorModel::listKeepsTheNewestWithinItsBound_data()
{
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<int>("firstKept");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("dropped");
    QTest::newRow("below the bound") << QList<int>{2, 2} << 0 << 4 << 0;
    QTest::newRow("exactly the bound") << QList<int>{3, 2} << 0 << 5 << 0;
    QTest::newRow("one over") << QList<int>{3, 3} << 1 << 5 << 1;
    // Ten frames come, 0 to 9, and the second batch alone exceeds the bound: 5 to 9 stay and five
    // are dropped. As numbering starts at 0, the first number kept equals the count dropped in
    // each row.
    QTest::newRow("one batch larger than the bound") << QList<int>{2, 8} << 5 << 5 << 5;
    QTest::newRow("many small batches") << QList<int>{1, 1, 1, 1, 1, 1, 1} << 2 << 5 << 2;
}

void TestBusMonitorModel::listKeepsTheNewestWithinItsBound()
{
    QFETCH(QList<int>, batches);
    QFETCH(int, firstKept);
    QFETCH(int, rows);
    QFETCH(int, dropped);
    BusMonitorModel model(5);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    int next = 0;
    for (int size : qAsConst(batches)) {
        model.append(frames(next, size));
        next += size;
        // Checked after each batch and not just at the end, so a list that overshoots for a while
        // and is trimmed later fails too.
        QVERIFY(model.rowCount() <= 5);
    }
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.dropped(), qint64(dropped));
    for (int row = 0; row < rows; ++row)
        QCOMPARE(model.frame(row).address, firstKept + row);
    // Views must hear of removed rows exactly when frames were dropped; a list that still has room
    // sends no rowsRemoved.
    QCOMPARE(removed.isEmpty(), dropped == 0);
}

void TestBusMonitorModel::tapDropsOldestWhenNotTaken()
{
    FrameTap tap(4);
    tap.setEnabled(true);
    for (int n = 0; n < 7; ++n) {
        // n is the low byte of the start address, so the seven requests read registers 0 to 6 and
        // can be told apart. The CRC bytes are plain zeros; the tap lists the requests all the
        // same.
        const unsigned char request[] = {0x01, 0x03, 0x00, static_cast<unsigned char>(n),
                                         0x00, 0x01, 0x00, 0x00};
        tap.sent(request, 8);
    }
    // Starts at -1, so the comparison passes only if take() writes the count. Seven requests into
    // a tap of four lose the three oldest, 0 to 2.
    qint64 dropped = -1;
    const QVector<FrameRecord> taken = tap.take(&dropped);
    QCOMPARE(dropped, qint64(3));
    QCOMPARE(taken.size(), 4);
    QCOMPARE(taken.first().address, 3);
    QCOMPARE(taken.last().address, 6);
    // Taken once, gone: the next take starts afresh.
    QCOMPARE(tap.take(&dropped).size(), 0);
    QCOMPARE(dropped, qint64(0));
}

// One transaction: the request, then the reply with the outcome the engine
// reports; the reply carries the request's slave, function and registers.
void TestBusMonitorModel::tapRecordsTransactions_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("registers");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("function");
    // The length is given because the arrays contain zero bytes, at which QByteArray would
    // otherwise end the data.
    const QByteArray read(reinterpret_cast<const char *>(readRequest), 8);
    const QByteArray write(reinterpret_cast<const char *>(writeSingle), 8);
    const QString readName = "3 Read holding registers";
    QTest::newRow("read ok") << read << false << true << QString() << "114-115"
                             << "ok" << false << readName;
    // The test feeds the same function 3 reply bytes to this row too, so expecting function 6 on
    // both rows shows that the reply takes its function from the request.
    QTest::newRow("single write ok") << write << false << true << QString() << "924"
                                     << "ok" << false << "6 Write single register";
    QTest::newRow("bad CRC") << read << false << false << "Error in CRC!"
                             << "114-115"
                             << "Error in CRC!" << true << readName;
    // A time-out is shown in the monitor's own word, whereas the CRC error above appears as the
    // engine worded it.
    QTest::newRow("time-out") << read << true << false << "Response timout!"
                              << "114-115"
                              << "time-out" << true << readName;
}

void TestBusMonitorModel::tapRecordsTransactions()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, timedOut);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, registers);
    QFETCH(QString, outcome);
    QFETCH(bool, isError);
    QFETCH(QString, function);
    FrameTap tap;
    tap.setEnabled(true);
    const auto *bytes = reinterpret_cast<const unsigned char *>(request.constData());
    tap.sent(bytes, request.size());
    const unsigned char reply[] = {0x01, 0x03, 0x04, 0x42, 0x48, 0x00, 0x00, 0xAA, 0xBB};
    // On a time-out the length is 0, so the reply row has no bytes, yet it still names slave,
    // function and registers.
    tap.received(reply, timedOut ? 0 : 9, timedOut);
    tap.outcome(ok, text);
    qint64 dropped = 0;
    BusMonitorModel model;
    model.append(tap.take(&dropped));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(cell(model, 0, BusMonitorModel::DirectionColumn), QString("TX"));
    QCOMPARE(cell(model, 1, BusMonitorModel::DirectionColumn), QString("RX"));
    QCOMPARE(cell(model, 0, BusMonitorModel::BytesColumn),
             QString::fromLatin1(request.toHex(' ').toUpper()));
    QCOMPARE(cell(model, 1, BusMonitorModel::BytesColumn),
             timedOut ? QString() : QString("01 03 04 42 48 00 00 AA BB"));
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(cell(model, row, BusMonitorModel::SlaveColumn), QString("1"));
        QCOMPARE(cell(model, row, BusMonitorModel::FunctionColumn), function);
        QCOMPARE(cell(model, row, BusMonitorModel::RegistersColumn), registers);
    }
    // The request row has no outcome and is not marked as an error even when its reply fails; the
    // failure shows on the reply row alone.
    QCOMPARE(cell(model, 0, BusMonitorModel::OutcomeColumn), QString());
    QCOMPARE(cell(model, 1, BusMonitorModel::OutcomeColumn), outcome);
    QCOMPARE(model.data(model.index(1, 0), BusMonitorModel::ErrorRole).toString(),
             QString(isError ? "1" : "0"));
    QCOMPARE(model.data(model.index(0, 0), BusMonitorModel::ErrorRole).toString(), QString("0"));
}

// Closed, the monitor costs the engine one test of a flag per frame.
void TestBusMonitorModel::tapSwitchedOffRecordsNothing()
{
    // No setEnabled() here: a tap is off when constructed. The three calls make up a whole
    // transaction, so each way in is covered.
    FrameTap tap;
    tap.sent(readRequest, 8);
    tap.received(readRequest, 8, false);
    tap.outcome(true, QString());
    qint64 dropped = 0;
    QCOMPARE(tap.take(&dropped).size(), 0);
}

// With a link attached, one transaction as the link and the engine report
// it, in the order they may come: w written, n not written (port closed),
// r reply ok, t time-out, s the link stops, x the next request is sealed.
// Each resulting row: direction, bytes shown or not, outcome.
void TestBusMonitorModel::tapWithLinkListsWhatReachedTheLine_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("written, answered") << "wr" << QStringList{"TX bytes ", "RX bytes ok"};
    // The engine's time-out can overtake the link's report; the request must still be listed ahead
    // of its reply.
    QTest::newRow("timed out before the link reported it written")
        << "tw" << QStringList{"TX bytes ", "RX - time-out"};
    // A request that did not leave gets one row: its time-out is not listed, whichever of the two
    // reports comes first.
    QTest::newRow("port closed, then its time-out")
        << "nt" << QStringList{"TX - not sent: port closed"};
    QTest::newRow("time-out, then the port found closed")
        << "tn" << QStringList{"TX - not sent: port closed"};
    QTest::newRow("link stopped before writing it") << "st" << QStringList{};
    // The second request is still waiting for its own report, so there is one row and not two.
    QTest::newRow("replaced in the queue before the link took it")
        << "x" << QStringList{"TX - not sent: replaced in the queue"};
}

void TestBusMonitorModel::tapWithLinkListsWhatReachedTheLine()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, rows);
    FrameTap tap;
    tap.setEnabled(true);
    tap.setLinkAttached(true);
    tap.sent(readRequest, 8);
    // Reports from the link name the frame by this number. It is read before the steps run,
    // because the x step seals another request.
    const unsigned frame = tap.lastSealed();
    const unsigned char reply[] = {0x01, 0x03, 0x04, 0x42, 0x48, 0x00, 0x00, 0xAA, 0xBB};
    for (QChar step : steps) {
        switch (step.toLatin1()) {
        case 'w':
            tap.written(frame, true, QString());
            break;
        case 'n':
            tap.written(frame, false, "port closed");
            break;
        case 'r':
            tap.received(reply, 9, false);
            tap.outcome(true, QString());
            break;
        case 't':
            tap.received(reply, 0, true);
            tap.outcome(false, "Response timout!");
            break;
        case 's':
            tap.setLinkAttached(false);
            break;
        default:
            tap.sent(writeSingle, 8);
            break;
        }
    }
    qint64 dropped = 0;
    BusMonitorModel model;
    model.append(tap.take(&dropped));
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const bool bytes = !cell(model, row, BusMonitorModel::BytesColumn).isEmpty();
        shown << cell(model, row, BusMonitorModel::DirectionColumn) + (bytes ? " bytes " : " - ") +
                     cell(model, row, BusMonitorModel::OutcomeColumn);
        // Ties each row to the first request: the write sealed by the x step would show 924 here.
        QCOMPARE(cell(model, row, BusMonitorModel::RegistersColumn), QString("114-115"));
    }
    QCOMPARE(shown, rows);
}

// The class declares Q_OBJECT in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestBusMonitorModel)
#include "tst_busmonitormodel.moc"
