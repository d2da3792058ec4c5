// The bus monitor as a bench engineer debugging wiring uses it: the bytes
// readable in full, counters of what went wrong on the line, the newest row
// followed through the errors-only filter, and the copy key copying rows
// rather than connecting the board.
#include "device/modbusmaster.h"
#include "protocol/frametap.h"
#include "tests/support/wireframes.h"
#include "ui/buscounters.h"
#include "ui/busmonitor.h"
#include "ui/busmonitormodel.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// Slave 1, function 3, two registers from 0x0072 on, closed by the CRC: eight bytes. The good
// reply below answers just this, with two registers.
const QByteArray readRequest = WireFrames::withReferenceCrc(QByteArray::fromHex("010300720002"));
// A whole read reply of 24 registers: the longest line of a usual pass.
const QByteArray longReply =
    WireFrames::withReferenceCrc(QByteArray::fromHex("010330") + QByteArray(48, '\x3F'));

// How a transaction ends. The test data carries these as plain int, and the counter test casts
// them back before calling transact().
enum Reply { GoodReply, TimedOut, SpoiledCrc, ExceptionReply, OtherSlave, Unsent };

// One transaction through the tap, as the engine reports it.
void transact(FrameTap &tap, Reply reply)
{
    // The tap takes unsigned bytes. The request is a constant of the file, so the pointer stays
    // valid through the calls below.
    const auto *request = reinterpret_cast<const unsigned char *>(readRequest.constData());
    QByteArray answer;
    // Chooses the bytes that come back; for TimedOut and Unsent the answer stays empty.
    switch (reply) {
    case GoodReply:
        // Slave 1, function 3, four data bytes: the registers 5 and 6.
        answer = WireFrames::withReferenceCrc(QByteArray::fromHex("01030400050006"));
        break;
    case SpoiledCrc:
        // The good reply with two other bytes where its CRC belongs, so that the check sum is the
        // one thing wrong with it.
        answer = QByteArray::fromHex("01030400050006AABB");
        break;
    case ExceptionReply:
        // An exception reply repeats the function with the top bit set, 0x03 + 0x80 = 0x83,
        // followed by the exception code, here 2. Its CRC is right, so it must not count as a CRC
        // error.
        answer = WireFrames::withReferenceCrc(QByteArray::fromHex("018302"));
        break;
    case OtherSlave:
        // The good reply under slave number 2. With its CRC intact, the address is the one reason
        // to refuse it.
        answer = WireFrames::withReferenceCrc(QByteArray::fromHex("02030400050006"));
        break;
    case TimedOut:
    case Unsent:
        break;
    }
    tap.sent(request, readRequest.size());
    // The request above went out with no link attached and counts as sent. This branch sends it
    // again with a link attached and reports that the write failed, so a single Unsent adds one
    // request, not two. It returns early because a frame that did not leave has neither reply nor
    // outcome.
    if (reply == Unsent) {
        tap.setLinkAttached(true);
        tap.sent(request, readRequest.size());
        tap.written(tap.lastSealed(), false, "port closed");
        // Detached again, so that the next transaction finds the tap as this one did.
        tap.setLinkAttached(false);
        return;
    }
    tap.received(reinterpret_cast<const unsigned char *>(answer.constData()), answer.size(),
                 reply == TimedOut);
    // The outcome closes the transaction: success for the good reply alone, otherwise a failure
    // with some text, whose wording does not matter here.
    tap.outcome(reply == GoodReply, reply == GoodReply ? QString() : QString("words"));
}

