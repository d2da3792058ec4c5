// The board-file and finder dialogs: what the restore table shows and lets
// through, the scan plan the ticks make, a search against the virtual board
// at another address, and accessible names equal to the labels.
#include "device/boardcatalogue.h"
#include "device/boardfile.h"
#include "support/boardrig.h"
#include "support/waits.h"
#include "ui/boardfinderdialog.h"
#include "ui/mainwindow.h"
#include "ui/restoredialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <cstring>

namespace {

// One value for each catalogue entry, in the catalogue's order, at the entry's lowest raw number
// except for the two given. Two calls can therefore differ in "sensitivity 2" and "serial number"
// and nowhere else, which lets the tests count differences exactly: boardWith(100, 7) against
// boardWith(120, 5) gives two.
BoardValues boardWith(quint32 sensitivity, quint32 serial)
{
    BoardValues values;
    for (const BoardCatalogue::Entry &e : BoardCatalogue::entries()) {
        quint32 raw = e.lowest;
        // The names are matched as text. Were one renamed in the catalogue, its argument would be
        // dropped silently here, and the tests that count on the difference would fail instead.
        if (e.name == QLatin1String("sensitivity 2"))
            raw = sensitivity;
        if (e.name == QLatin1String("serial number"))
            raw = serial;
        values.append({e.name, e.address, raw});
    }
    return values;
}

// The raw number that a float is held as: 1.0f gives 1065353216 (0x3F800000), 1.5f gives
// 1069547520 (0x3FC00000).
quint32 floatBits(float value)
{
    quint32 bits = 0;
    // Copying the bytes keeps the bit pattern. A cast would convert the value, 1.5f to 1, and
    // reading the float through a quint32 pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The texts of one column from the top row down, so that an index in the list is also a row of the
// table. The cells read must hold an item, since its text is taken without a check; a table
// without rows gives an empty list.
QStringList column(const QTableWidget *table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, c)->text();
    return texts;
}

// Looks through the children at any depth for the first button whose text matches exactly, a
// mnemonic "&" included. Null when there is none.
QPushButton *button(const QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The same search for tick boxes. In the finder the label is the only handle on a choice: a rate
// goes by its digits ("19200"), a parity by its word ("Even").
QCheckBox *checkBox(const QWidget *parent, const QString &text)
{
    for (QCheckBox *b : parent->findChildren<QCheckBox *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// QtTest runs the private slots one after another as separate tests; a slot ending in _data
// supplies the rows for the test it is named after. The dialogs, and the rig where a board is
// needed, are local to each test, so no test relies on another having run.
class tst_BoardFileDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Walks the two consents in turn: at first the registration rows are hidden, then shown but
    // not written, then written as well. Board and file differ in "sensitivity 2" (100 and 120)
    // and in the serial number (7 and 5).
    void restoreTableMarksDifferencesAndLeavesRegistrationOut()
    {
        const BoardFile file(boardWith(120, 5), QDateTime::currentDateTimeUtc(), "0.6");
        RestoreDialog dialog(boardWith(100, 7), file);
        auto *table = dialog.findChild<QTableWidget *>();
        QPushButton *restore = button(&dialog, "Restore");
        QCheckBox *registration = checkBox(&dialog, "Include registration numbers");
        QCheckBox *differencesOnly = checkBox(&dialog, "Differences only");
        QVERIFY(table && restore && registration && differencesOnly);
        // The filter starts ticked and would leave just the differing row, so it has to go before
        // the whole table can be counted.
        differencesOnly->setChecked(false);

        const int rows = BoardCatalogue::entries().size();
        // Three catalogue entries count as registration and stay out until their box is ticked.
        QCOMPARE(table->rowCount(), rows - 3);
        QVERIFY(!column(table, 0).contains("serial number"));
        // Rows are found by name, as their position follows from the catalogue. Column 1 holds the
        // board's value, 2 the file's, 3 the mark of a difference and 4 what becomes of the row.
        const int sens = column(table, 0).indexOf("sensitivity 2");
        QCOMPARE(table->item(sens, 1)->text(), QStringLiteral("100"));
        QCOMPARE(table->item(sens, 2)->text(), QStringLiteral("120"));
        QCOMPARE(table->item(sens, 3)->text(), QStringLiteral("*"));
        // The serial numbers differ too, but a hidden row must not add a mark.
        QCOMPARE(column(table, 3).count("*"), 1);
        QCOMPARE(BoardDiff::toWrite(dialog.rows()), QStringList{"sensitivity 2"});

        // The file is of another board (serial number 5, the board has 7):
        // its registration numbers need a consent of their own.
        QCheckBox *other = checkBox(
            &dialog,
            "Write the registration numbers of another board (serial number 5 in the file)");
        QVERIFY(other != nullptr);
        // The second consent has no meaning while registration is left out, so its box stays
        // disabled until the first one is ticked.
        QVERIFY(!other->isEnabled());
        registration->setChecked(true);
        QCOMPARE(table->rowCount(), rows);
        // The serial number's mark joins that of "sensitivity 2", yet the list to write below is
        // unchanged: showing a registration row is not yet leave to write it.
        QCOMPARE(column(table, 3).count("*"), 2);
        QCOMPARE(BoardDiff::toWrite(dialog.rows()), QStringList{"sensitivity 2"});
        QVERIFY(column(table, 4)
                    .at(column(table, 0).indexOf("serial number"))
                    .startsWith("not written: the file is of another board"));
        QVERIFY(other->isEnabled());
        other->setChecked(true);
        // The comparison is sensitive to order: the serial number is expected ahead of the
        // sensitivity, though it was the last to be allowed.
        QCOMPARE(BoardDiff::toWrite(dialog.rows()),
                 QStringList({"serial number", "sensitivity 2"}));
        QVERIFY(restore->isEnabled());
    }

    // Each row sets one value on both sides and gives the two texts expected for it. The last
    // column is just the beginning of the outcome text, which is why "kept (line setting" has no
    // closing bracket.
    void reviewListsTheDifferencesAsThePagesShowThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("onBoard");
        QTest::addColumn<quint32>("inFile");
        QTest::addColumn<QString>("boardText");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QString>("restore");
        // Coefficients travel as the bits of a float, so the raw number expected in brackets is
        // the bit pattern: "1.0 (1065353216)".
        const quint32 one = floatBits(1.0f);
        const quint32 oneAndAHalf = floatBits(1.5f);
        QTest::newRow("parity by name") << "parity" << 2u << 0u << "Even (2)"
                                        << "None (0)"
                                        << "kept (line setting";
        QTest::newRow("mode by name") << "mode" << 1u << 0u << "AC (1)"
                                      << "DC (0)"
                                      << "will be written";
        QTest::newRow("coefficient with a decimal point")
            << "current coefficient 12" << one << oneAndAHalf << QString("1.0 (%1)").arg(one)
            << QString("1.5 (%1)").arg(oneAndAHalf) << "kept (computed by the board)";
        // A 16-bit raw number read as signed: 65535 - 65536 = -1. The raw number follows in
        // brackets where it reads differently from the value; 100 reads the same both ways and
        // stands alone.
        QTest::newRow("signed sensitivity") << "sensitivity 3" << 65535u << 100u << "-1 (65535)"
                                            << "100"
                                            << "will be written";
    }

    // Of the board's values only the one that differs is listed, counted
    // against all compared; each as the pages show it, beside its raw
    // number. "Differences only" off lists them all again.
    void reviewListsTheDifferencesAsThePagesShowThem()
    {
        QFETCH(QString, name);
        QFETCH(quint32, onBoard);
        QFETCH(quint32, inFile);
        QFETCH(QString, boardText);
        QFETCH(QString, fileText);
        QFETCH(QString, restore);
        // Both sides start out equal, so the value set in the loop is the one difference there can
        // be. A name missing from the catalogue would leave no difference, and the check of the
        // first column would fail.
        BoardValues board = boardWith(100, 7);
        BoardValues wanted = board;
        for (int i = 0; i < board.size(); ++i)
            if (board[i].name == name) {
                board[i].raw = onBoard;
                wanted[i].raw = inFile;
            }
        const BoardFile file(wanted, QDateTime::currentDateTimeUtc(), "0.6");
        RestoreDialog dialog(board, file);
        auto *table = dialog.findChild<QTableWidget *>();
        QCheckBox *differencesOnly = checkBox(&dialog, "Differences only");
        // The filter must be on from the start, as the checks of row 0 below rely on the one
        // differing value being the one row.
        QVERIFY(table && differencesOnly && differencesOnly->isChecked());
        QCOMPARE(differencesOnly->accessibleName(), differencesOnly->text());

        const int compared = BoardCatalogue::entries().size() - 3; // registration left out
        // Comparing the whole column proves two things at once, that the row is there and that it
        // is alone, before its cells are read.
        QCOMPARE(column(table, 0), QStringList{name});
        QCOMPARE(table->item(0, 1)->text(), boardText);
        QCOMPARE(table->item(0, 2)->text(), fileText);
        QVERIFY2(table->item(0, 4)->text().startsWith(restore),
                 qPrintable(table->item(0, 4)->text()));
        const QString count = QString("1 of %1 value(s) differ.").arg(compared);
        QLabel *countLabel = nullptr;
        // The label is looked for by its text, so a wrong count shows up as a label not found, and
        // the message then gives the text that was expected.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text() == count)
                countLabel = label;
        QVERIFY2(countLabel != nullptr, qPrintable(count));
        QCOMPARE(countLabel->accessibleName(), count);

        // Without the filter the equal rows come back, still with a single mark among them.
        differencesOnly->setChecked(false);
        QCOMPARE(table->rowCount(), compared);
        QCOMPARE(column(table, 3).count("*"), 1);
        // Every name reads whole in its column.
        dialog.show();
        // Column widths and the dialog's size mean something only once the window has been laid
        // out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString &value : column(table, 0))
            QVERIFY2(table->fontMetrics().horizontalAdvance(value) < table->columnWidth(0),
                     qPrintable(value));
        // The dialog may take up at most 1024 by 536 pixels.
        QVERIFY(dialog.width() <= 1024 && dialog.height() <= 600 - 64);
    }

    // Enter alone does not start a restore.
    void cancelIsTheDefault()
    {
        // The sensitivity differs, so Restore is enabled. Were it disabled, Enter would have
        // nothing to set off and the test would prove nothing.
        const BoardFile file(boardWith(120, 7), QDateTime::currentDateTimeUtc(), "0.6");
        RestoreDialog dialog(boardWith(100, 7), file);
        QPushButton *restore = button(&dialog, "Restore");
        QVERIFY(restore != nullptr && restore->isEnabled());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // The key goes to the dialog itself, which passes Enter on to its default button. One
        // rejection and no acceptance show that this button is Cancel.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(rejected.count(), 1);
    }

    // Board and file are made from the same numbers, so there is nothing to write and the button
    // must be off.
    void restoreIsOffWhenNothingDiffers()
    {
        const BoardFile file(boardWith(100, 7), QDateTime::currentDateTimeUtc(), "0.6");
        RestoreDialog dialog(boardWith(100, 7), file);
        QVERIFY(!button(&dialog, "Restore")->isEnabled());
    }

    // The ticks left are one rate (19200) and two parities (Even and Odd); with the addresses 3 to
    // 5 that makes 1 x 2 x 3 = 6 steps. No master is needed, as the plan is read from the controls
    // alone.
    void finderTicksMakeThePlan()
    {
        BoardFinderDialog dialog(nullptr);
        for (const char *rate : {"9600", "38400", "57600"})
            checkBox(&dialog, rate)->setChecked(false);
        checkBox(&dialog, "None")->setChecked(false);
        // Children are found in the order they were added to their parent: index 0 is the first
        // address and index 1 the last. The count guards both indexes.
        const QList<QSpinBox *> boxes = dialog.findChildren<QSpinBox *>();
        QCOMPARE(boxes.size(), 2);
        boxes.at(0)->setValue(3);
        boxes.at(1)->setValue(5);
        const ScanPlan plan = dialog.plan();
        QCOMPARE(plan.steps().size(), 6);
        for (const ScanPlan::Step &step : plan.steps())
            QCOMPARE(step.baudRate, 19200u);
        // The factory parity first, then the other one.
        QCOMPARE(plan.steps().constFirst().parity, QStringLiteral("Even"));
        // The two ends of the plan show its order: it starts at Even with the first address and
        // finishes at Odd with the last.
        QCOMPARE(plan.steps().constFirst().slave, 3);
        QCOMPARE(plan.steps().constLast().parity, QStringLiteral("Odd"));
        QCOMPARE(plan.steps().constLast().slave, 5);
    }

    // Before a search, the dialog says how long the ticked choices take at
    // the search's tick of 0.5 ms: a try is its time-out in whole ticks
    // plus two, 50.5 ms at 9600, 36 at 19200, 29 at 38400 and 26.5 at
    // 57600; 142 ms for the four, 741 times over for everything (105.2 s,
    // said rounded up). The label is named as it reads.
    void finderShowsTheTimeBeforeItStarts_data()
    {
        // The number of settings is rates x 3 parities x addresses. For everything that is 4 x 3 x
        // 247 = 2964, and 105.2 s rounds up to 106 s, or 1 min 46 s.
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("text");
        QTest::newRow("everything") << QStringList({"9600", "19200", "38400", "57600"}) << 247
                                    << "2964 setting(s) to try, about 1 min 46 s.";
        // 1 x 3 x 10 = 30 tries of 26.5 ms make 795 ms, said as 1 s.
        QTest::newRow("57600, ten addresses")
            << QStringList({"57600"}) << 10 << "30 setting(s) to try, about 1 s.";
        // Three tries of 50.5 ms make 151.5 ms. Rounding up keeps this from reading as 0 s.
        QTest::newRow("9600, one address")
            << QStringList({"9600"}) << 1 << "3 setting(s) to try, about 1 s.";
    }

    // Nothing is started here: the text has to follow the controls as they change, and a null
    // master is enough for that.
    void finderShowsTheTimeBeforeItStarts()
    {
        QFETCH(QStringList, rates);
        QFETCH(int, last);
        QFETCH(QString, text);
        BoardFinderDialog dialog(nullptr);
        for (const char *rate : {"9600", "19200", "38400", "57600"})
            checkBox(&dialog, rate)->setChecked(rates.contains(rate));
        // The first address is left at its starting value, 1, so the last address is also the
        // number of addresses.
        dialog.findChildren<QSpinBox *>().at(1)->setValue(last);
        QCOMPARE(dialog.statusText(), text);
        QLabel *label = nullptr;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (l->text() == text)
                label = l;
        QVERIFY(label != nullptr);
        QCOMPARE(label->accessibleName(), text);
    }

    // Going through QAbstractButton takes in push buttons and tick boxes alike, so a control added
    // later is checked without a change here. A spin box has no text of its own; its name is that
    // of the label beside it, colon included.
    void everyControlIsNamedAsItsLabel()
    {
        BoardFinderDialog finder(nullptr);
        const BoardFile file(boardWith(100, 7), QDateTime::currentDateTimeUtc(), "0.6");
        RestoreDialog restore(boardWith(100, 7), file);
        // The casts give the two dialogs one common type; a braced list of two different pointer
        // types would not compile in a range-for.
        for (QWidget *dialog :
             {static_cast<QWidget *>(&finder), static_cast<QWidget *>(&restore)}) {
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                QCOMPARE(b->accessibleName(), b->text());
        }
        const QList<QSpinBox *> boxes = finder.findChildren<QSpinBox *>();
        QCOMPARE(boxes.at(0)->accessibleName(), QStringLiteral("First address:"));
        QCOMPARE(boxes.at(1)->accessibleName(), QStringLiteral("Last address:"));
    }

    // Menu texts are compared with their "&", so the test also fixes the access keys. Just the
    // first three entries are checked; others may follow them.
    void fileMenuOffersTheThreeCommands()
    {
        ModbusMaster master;
        MainWindow window(&master, QByteArray(64, '0'));
        QStringList texts;
        for (QAction *menu : window.menuBar()->actions())
            if (menu->menu() != nullptr && menu->text() == QLatin1String("&File"))
                for (QAction *action : menu->menu()->actions())
                    texts << action->text();
        QCOMPARE(texts.mid(0, 3), QStringList({QString::fromUtf8("Sa&ve board to file\u2026"),
                                               QString::fromUtf8("Res&tore from file\u2026"),
                                               QString::fromUtf8("&Find boards\u2026")}));
    }

    // One search from end to end: the board is found, its settings are handed on, nothing is
    // written to it, and the master gets its own timing back.
    void finderFindsTheVirtualBoardAndOffersItsSettings()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "4"}));
        // The window's own pace, slower than a search may wait per address.
        rig.master.setNewScanRate("200");
        // Values unlike those of a search, so that the last two checks can tell whether they were
        // restored.
        rig.master.setNewResponseTimeout("500");
        BoardFinderDialog dialog(&rig.master);
        // Generous for a machine running other tests and the sanitizers;
        // the virtual board itself answers in a few ticks.
        dialog.setTimePerAddress(Waits::ScanReplyMs);
        for (const char *rate : {"9600", "38400", "57600"})
            checkBox(&dialog, rate)->setChecked(false);
        checkBox(&dialog, "None")->setChecked(false);
        checkBox(&dialog, "Odd")->setChecked(false);
        // With 19200 and Even left, addresses 1 to 5 make five settings. The board at 4 is neither
        // the first nor the last, so the search has to go past silent addresses and on after a
        // hit.
        dialog.findChildren<QSpinBox *>().at(1)->setValue(5);
        QSignalSpy chosen(&dialog, &BoardFinderDialog::boardChosen);
        // The click returns when the search is over, so the table can be read straight after it.
        button(&dialog, "Find")->click();
        auto *results = dialog.findChild<QTableWidget *>();
        QCOMPARE(results->rowCount(), 1);
        QCOMPARE(column(results, 0), QStringList{"4"});
        QCOMPARE(column(results, 3), QStringList{"231004017"});
        results->selectRow(0);
        button(&dialog, "Use this board")->click();
        QCOMPARE(chosen.size(), 1);
        // The signal carries the address as a number and the rate and parity as strings, in this
        // order.
        QCOMPARE(chosen.at(0), (QVariantList{4, QStringLiteral("19200"), QStringLiteral("Even")}));
        // Functions 6 and 16 are the Modbus register writes. Finding and choosing a board must
        // leave neither in the requests it received.
        QVERIFY(!rig.boardRequests().join('\n').contains("fc 6"));
        QVERIFY(!rig.boardRequests().join('\n').contains("fc 16"));
        // ... and is given back afterwards.
        QCOMPARE(rig.master.scanRate(), 200000ul);
        QCOMPARE(rig.master.responseTimeout(), 500000ul);
    }

    // The board found is in the table, and the dialog says so, while the
    // search is still going on; it can be used once the search is over.
    void finderShowsEachBoardWhileItSearches()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "2"}));
        BoardFinderDialog dialog(&rig.master);
        dialog.setTimePerAddress(Waits::ScanReplyMs);
        for (const char *rate : {"9600", "38400", "57600"})
            checkBox(&dialog, rate)->setChecked(false);
        checkBox(&dialog, "None")->setChecked(false);
        checkBox(&dialog, "Odd")->setChecked(false);
        dialog.findChildren<QSpinBox *>().at(1)->setValue(4);
        auto *results = dialog.findChild<QTableWidget *>();
        QPushButton *use = button(&dialog, "Use this board");
        QStringList seen;
        // The handler runs inside the Find click, in the middle of the search, so it records what
        // a user would see at that moment. Row and status text must be up to date before the bar
        // moves.
        connect(dialog.findChild<QProgressBar *>(), &QProgressBar::valueChanged, &dialog,
                [&](int value) {
                    // The bar is set to 0 at the start, before anything has been tried.
                    if (value == 0)
                        return;
                    // Without a selected row the button could be off for that reason alone.
                    // Selecting one makes "not usable" say that the search itself holds it back.
                    if (results->rowCount() > 0)
                        results->selectRow(0);
                    seen << QStringLiteral("%1: %2 row(s), %3: %4")
                                .arg(value)
                                .arg(results->rowCount())
                                .arg(use->isEnabled() ? "usable" : "not usable")
                                .arg(dialog.statusText());
                });
        button(&dialog, "Find")->click();
        QCOMPARE(seen.size(), 4);
        // The time left depends on the machine, so the text is checked up to "about" and, for the
        // second step, at its end.
        QVERIFY2(seen.at(0).startsWith("1: 0 row(s), not usable: Tried 19200 Even, address 1 "
                                       "(1 of 4): 0 board(s) found, about "),
                 qPrintable(seen.at(0)));
        QVERIFY2(seen.at(1).startsWith("2: 1 row(s), not usable: Tried 19200 Even, address 2 "
                                       "(2 of 4): 1 board(s) found, about "),
                 qPrintable(seen.at(1)));
        QVERIFY2(seen.at(1).endsWith(" left."), qPrintable(seen.at(1)));
        QCOMPARE(column(results, 0), QStringList{"2"});
        QCOMPARE(dialog.statusText(), QStringLiteral("Tried 4 of 4 settings: 1 board(s) found."));
        // The row selected during the search is still selected, so the button comes on without
        // another click.
        QVERIFY(use->isEnabled());
    }

    // Closed while it searches (Close, Escape, the window's X), the dialog
    // ends the search there: nothing more goes out on a port the window
    // is about to take back.
    void closingTheFinderEndsItsSearch()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "2"}));
        BoardFinderDialog dialog(&rig.master);
        for (const char *rate : {"9600", "38400", "57600"})
            checkBox(&dialog, rate)->setChecked(false);
        // The parities stay ticked: 1 rate x 3 parities x 4 addresses = 12 settings, the total
        // named in the status text.
        dialog.findChildren<QSpinBox *>().at(1)->setValue(4);
        QList<int> values;
        connect(dialog.findChild<QProgressBar *>(), &QProgressBar::valueChanged, &dialog,
                [&](int value) {
                    values << value;
                    if (value == 1)
                        button(&dialog, "Close")->click();
                });
        button(&dialog, "Find")->click();
        // A 2 in this list would mean that another setting was tried after Close. The board at
        // address 2 is therefore not reached, hence 0 found.
        QCOMPARE(values, (QList<int>{0, 1}));
        QCOMPARE(dialog.statusText(),
                 QStringLiteral("Stopped after 1 of 12 settings: 0 board(s) found."));
        // The search must also let go of the port.
        QVERIFY(!rig.master.isConnected());
    }

    // A pseudo-terminal carries any rate, so the one virtual board answers
    // at two settings: two rows. The board used is the row selected, also
    // when the keyboard's current row is another one.
    void finderUsesTheSelectedRow()
    {
        Rig rig;
        QVERIFY(rig.start({"--slave", "4"}));
        BoardFinderDialog dialog(&rig.master);
        dialog.setTimePerAddress(Waits::ScanReplyMs);
        for (const char *rate : {"9600", "57600"})
            checkBox(&dialog, rate)->setChecked(false);
        checkBox(&dialog, "None")->setChecked(false);
        checkBox(&dialog, "Odd")->setChecked(false);
        dialog.findChildren<QSpinBox *>().at(0)->setValue(4);
        dialog.findChildren<QSpinBox *>().at(1)->setValue(4);
        QSignalSpy chosen(&dialog, &BoardFinderDialog::boardChosen);
        button(&dialog, "Find")->click();
        auto *results = dialog.findChild<QTableWidget *>();
        QCOMPARE(results->rowCount(), 2);
        // The order matters. Setting the current cell also selects it, so the selection is moved
        // afterwards through the selection model, whose select() leaves the current cell where it
        // is.
        results->setCurrentCell(0, 0);
        results->selectionModel()->select(results->model()->index(1, 0),
                                          QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
        // The expected rate is read from the selected row, so the test does not depend on the
        // order in which the rates were tried.
        const QString rate = column(results, 1).at(1);
        button(&dialog, "Use this board")->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(1).toString(), rate);
    }
};

QTEST_MAIN(tst_BoardFileDialogs)
#include "tst_boardfiledialogs.moc"
