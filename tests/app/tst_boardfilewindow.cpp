// Save, restore and find from the window against the virtual board: the file
// dialogs, the reviewed table and the report, with only the differences on
// the wire and the report as the only box; after a search, the connection
// uses the settings the Connection tab shows.
#include "device/boardfile.h"
#include "device/modbusmaster.h"
#include "device/recordstore.h"
#include "support/boardrig.h"
#include "support/modalanswerer.h"
#include "support/testpassword.h"
#include "support/waits.h"
#include "ui/boardfinderdialog.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"
#include "ui/productionrecords.h"
#include "ui/restoredialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QAction *fileAction(MainWindow &window, const QString &start)
{
    for (QAction *menu : window.menuBar()->actions())
        if (menu->menu() != nullptr)
            for (QAction *action : menu->menu()->actions())
                if (QString(action->text()).remove('&').startsWith(start))
                    return action;
    return nullptr;
}

// Answers every modal of a save or restore: the login, the file dialog
// (with `path`), the review (Restore), and the message boxes, whose texts
// it keeps.
struct Answers
{
    QString path;
    QStringList boxes;
    int reviews = 0;
    // The names the file dialogs proposed, in order.
    QStringList proposed;
    // A restore's progress: seen while it ran, and whether the window
    // behind it was greyed out meanwhile.
    int progressSeen = 0;
    bool windowGreyed = false;

    void answer(QWidget *modal)
    {
        if (auto *login = qobject_cast<QInputDialog *>(modal)) {
            login->setTextValue(TestPassword::text());
            login->accept();
        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // selectFile leaves the name field alone while it has the focus,
            // and the dialog then takes the folder for the file: type the
            // path into the field, as a user would.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            proposed << (name != nullptr ? name->text() : QString());
            if (name != nullptr)
                name->setText(path);
            else
                files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *review = qobject_cast<RestoreDialog *>(modal)) {
            ++reviews;
            review->accept();
        } else if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
            // Left open: the restore closes it when done.
            ++progressSeen;
            windowGreyed = windowGreyed || !progress->parentWidget()->isEnabled();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            box->done(0);
        } else {
            modal->close();
        }
    }
};

template <typename T> T *childByTip(QWidget *parent, const QString &tip)
{
    for (T *child : parent->findChildren<T *>())
        if (child->toolTip() == tip)
            return child;
    return nullptr;
}

template <typename T> T *childByText(QWidget *parent, const QString &text)
{
    for (T *child : parent->findChildren<T *>())
        if (child->text() == text)
            return child;
    return nullptr;
}

// Runs a search in the finder dialog: addresses first..last at the ticked
// rates, Even parity only; then "Use this board" on the board found at
// 19200, or Close. Keeps the dialog's note.
struct FinderRun
{
    int first = 1;
    int last = 1;
    QStringList rates;
    bool choose = false;
    QString note;

    void answer(QWidget *modal)
    {
        auto *dialog = qobject_cast<BoardFinderDialog *>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        note = dialog->lineNote();
        // Generous for a loaded machine; the virtual board answers in ticks.
        dialog->setTimePerAddress(1000);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(rates.contains(box->text()) || box->text() == QLatin1String("Even"));
        const QList<QSpinBox *> boxes = dialog->findChildren<QSpinBox *>();
        boxes.at(1)->setValue(last);
        boxes.at(0)->setValue(first);
        childByText<QPushButton>(dialog, "Find")->click();
        auto *results = dialog->findChild<QTableWidget *>();
        const QList<QTableWidgetItem *> rows = results->findItems("19200", Qt::MatchExactly);
        if (choose && !rows.isEmpty()) {
            // As a click on the row does.
            results->setCurrentCell(rows.constFirst()->row(), 0);
            childByText<QPushButton>(dialog, "Use this board")->click();
        } else {
            childByText<QPushButton>(dialog, "Close")->click();
        }
    }
};

} // namespace