// First button at any depth with exactly this text, or null. It finds tick boxes as well as push
// buttons.
QAbstractButton *buttonByText(QWidget *parent, const QString &text)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The same for actions; the text includes the "&" of the mnemonic, as in "&Connect".
QAction *actionByText(QWidget *parent, const QString &text)
{
    for (QAction *a : parent->findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// The slots are declared here and defined below, a _data slot just ahead of the test it feeds.
// Each test has its own tap, model or window, so counters and rows start from nothing.
class TestBusMonitor : public QObject
{
    Q_OBJECT

private slots:
    void bytesTakeTheSpareWidth_data();
    void bytesTakeTheSpareWidth();
    void functionsAndReplyTimes();
    void countersTellFaultsApart_data();
    void countersTellFaultsApart();
    void followsTheNewestThroughTheFilter();
    void copyKeyCopiesRowsAndDoesNotConnect();
};

// The widths of the benches' screens, the monitor docked across the window.
void TestBusMonitor::bytesTakeTheSpareWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("1024") << 1024;
    QTest::newRow("1366") << 1366;
    QTest::newRow("1600") << 1600;
}

// Puts one request and one long reply through the monitor at the given width and checks how the
// columns share it. Row 0 is the request, row 1 the reply.
void TestBusMonitor::bytesTakeTheSpareWidth()
{
    QFETCH(int, width);
    FrameTap tap;
    BusMonitor monitor(&tap);
    monitor.resize(width, 300);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    const unsigned char *request = reinterpret_cast<const unsigned char *>(readRequest.constData());
    tap.sent(request, readRequest.size());
    tap.received(reinterpret_cast<const unsigned char *>(longReply.constData()), longReply.size(),
                 false);
    tap.outcome(true, QString());
    // The frames wait in the tap until the monitor drains it; without this call the table would
    // still be empty.
    monitor.drain();

    auto *table = monitor.findChild<QTableView *>();
    QVERIFY(table != nullptr);
    QHeaderView *header = table->horizontalHeader();
    // Takes the last column as it stands on screen and turns it into its logical index, so a moved
    // column would be noticed.
    QCOMPARE(header->logicalIndex(header->count() - 1), int(BusMonitorModel::BytesColumn));
    int others = 0;
    // Adds up the columns other than the bytes. What they leave of the viewport is the width
    // expected, unless that is below the header's minimum for a section.
    for (int c = 0; c < header->count(); ++c) {
        if (c != BusMonitorModel::BytesColumn)
            others += header->sectionSize(c);
    }
    const int bytesWidth = header->sectionSize(BusMonitorModel::BytesColumn);
    // Everything the other columns leave.
    QCOMPARE(bytesWidth,
             std::max(table->viewport()->width() - others, header->minimumSectionSize()));
    // From 1366 on, a request is read whole in its column, and the bytes
    // have more room than any other column.
    const QString requestText =
        monitor.frames()->index(0, BusMonitorModel::BytesColumn).data().toString();
    // At 1024 the test asks no more than that the spare width is used; there a request may still
    // be cut short.
    if (width >= 1366) {
        QVERIFY2(table->fontMetrics().horizontalAdvance(requestText) < bytesWidth,
                 qPrintable(QString::number(bytesWidth)));
        for (int c = 0; c < header->count(); ++c)
            QVERIFY(c == BusMonitorModel::BytesColumn || header->sectionSize(c) < bytesWidth);
    }
    // A name the column may elide is whole in its tool tip.
    QCOMPARE(monitor.frames()
                 ->index(0, BusMonitorModel::FunctionColumn)
                 .data(Qt::ToolTipRole)
                 .toString(),
             QString("3 Read holding registers"));
    // A reply too long for any column is whole in its tool tip.
    const QString full = QString::fromLatin1(longReply.toHex(' ').toUpper());
    // The tip opens with the length, 3 + 48 + 2 = 53 bytes, and closes with the frame in
    // upper-case hex, a space between bytes.
    const QString tip =
        monitor.frames()->index(1, BusMonitorModel::BytesColumn).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.endsWith(full), qPrintable(tip));
    QVERIFY(tip.startsWith(QString::number(longReply.size())));
}

// Feeds the model by hand, without tap or monitor, so that the times are fixed. The requests are
// at 10000, 11000 and 12000 ms, their replies 17, 18 and 19 ms later, the last of them a time-out.
void TestBusMonitor::functionsAndReplyTimes()
{
    BusMonitorModel model;
    QVector<FrameRecord> frames;
    const int functions[] = {3, 6, 16};
    for (int i = 0; i < 3; ++i) {
        FrameRecord request;
        request.ms = 10000 + 1000 * i;
        request.function = functions[i];
        // The reply starts as a copy of its request and so has the same function; then direction,
        // time and outcome are set.
        FrameRecord reply = request;
        reply.sent = false;
        reply.ms = request.ms + 17 + i;
        reply.outcome = i == 2 ? FrameRecord::TimedOut : FrameRecord::Ok;
        frames << request << reply;
    }
    model.append(frames);
    const QStringList names{"3 Read holding registers", "6 Write single register",
                            "16 Write multiple registers"};
    // Request i is in row 2i and its reply in row 2i + 1. A request shows its function by name and
    // leaves the reply time blank.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(model.index(2 * i, BusMonitorModel::FunctionColumn).data().toString(),
                 names.at(i));
        QCOMPARE(model.index(2 * i, BusMonitorModel::ReplyTimeColumn).data().toString(), QString());
    }
    // The time shown is reply minus request: 10017 - 10000 = 17, and 11018 - 11000 = 18 for the
    // next pair.
    QCOMPARE(model.index(1, BusMonitorModel::ReplyTimeColumn).data().toString(), QString("17"));
    QCOMPARE(model.index(3, BusMonitorModel::ReplyTimeColumn).data().toString(), QString("18"));
    // A time-out has waited, not been answered.
    QCOMPARE(model.index(5, BusMonitorModel::ReplyTimeColumn).data().toString(), QString());
    QCOMPARE(model.headerData(BusMonitorModel::ReplyTimeColumn, Qt::Horizontal).toString(),
             QString("Reply [ms]"));
}