class tst_BoardFileWindow : public QObject
{
    Q_OBJECT
private slots:
    void saveThenRestoreFromTheWindow()
    {
        QTemporaryDir dir;
        Rig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.master, TestPassword::digest());
        const QString records = dir.filePath("records.sqlite");
        window.records()->setCommandLineLocation(records);
        window.show();
        Answers answers;
        answers.path = dir.filePath("board.json");
        ModalAnswerer answerer([&answers](QWidget *modal) { answers.answer(modal); }, false);
        window.loginAdmin();
        window.connectBoard();

        fileAction(window, "Save board to file")->trigger();
        // Named after the board and the day.
        QCOMPARE(answers.proposed,
                 QStringList{"231004017-" + QDate::currentDate().toString("yyyyMMdd") + ".json"});
        QCOMPARE(answers.boxes.size(), 1);
        QVERIFY2(answers.boxes.at(0).contains("saved to"), qPrintable(answers.boxes.at(0)));
        QFile saved(answers.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(saved.readAll()).object();
        QJsonArray values = root.value("values").toArray();
        for (int i = 0; i < values.size(); ++i) {
            QJsonObject v = values.at(i).toObject();
            if (v.value("name").toString() == QLatin1String("periods")) {
                v.insert("raw", 64);
                values.replace(i, v);
            }
        }
        root.insert("values", values);
        answers.path = dir.filePath("edited.json");
        QFile edited(answers.path);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write(QJsonDocument(root).toJson());
        edited.close();

        fileAction(window, "Restore from file")->trigger();
        QCOMPARE(answers.reviews, 1);
        QVERIFY(answers.progressSeen > 0);
        QVERIFY(!answers.windowGreyed);
        // The report alone, no other box.
        QCOMPARE(answers.boxes.size(), 2);
        QVERIFY2(answers.boxes.at(1).contains("Written and verified: periods"),
                 qPrintable(answers.boxes.at(1)));
        QCOMPARE(rig.boardWrites(904), (QList<QList<int>>{{1, 1800, 1800, 0, 64}}));
        QVERIFY(window.isEnabled());
        window.disconnectBoard();

        // Both are in the production records, the restore with what it sent.
        RecordStore store(records);
        QList<QStringList> rows;
        QVERIFY(store.open() && store.rows({}, &rows));
        const QStringList columns = RecordStore::columns();
        const auto field = [&columns](const QStringList &row, const char *name) {
            return row.at(columns.indexOf(name));
        };
        QCOMPARE(rows.size(), 2);
        QCOMPARE(field(rows.at(0), "operation"), QString("save"));
        QCOMPARE(field(rows.at(0), "outcome"), QString("saved"));
        QCOMPARE(field(rows.at(0), "detail"), dir.filePath("board.json"));
        QCOMPARE(field(rows.at(1), "operation"), QString("restore"));
        QCOMPARE(field(rows.at(1), "board serial"), QString("231004017"));
        QCOMPARE(field(rows.at(1), "values sent"), QString("periods=64;"));
        QCOMPARE(field(rows.at(1), "outcome"), QString("written and verified"));
    }

    // The search sets the master to each address and line it tries. After
    // it, the connection must poll what the tab shows, also when the chosen
    // board's rate and parity equal what the selectors already showed.
    void finderLeavesTheConnectionAsTheTabShows_data()
    {
        QTest::addColumn<QString>("shownSlave");
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("connectedBefore");
        QTest::addColumn<QString>("expectedSlave");
        // The master's own rate before the search, when it differs from
        // what the tab shows; the tab's is the one that counts.
        QTest::addColumn<QString>("masterRate");

        // Last step tried: 57600-E, address 4; the board is found at both
        // rates, as a pseudo-terminal has none.
        QTest::newRow("use this board, selectors unchanged")
            << "1" << QStringList{"19200", "57600"} << 3 << 4 << true << false << "4" << QString();
        // Last step tried: 9600-E, address 2.
        QTest::newRow("close without choosing")
            << "4" << QStringList{"9600"} << 1 << 2 << false << false << "4" << QString();
        QTest::newRow("close when connected before: connects again")
            << "4" << QStringList{"9600"} << 1 << 2 << false << true << "4" << QString();
        QTest::newRow("close, master out of step with the tab")
            << "4" << QStringList{"9600"} << 1 << 2 << false << false << "4"
            << "38400";
    }

    void finderLeavesTheConnectionAsTheTabShows()
    {
        QFETCH(QString, shownSlave);
        QFETCH(QStringList, rates);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, choose);
        QFETCH(bool, connectedBefore);
        QFETCH(QString, expectedSlave);
        QFETCH(QString, masterRate);

        Rig rig;
        QVERIFY(rig.start({"--slave", "4"}));
        MainWindow window(&rig.master, QByteArray(64, '0'));
        window.show();
        ConnectionTab *page = window.connectionPage();
        page->selectSlaveId(shownSlave);
        if (!masterRate.isEmpty())
            rig.master.setBaudRate(masterRate);
        if (connectedBefore)
            window.connectBoard();
        FinderRun run;
        run.first = first;
        run.last = last;
        run.rates = rates;
        run.choose = choose;
        ModalAnswerer answerer([&run](QWidget *modal) { run.answer(modal); });
        fileAction(window, "Find boards")->trigger();
        QCOMPARE(answerer.answered, 1);

        QVERIFY2(run.note.contains("COM4"), qPrintable(run.note));
        QCOMPARE(run.note.contains("opened again"), connectedBefore);
        QCOMPARE(rig.master.isConnected(), connectedBefore);
        if (!connectedBefore)
            page->connectButton->click();
        QVERIFY(rig.master.isConnected());

        QCOMPARE(childByTip<QLineEdit>(page, "Slave ID Address")->text(), expectedSlave);
        QCOMPARE(rig.master.slaveId(), expectedSlave.toInt());
        QCOMPARE(QString::number(rig.master.lineSettings().baudRate),
                 childByTip<QComboBox>(page, "Current baud rate")->currentText());
        QCOMPARE(rig.master.lineSettings().parity,
                 childByTip<QComboBox>(page, "Current parity")->currentIndex());
        QCOMPARE(rig.master.connectionText(), QStringLiteral("COM4: 19200-8-E-1"));
        // On the wire: the board at address 4 serves the polls that follow.
        const int served = rig.boardRequests().size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > served + 2, Waits::EventMs);
        auto *unit = childByTip<QLabel>(&window, "Unit ID polled");
        QCOMPARE(unit->text(), QStringLiteral("Unit ID 4"));
        window.disconnectBoard();
    }

    // The adapter pulled while a page's guarded sequence waits, another
    // board plugged in on the same path: the port opens again by name, the
    // new board's serial number is read before anything else, nothing of
    // the sequence reaches it, and the window says that another board is
    // connected.
    void anotherBoardBehindAReopenedPortIsToldAndNeverWritten()
    {
        Rig rig;
        QVERIFY(rig.start());
        MainWindow window(&rig.master, TestPassword::digest());
        window.show();
        Answers answers;
        ModalAnswerer answerer([&answers](QWidget *modal) { answers.answer(modal); }, false);
        window.loginAdmin();
        window.findChild<QTabWidget *>()->setCurrentIndex(ModbusMaster::RegisterTab);
        window.connectBoard();
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.registration.value(0) == "231004017", Waits::EventMs);

        rig.board.stop();
        rig.master.resetToDefault();
        BoardProcess other;
        other.setLinkPath(rig.board.linkPath());
        QVERIFY(other.start({"--verbose", "--serial", "240000001"}));

        auto *result = window.statusBar()->findChild<QLabel *>("resultField");
        QVERIFY(result != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(
            result->text().contains("Another board is connected: serial number 240000001, "
                                    "was 231004017"),
            Waits::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.registration.value(0) == "240000001", Waits::EventMs);
        const QString log = QString::fromLatin1(other.standardError());
        const QRegularExpression request("fc \\d+ addr \\d+ count \\d+");
        QCOMPARE(request.match(log).captured(0), QStringLiteral("fc 3 addr 909 count 6"));
        QVERIFY2(!log.contains(QRegularExpression("fc (6|16) ")), qPrintable(log));
        window.disconnectBoard();
    }
};

QTEST_MAIN(tst_BoardFileWindow)
#include "tst_boardfilewindow.moc"