// Each row plays a list of endings and gives the six counters expected. A faulty answer must raise
// its own counter and leave that of the replies alone.
void TestBusMonitor::countersTellFaultsApart_data()
{
    QTest::addColumn<QList<int>>("replies");
    // requests, replies, time-outs, CRC errors, exceptions, late or stray
    QTest::addColumn<QList<int>>("counts");
    QTest::newRow("all answered") << QList<int>{GoodReply, GoodReply, GoodReply}
                                  << QList<int>{3, 3, 0, 0, 0, 0};
    QTest::newRow("a spoiled reply is no exception")
        << QList<int>{GoodReply, SpoiledCrc} << QList<int>{2, 1, 0, 1, 0, 0};
    QTest::newRow("an exception is no CRC error")
        << QList<int>{ExceptionReply, GoodReply} << QList<int>{2, 1, 0, 0, 1, 0};
    // The frame from slave 2 goes to the stray counter and is neither a reply nor a time-out; the
    // one time-out is from the second transaction.
    QTest::newRow("another slave's frame is stray")
        << QList<int>{OtherSlave, TimedOut} << QList<int>{2, 0, 1, 0, 0, 1};
    // Three requests pass through the tap here, two from Unsent and one from GoodReply. The one
    // whose write failed is not counted, which leaves 2.
    QTest::newRow("an unsent request counts for nothing")
        << QList<int>{Unsent, GoodReply} << QList<int>{2, 1, 0, 0, 0, 0};
    // Every request ends in exactly one of the other counters: 1 + 2 + 1 + 1 + 1 = 6.
    QTest::newRow("one of each") << QList<int>{TimedOut,   SpoiledCrc, ExceptionReply,
                                               OtherSlave, GoodReply,  TimedOut}
                                 << QList<int>{6, 1, 2, 1, 1, 1};
}

void TestBusMonitor::countersTellFaultsApart()
{
    QFETCH(QList<int>, replies);
    QFETCH(QList<int>, counts);
    FrameTap tap;
    BusMonitor monitor(&tap);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    for (int reply : replies)
        transact(tap, Reply(reply));
    monitor.drain();
    // In the same order as the numbers in the counts column, since the two are compared by index.
    const BusCounters::Kind kinds[] = {BusCounters::Request,   BusCounters::Reply,
                                       BusCounters::Timeout,   BusCounters::CrcError,
                                       BusCounters::Exception, BusCounters::Stray};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(monitor.counters().of(kinds[i]), qint64(counts.at(i)));
    const QString line = monitor.counters().text();
    QVERIFY2(
        line.startsWith(QString("Requests %1, replies %2,").arg(counts.at(0)).arg(counts.at(1))),
        qPrintable(line));
    QVERIFY2(line.endsWith(QString("late or stray %1").arg(counts.at(5))), qPrintable(line));
    // Shown under its name, once the monitor next shows its counters.
    auto *field = monitor.findChild<QLineEdit *>();
    QVERIFY(field != nullptr);
    QCOMPARE(field->accessibleName(), QString("Counters:"));
    // The field is refreshed some time after the drain, so the check waits for it. After Reset the
    // text is compared at once, as the click itself must bring the field up to date.
    QTRY_COMPARE(field->text(), line);

    const int rows = monitor.frames()->rowCount();
    QAbstractButton *reset = buttonByText(&monitor, "Reset");
    QVERIFY(reset != nullptr);
    QCOMPARE(reset->accessibleName(), reset->text());
    reset->click();
    for (BusCounters::Kind kind : kinds)
        QCOMPARE(monitor.counters().of(kind), qint64(0));
    QCOMPARE(field->text(), monitor.counters().text());
    // Reset starts the counters over, the list stays.
    QCOMPARE(monitor.frames()->rowCount(), rows);
    // One more transaction after Reset must give 1, not the old total plus one: counting goes on,
    // from zero.
    transact(tap, GoodReply);
    monitor.drain();
    QCOMPARE(monitor.counters().of(BusCounters::Request), qint64(1));
    QCOMPARE(monitor.counters().of(BusCounters::Reply), qint64(1));
}

// Sends batches through the monitor while the filter is switched on and off, and checks that the
// scroll bar stays at the end until the user moves it.
void TestBusMonitor::followsTheNewestThroughTheFilter()
{
    FrameTap tap;
    BusMonitor monitor(&tap);
    monitor.resize(800, 300);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    auto *table = monitor.findChild<QTableView *>();
    QScrollBar *bar = table->verticalScrollBar();
    // A maximum above 0 is required as well, because in a list too short to scroll value and
    // maximum are both 0 and would pass for following.
    const auto atNewest = [bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); };
    // The view lays itself out from the event loop, as between two drains.
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    const auto batch = [&] {
        // One transaction in four is a time-out, 30 in a batch of 120, so that the filtered list
        // is also long enough to scroll.
        for (int i = 0; i < 120; ++i)
            transact(tap, i % 4 == 0 ? TimedOut : GoodReply);
        monitor.drain();
        settle();
    };
    batch();
    QVERIFY(atNewest());
    QAbstractButton *errorsOnly = buttonByText(&monitor, "Errors only");
    // Two rounds, as the filter has to work the second time too. In each, a batch arrives with the
    // filter on and another with it off.
    for (int round = 0; round < 2; ++round) {
        errorsOnly->click();
        settle();
        batch();
        QVERIFY2(atNewest(), qPrintable(QString("value %1 of %2, errors only %3")
                                            .arg(bar->value())
                                            .arg(bar->maximum())
                                            .arg(errorsOnly->isChecked())));
        errorsOnly->click();
        settle();
        // Taking the filter off brings back many rows at once; the view must be at the newest
        // before another batch comes to push it there.
        QVERIFY(atNewest());
        batch();
        QVERIFY(atNewest());
    }
    // Scrolled away by the user, the view stays where it was put.
    bar->setValue(0);
    batch();
    QCOMPARE(bar->value(), 0);
}

// Connect and the monitor's copying share a key. With the focus in the table the key must copy
// rows; with the focus elsewhere it must reach Connect.
void TestBusMonitor::copyKeyCopiesRowsAndDoesNotConnect()
{
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shortcuts and keyboard focus work in the active window, so being visible is not enough.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.busMonitorPanel()->show();
    for (int i = 0; i < 3; ++i)
        transact(master.busTap(), i == 1 ? TimedOut : GoodReply);
    BusMonitor *monitor = window.busMonitorPage();
    monitor->drain();
    QAction *connectAction = actionByText(&window, "&Connect");
    QVERIFY(connectAction != nullptr);
    // The test has a point only while Connect really has the copy key.
    QCOMPARE(connectAction->shortcut(), QKeySequence(QKeySequence::Copy));
    // Only which action the key reaches matters here, not opening a port.
    QObject::disconnect(connectAction, &QAction::triggered, nullptr, nullptr);
    // The spy comes after the disconnect, which drops every receiver of triggered and would have
    // taken the spy with it.
    QSignalSpy connects(connectAction, &QAction::triggered);

    auto *table = monitor->findChild<QTableView *>();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    // Rows 2 and 3 come after the first transaction's request and reply. The second call adds to
    // the selection, where another selectRow() would replace it.
    table->selectRow(2);
    table->selectionModel()->select(table->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Emptied first, so that text left over from elsewhere cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(connects.count(), 0);
    // The rows are joined by a line break in the order of the table, with none after the last.
    QCOMPARE(QApplication::clipboard()->text(),
             monitor->frames()->text(2) + '\n' + monitor->frames()->text(3));

    // Away from the monitor, the key is Connect's as it always was.
    window.centralWidget()->setFocus();
    QTRY_VERIFY(!table->hasFocus());
    QTest::keyClick(window.centralWidget(), Qt::Key_C, Qt::ControlModifier);
    // The spy has counted since before the first key press and stood at 0 then, so this 1 belongs
    // to the second.
    QCOMPARE(connects.count(), 1);
}

QTEST_MAIN(TestBusMonitor)
#include "tst_busmonitor.moc"
