/*
 * Drives a whole MainWindow with a ModbusMaster behind it and checks what a user would meet: the
 * login, the controls a connection switches, the status bar, message boxes, window sizes and keys.
 * Each test builds its own master and then its window, so no window state passes from one to the
 * next. Where data from a board is needed, the test emits the master's signals itself. Widgets are
 * found by tool tip, text, object name or type, so changing one of those strings in the program
 * breaks tests here. Modal dialogs are answered by a helper that must be set up before the call
 * that opens them.
 */
#include "device/modbusmaster.h"
#include "support/modalanswerer.h"
#include "support/testpassword.h"
#include "ui/busmonitor.h"
#include "ui/calibrationtab.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"
#include "ui/mycheckbox.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

namespace {

// Answers the login prompt: types `text` and accepts, or cancels.
void answerLogin(QWidget *modal, const QString &text, bool accept)
{
    auto *dialog = qobject_cast<QInputDialog *>(modal);
    if (dialog == nullptr) {
        // Closed before the failure is reported: QFAIL returns at once, and a modal dialog left
        // open would keep its caller waiting.
        modal->close();
        QFAIL("the login prompt is not an input dialog");
    }
    QCOMPARE(dialog->windowTitle(), QString("Login"));
    QCOMPARE(dialog->labelText(), QString("Calibration password:"));
    QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
    QCOMPARE(dialog->textValue(), QString());
    // Filled in for both outcomes, so that cancelling is tried with a password already typed.
    dialog->setTextValue(text);
    accept ? dialog->accept() : dialog->reject();
}

// The text is compared whole, with the ampersand of its mnemonic, as in "&Login". Gives null if no
// action has it.
QAction *actionByText(MainWindow &window, const QString &text)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Searches all levels below the parent for a widget of type T with exactly this tip and gives the
// first, or null. With T as QWidget any kind of widget will do.
template <typename T> T *childByTip(QWidget *parent, const QString &tip)
{
    for (T *child : parent->findChildren<T *>()) {
        if (child->toolTip() == tip)
            return child;
    }
    return nullptr;
}

// Gives null if the central widget is not a tab widget.
QTabWidget *tabsOf(MainWindow &window)
{
    return qobject_cast<QTabWidget *>(window.centralWidget());
}

// The page a tab shows, inside the scroll area that holds it.
QWidget *pageAt(QTabWidget *tabs, int index)
{
    // Null when the tab holds no scroll area, so a page put into the tab directly fails the
    // comparison with the expected page.
    auto *area = qobject_cast<QScrollArea *>(tabs->widget(index));
    return area != nullptr ? area->widget() : nullptr;
}

// Found by its tip because its text is what the tests watch changing.
QLabel *runningModeLabel(MainWindow &window)
{
    return childByTip<QLabel>(&window, "Running [Offline|Default|Configuration]");
}

// Copies the pointers one by one, since a list of QLineEdit pointers does not convert to a list of
// QWidget pointers. This lets fields, combo boxes and buttons share one list.
template <typename Range> QList<QWidget *> widgets(const Range &range)
{
    QList<QWidget *> list;
    for (QWidget *widget : range)
        list << widget;
    return list;
}

// The settings of the PC's own side of the line. A tip that matches nothing puts a null in the
// list, which the test then reports as a missing widget instead of passing over it.
QList<QWidget *> pcFields(ConnectionTab *page)
{
    QList<QWidget *> fields;
    for (const char *tip :
         {"Current communication port", "Slave ID Address", "Current baud rate",
          "Number of data bits", "Current parity", "Number of stopbits",
          "Scan rate: period of modbus polls (in milliseconds)",
          "Response timeout: waiting period for slave response (in milliseconds)"})
        fields << childByTip<QWidget>(page, tip);
    return fields;
}

// "Calibrate All" and the twelve row buttons, thirteen in all. The object names count from 1 to
// 12, while the page's arrays count from 0.
QList<QWidget *> armedButtons(CalibrationTab *page)
{
    QList<QWidget *> buttons{page->findChild<QWidget *>("calibrateAll")};
    for (int n = 1; n <= 12; ++n)
        buttons << page->findChild<QWidget *>(QString("calibrateNow%1").arg(n));
    return buttons;
}

// The groups of controls that a connection may switch, by page.
QList<QWidget *> controlGroup(MainWindow &window, const QString &name)
{
    // The whole map is built anew at each call, because its pointers belong to the window passed
    // in and each test row has a window of its own.
    auto *connection = window.findChild<ConnectionTab *>();
    auto *settings = window.findChild<SettingsTab *>();
    auto *calibration = window.findChild<CalibrationTab *>();
    auto *registration = window.findChild<RegisterTab *>();
    std::map<QString, QList<QWidget *>> groups;
    groups["board fields"] = {connection->newUnitIdEdit,   connection->newBaudRateCombo,
                              connection->newParityCombo,  connection->newStopBitsCombo,
                              connection->delayBeforeEdit, connection->delayAfterEdit};
    groups["save comm data"] = {connection->saveCommButton};
    groups["disconnect and reconnect buttons"] = {connection->disconnectButton,
                                                  connection->reconnectButton};
    groups["connect button"] = {connection->connectButton};
    groups["pc fields"] = pcFields(connection);
    groups["sensitivity fields"] = widgets(settings->newSensFields);
    groups["mode, set-all and periods"] = {settings->modeSelector, settings->setAllSensField,
                                           settings->periodsField};
    groups["settings buttons"] = {settings->saveSensitivityButton, settings->resetToDefaultsButton,
                                  settings->saveCfgButton};
    groups["calibration boxes"] = widgets(calibration->rowBoxes) << calibration->allSensorsBox;
    groups["calibration fields"] = widgets(calibration->iCalFields)
                                   << calibration->setAllICalsField;
    groups["voltage field and coefficient"] = {calibration->vCalField,
                                               calibration->calculateCoefficientButton};
    groups["offset buttons"] = {calibration->calculateIOffsetsButton,
                                calibration->calculateOffsetButton};
    groups["armed calibration buttons"] = armedButtons(calibration);
    groups["register fields and save"] = {
        registration->serialDateEdit,        registration->serialSequenceEdit,
        registration->firmwareDateEdit,      registration->firmwareSequenceEdit,
        registration->configurationCodeEdit, registration->saveButton};
    // at() throws for a name that is not in the map, where operator[] would quietly add an empty
    // group.
    return groups.at(name);
}

// Copes with null, since the caller also describes controls that were not found.
QString describe(QWidget *widget)
{
    if (widget == nullptr)
        return "missing widget";
    return QString("%1 '%2'").arg(widget->metaObject()->className(), widget->toolTip());
}

// The window under test is given the digest of a password of the test's
// own, so the shipped password need not appear in any source.

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which then runs once for
// each row. QtTest runs the slots in the order they are declared, with initTestCase first.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layoutOfTheWindow();
    void login_data();
    void login();
    void connectionSwitchesControls_data();
    void connectionSwitchesControls();
    void connectionSwitchesActions_data();
    void connectionSwitchesActions();
    void disconnectResetsPages();
    void runningMode_data();
    void runningMode();
    void onlineIndication();
    void statusLabelsFollowMaster();
    void currentTabReachesMaster();
    void modbusOKMessageOpensBox();
    void exitClosesWindow();
    void fitsABenchScreen_data();
    void fitsABenchScreen();
    void opensAsLargeAsItsPagesWithinTheScreen();
    void everyMenuItemHasAMnemonic();
    void connectionFieldsHaveTheirLabels();
    void copyKeyCopiesSelectedTextElseConnects_data();
    void copyKeyCopiesSelectedTextElseConnects();
    void resultOutlivesAStatusTip_data();
    void resultOutlivesAStatusTip();
};

// Connect opens COM4; it must find no device, so nothing real is touched.
void TestMainWindow::initTestCase()
{
    // Set for the whole process before any window exists. Opening the port fails, and the tests
    // rely on the window counting as connected even so.
    qputenv("QX57RV_COM4", "/nonexistent/qx57rv-test-port");
}

// Checks the window as it stands before any login or connection: tab order, pictures, and the
// first texts of the status bar.
void TestMainWindow::layoutOfTheWindow()
{
    ModbusMaster master;
    MainWindow window(&master);
    window.show();
    // The positions compared at the end mean something only once the window has been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTabWidget *tabs = tabsOf(window);
    QVERIFY(tabs != nullptr);
    // The master polls by these indexes.
    const QStringList titles{"Measurement", "Settings", "Calibration", "Register Data",
                             "Connection"};
    // The count comes first: it keeps the loop within the tabs and also catches a tab added at the
    // end.
    QCOMPARE(tabs->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(tabs->tabText(i), titles.at(i));
    // Ties the master's tab numbers to the pages themselves, which the titles alone would not
    // prove.
    QCOMPARE(pageAt(tabs, ModbusMaster::ConnectionTab), window.findChild<ConnectionTab *>());
    QCOMPARE(pageAt(tabs, ModbusMaster::RegisterTab), window.findChild<RegisterTab *>());

    // Pictures come from the compiled-in resources.
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
    for (const char *text :
         {"&Login", "&Connect", "&Disconnect", "&Reconnect", "E&xit", "&About"}) {
        QAction *action = actionByText(window, text);
        QVERIFY2(action != nullptr, text);
        // An icon whose picture file is missing raises no error by itself; it shows only as an
        // empty pixmap.
        QVERIFY2(!action->icon().pixmap(24, 24).isNull(), text);
    }

    QCOMPARE(window.statusBar()->currentMessage(), QString("Ready"));
    QLabel *modbus = childByTip<QLabel>(&window, "Modbus protocol info");
    QLabel *mode = runningModeLabel(window);
    QLabel *connection = childByTip<QLabel>(&window, "Connection info");
    QCOMPARE(modbus->text(), QString());
    QCOMPARE(mode->text(), QString("Offline"));
    QCOMPARE(connection->text(), QString("No connection"));
    // The three labels must stand in this order from left to right.
    QVERIFY(modbus->x() < mode->x());
    QVERIFY(mode->x() < connection->x());
}

// Besides the right password there are near misses: one with a wrong last digit, one too long and
// one too short. A check that compared only the beginning would let some of them in. The cancelled
// row types the right password, so only the cancelling can be what refuses it.
void TestMainWindow::login_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("granted");

    QTest::newRow("cancelled") << TestPassword::text() << false << false;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("last digit off") << "52719" << true << false;
    QTest::newRow("one digit more") << "527180" << true << false;
    QTest::newRow("one digit less") << "5271" << true << false;
    QTest::newRow("correct") << TestPassword::text() << true << true;
}

// Answers one prompt and then follows the outcome through the window: the Login action, the box
// for a wrong password, the status bar label and finally each tab.
void TestMainWindow::login()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(bool, granted);
    ModbusMaster master;
    MainWindow window(&master, TestPassword::digest());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Must exist before loginAdmin(), which returns only when its prompt has been answered.
    ModalAnswerer answerer([&](QWidget *modal) { answerLogin(modal, typed, accept); });

    window.loginAdmin();

    QCOMPARE(answerer.answered, 1);
    // Login is switched off once it has succeeded and stays available after any failure.
    QCOMPARE(actionByText(window, "&Login")->isEnabled(), !granted);
    QCOMPARE(QApplication::activeModalWidget(), nullptr); // no modal box follows
    // A checked wrong password says so at once, in a box that leaves the
    // window usable; a granted login shows in the status bar.
    const bool wrong = accept && !typed.isEmpty() && !granted;
    // The box may not exist at all. After a cancelled, empty or correct entry, no box and a hidden
    // box are both fine.
    auto *wrongBox = window.findChild<QMessageBox *>("wrongPassword");
    QCOMPARE(wrongBox != nullptr && wrongBox->isVisible(), wrong);
    if (wrong)
        QVERIFY2(wrongBox->text().startsWith("Wrong calibration password"),
                 qPrintable(wrongBox->text()));
    auto *indicator = window.findChild<QLabel *>("loginIndicator");
    QVERIFY(indicator != nullptr);
    QCOMPARE(indicator->isVisible(), granted);
    // The text is there before login too; only the label's visibility tells whether the
    // calibration is unlocked.
    QCOMPARE(indicator->text(), QString("Calibration unlocked"));
    QCOMPARE(indicator->accessibleName(), indicator->text());
    // Select each tab as the user does, by clicking its title.
    QTabWidget *tabs = tabsOf(window);
    QTabBar *bar = tabs->tabBar();
    const QList<int> protectedTabs{ModbusMaster::SettingsTab, ModbusMaster::CalibrationTab,
                                   ModbusMaster::RegisterTab};
    // Starts from the Measurement tab each time, so that a click with no effect can be told from
    // one that worked. Without a login, a click on Settings leaves Measurement current, and the
    // index does not match.
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setCurrentIndex(ModbusMaster::MeasurementTab);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        const bool selectable = granted || !protectedTabs.contains(index);
        QCOMPARE(tabs->currentIndex() == index, selectable);
        QCOMPARE(tabs->isTabEnabled(index), selectable);
    }
}

// Gives for each group whether it is enabled without a connection and with one. Two groups have
// the same value in both columns: the PC's own fields stay enabled and the armed calibration
// buttons stay disabled, so a connection must leave them alone. The Connect button is the one that
// goes the other way.
void TestMainWindow::connectionSwitchesControls_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("connected");

    QTest::newRow("connection: board fields") << "board fields" << false << true;
    QTest::newRow("connection: save comm data") << "save comm data" << false << true;
    QTest::newRow("connection: disconnect and reconnect")
        << "disconnect and reconnect buttons" << false << true;
    QTest::newRow("connection: connect") << "connect button" << true << false;
    QTest::newRow("connection: pc side untouched") << "pc fields" << true << true;
    QTest::newRow("settings: sensitivities") << "sensitivity fields" << false << true;
    QTest::newRow("settings: mode, set-all, periods")
        << "mode, set-all and periods" << false << true;
    QTest::newRow("settings: buttons") << "settings buttons" << false << true;
    QTest::newRow("calibration: check boxes") << "calibration boxes" << false << true;
    QTest::newRow("calibration: constants") << "calibration fields" << false << true;
    QTest::newRow("calibration: voltage constant and coefficient")
        << "voltage field and coefficient" << false << true;
    QTest::newRow("calibration: offsets") << "offset buttons" << false << true;
    QTest::newRow("calibration: armed buttons untouched")
        << "armed calibration buttons" << false << false;
    QTest::newRow("register: fields and save") << "register fields and save" << false << true;
}

// Takes one group through a full round: start, connected, disconnected, reconnected. Disconnecting
// must bring back exactly the state at the start.
void TestMainWindow::connectionSwitchesControls()
{
    QFETCH(QString, group);
    QFETCH(bool, atStart);
    QFETCH(bool, connected);

    ModbusMaster master;
    MainWindow window(&master);
    // Collected once and used in every phase, so the page has to keep these same widgets and only
    // switch them.
    const QList<QWidget *> controls = controlGroup(window, group);
    QVERIFY(!controls.isEmpty());
    auto expectEnabled = [&](bool enabled, const char *when) {
        for (QWidget *control : controls) {
            // The null test comes first, so a control that was not found is reported by the
            // message and not dereferenced.
            QVERIFY2(control != nullptr && control->isEnabled() == enabled,
                     qPrintable(describe(control) + " " + when));
        }
    };

    expectEnabled(atStart, "at start");
    window.connectBoard();
    expectEnabled(connected, "connected");
    window.disconnectBoard();
    expectEnabled(atStart, "after disconnecting");
    // Called while disconnected: reconnecting has to work from there as well, not only from an
    // open connection.
    window.reconnectBoard();
    expectEnabled(connected, "reconnected");
    window.disconnectBoard();
}

// The same steps are run twice, once through the window's actions and once through the page's
// buttons, and must end in the same states.
void TestMainWindow::connectionSwitchesActions_data()
{
    QTest::addColumn<bool>("fromPage");
    QTest::newRow("tool bar and menu actions") << false;
    QTest::newRow("connection page buttons") << true;
}

void TestMainWindow::connectionSwitchesActions()
{
    QFETCH(bool, fromPage);

    ModbusMaster master;
    MainWindow window(&master);
    auto *page = window.findChild<ConnectionTab *>();
    QAction *connect = actionByText(window, "&Connect");
    // This local name hides QObject::disconnect for the rest of the function.
    QAction *disconnect = actionByText(window, "&Disconnect");
    QAction *reconnect = actionByText(window, "&Reconnect");
    // The three actions and the master must agree at every step: Connect is enabled exactly when
    // the other two are not.
    auto expectConnected = [&](bool on) {
        QCOMPARE(connect->isEnabled(), !on);
        QCOMPARE(disconnect->isEnabled(), on);
        QCOMPARE(reconnect->isEnabled(), on);
        QCOMPARE(master.isConnected(), on);
    };

    expectConnected(false);
    // A click() on a disabled button does nothing, so on the page each step also depends on the
    // button having been enabled by the step before.
    fromPage ? page->connectButton->click() : connect->trigger();
    // The port cannot be opened; the window is connected all the same.
    expectConnected(true);
    fromPage ? page->reconnectButton->click() : reconnect->trigger();
    expectConnected(true);
    fromPage ? page->disconnectButton->click() : disconnect->trigger();
    expectConnected(false);
}

// Fills three pages as a board would, disconnects, checks that nothing of it is left, and then
// connects again to see the pages filled afresh.
void TestMainWindow::disconnectResetsPages()
{
    ModbusMaster master;
    MainWindow window(&master);
    auto *settings = window.findChild<SettingsTab *>();
    auto *calibration = window.findChild<CalibrationTab *>();
    auto *registration = window.findChild<RegisterTab *>();
    window.connectBoard();
    // None of the twelve values is 0, so a field that was not reset cannot be mistaken for one
    // that was.
    const QStringList sensitivities{"90", "91", "92", "93", "94",  "95",
                                    "96", "97", "98", "99", "100", "101"};
    // Emitted here in place of the board's answers. Master and window live in one thread, so the
    // slots run before emit returns and the checks can follow directly.
    emit master.R_Values(sensitivities);
    emit master.Reg_Values({"210315042", "200101007", "555000111"});
    emit master.defaultConfig(0);
    QTest::keyClicks(calibration->iCalFields[4], "1.5"); // arms row 5
    // These checks matter for the rest: had the pages never been filled, finding them empty after
    // the disconnect would prove nothing.
    QVERIFY(settings->sensFilled);
    QVERIFY(registration->filled);
    QCOMPARE(calibration->rowBoxes[4]->checkState(), Qt::Checked);

    window.disconnectBoard();

    // The field and the master's staged value are checked together. If only the field were reset,
    // the page would show 0 while the master still held 90 for sensor 1.
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(settings->newSensFields[i]->text(), QString("0"));
        QCOMPARE(master.staged().sensitivities.values.at(i), 0);
    }
    QVERIFY(!settings->sensFilled);
    QVERIFY(!registration->filled);
    for (MyCheckBox *box : calibration->rowBoxes)
        QCOMPARE(box->checkState(), Qt::Unchecked);
    // Row 5 had been armed above by typing a constant, so at least its button could have been left
    // enabled.
    for (QWidget *button : armedButtons(calibration))
        QVERIFY(!button->isEnabled());
    // Emptied, not "Offline": the board did not go away, the user left it.
    QCOMPARE(runningModeLabel(window)->text(), QString());

    // The next connection fills the pages from the board again.
    window.connectBoard();
    emit master.R_Values(sensitivities);
    // Differs from the first register data, so text left over from the earlier connection cannot
    // pass. The first six digits of "220101001" are the serial date.
    emit master.Reg_Values({"220101001", "220202002", "666000222"});
    QCOMPARE(settings->newSensFields[0]->text(), QString("90"));
    QCOMPARE(master.staged().sensitivities.values.at(0), 90);
    QCOMPARE(registration->serialDateEdit->text(), QString("220101"));
}

// Only 0 and 1 are known modes. Any other number must show question marks, tried once above the
// known values and once below.
void TestMainWindow::runningMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("configuration") << 0 << "Configuration";
    QTest::newRow("default") << 1 << "<font color='Red'>Default</font>";
    QTest::newRow("two") << 2 << "???";
    QTest::newRow("negative") << -1 << "???";
}

// No connection is made: the master's signal alone must set the label.
void TestMainWindow::runningMode()
{
    QFETCH(int, mode);
    QFETCH(QString, text);

    ModbusMaster master;
    MainWindow window(&master);

    emit master.defaultConfig(mode);

    QCOMPARE(runningModeLabel(window)->text(), text);
}

// Checks how the mode and the online state share one label. Going offline replaces the mode text,
// coming online leaves it as it is, and disconnecting empties it.
void TestMainWindow::onlineIndication()
{
    ModbusMaster master;
    MainWindow window(&master);
    QLabel *label = runningModeLabel(window);
    window.connectBoard();
    emit master.defaultConfig(0);

    emit master.isOnline(true);
    QCOMPARE(label->text(), QString("Configuration"));
    emit master.isOnline(false);
    QCOMPARE(label->text(), QString("Offline"));
    // Puts a text back in the label first, so that its being empty afterwards is the work of the
    // disconnect.
    emit master.defaultConfig(1);
    window.disconnectBoard();
    QCOMPARE(label->text(), QString());
}

void TestMainWindow::statusLabelsFollowMaster()
{
    ModbusMaster master;
    MainWindow window(&master);
    QLabel *modbus = childByTip<QLabel>(&window, "Modbus protocol info");
    QLabel *connection = childByTip<QLabel>(&window, "Connection info");

    window.connectBoard();
    // Port, baud rate, data bits, parity and stop bits. Nothing was changed on the page, so these
    // are the values it starts with.
    QCOMPARE(connection->text(), QString("COM4: 19200-8-E-1"));
    emit master.setModbusInfo("<font color='Blue'>Read OK</font>");
    // The master's text must arrive unchanged, colour markup included.
    QCOMPARE(modbus->text(), QString("<font color='Blue'>Read OK</font>"));
    window.disconnectBoard();
    QCOMPARE(modbus->text(), QString());
    QCOMPARE(connection->text(), QString("No connection"));
}

// Two different tabs are shown in turn, so a number the master merely started with cannot satisfy
// both checks.
void TestMainWindow::currentTabReachesMaster()
{
    ModbusMaster master;
    MainWindow window(&master);

    tabsOf(window)->setCurrentIndex(ModbusMaster::ConnectionTab);
    // QCOMPARE needs the same type on both sides, hence the conversion of the enum value to int.
    QCOMPARE(master.shownTab(), int(ModbusMaster::ConnectionTab));
    tabsOf(window)->setCurrentIndex(ModbusMaster::MeasurementTab);
    QCOMPARE(master.shownTab(), int(ModbusMaster::MeasurementTab));
}

void TestMainWindow::modbusOKMessageOpensBox()
{
    ModbusMaster master;
    MainWindow window(&master);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString text = "Data has been succesfully saved. The QX57 board is now restarting...";
    // Filled in by the handler while the box is open, because the box may be gone by the time the
    // checks below run.
    QString title, shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box == nullptr) {
            // Anything other than a message box is closed unread, so that emit can return; the
            // empty title then fails the comparison.
            modal->close();
            return;
        }
        title = box->windowTitle();
        shown = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        // Clicking a button ends the box, so everything about it has to be noted before this.
        box->buttons().first()->click();
    });

    // Does not return until the box has been answered, which is why the checks need no waiting.
    emit master.modbusOKMessage(text);

    QCOMPARE(answerer.answered, 1);
    QCOMPARE(title, QString("QX57RV Config - message"));
    QCOMPARE(shown, text);
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, 1);
}

void TestMainWindow::exitClosesWindow()
{
    ModbusMaster master;
    MainWindow window(&master);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // No event loop runs between the trigger and the check, so the action must close the window
    // directly.
    actionByText(window, "E&xit")->trigger();

    QVERIFY(!window.isVisible());
}

// A title bar and a desktop panel take about this much of a screen's height.
constexpr int DesktopHeight = 64;

// Gives the screen size and which docks are open. The lower screen, 600 high, is tried without
// docks only.
void TestMainWindow::fitsABenchScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("trend");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("1024x600, no dock") << QSize(1024, 600) << false << false;
    QTest::newRow("1366x768, no dock") << QSize(1366, 768) << false << false;
    QTest::newRow("1366x768, trend") << QSize(1366, 768) << true << false;
    QTest::newRow("1366x768, bus monitor") << QSize(1366, 768) << false << true;
    QTest::newRow("1366x768, both docks") << QSize(1366, 768) << true << true;
}

// The window's smallest size fits the screen; opening the docks in a window
// that fills it does not grow the window; an open dock can take most of
// the height.
void TestMainWindow::fitsABenchScreen()
{
    QFETCH(QSize, screen);
    QFETCH(bool, trend);
    QFETCH(bool, monitor);
    ModbusMaster master;
    MainWindow window(&master);
    // What is left for the window's contents: 1366x768 gives 1366x704, and 1024x600 gives
    // 1024x536.
    const QSize room(screen.width(), screen.height() - DesktopHeight);
    window.resize(room);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The docks open only now, in a window that already fills the room, so that any growth they
    // force shows in the size checked below.
    window.trendPanel()->setVisible(trend);
    window.busMonitorPanel()->setVisible(monitor);
    // Lets the layout take in the opened docks before sizes are read.
    QApplication::processEvents();

    // Takes the larger of the layout's own minimum and a minimum set by hand, for width and height
    // separately.
    const QSize smallest = window.minimumSizeHint().expandedTo(window.minimumSize());
    QVERIFY2(smallest.width() <= room.width() && smallest.height() <= room.height(),
             qPrintable(QString("smallest %1x%2").arg(smallest.width()).arg(smallest.height())));
    QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
             qPrintable(QString("grown to %1x%2").arg(window.width()).arg(window.height())));
    qInfo("smallest %dx%d", smallest.width(), smallest.height());
    QList<QDockWidget *> shown;
    QList<int> heights;
    for (QDockWidget *dock : {window.trendPanel(), window.busMonitorPanel()})
        if (dock->isVisible())
            shown << dock;
    // With no dock open there is no height to share out, and the row ends here.
    if (shown.isEmpty())
        return;
    // Asks for three quarters of the room, split evenly. For 704 that is 528 for one dock, or 264
    // for each of two.
    for (int i = 0; i < shown.size(); ++i)
        heights << room.height() * 3 / 4 / shown.size();
    window.resizeDocks(shown, heights, Qt::Vertical);
    QApplication::processEvents();
    int docksHeight = 0;
    for (QDockWidget *dock : shown)
        docksHeight += dock->height();
    // Two thirds are enough, 469 of 704, where 528 were asked for. The difference leaves some
    // slack, as the layout need not grant the sizes exactly.
    QVERIFY2(docksHeight >= room.height() * 2 / 3, qPrintable(QString::number(docksHeight)));
}

// Alt and a letter reach every menu and its every item.
void TestMainWindow::everyMenuItemHasAMnemonic()
{
    ModbusMaster master;
    MainWindow window(&master);
    // Goes one level deep: the menus of the bar and the items directly in them. Each entry of the
    // bar must have a menu behind it, since menu() is used without a check.
    for (QAction *menu : window.menuBar()->actions()) {
        QVERIFY2(menu->text().contains('&'), qPrintable(menu->text()));
        for (QAction *item : menu->menu()->actions())
            QVERIFY2(item->isSeparator() || item->text().contains('&'),
                     qPrintable(menu->text() + " > " + item->text()));
    }
}

// A screen reader names each field of the Connection tab by its label.
void TestMainWindow::connectionFieldsHaveTheirLabels()
{
    ModbusMaster master;
    MainWindow window(&master);
    auto *page = window.findChild<ConnectionTab *>();
    // Collected and compared once at the end, so that a single run names every field without a
    // label, by its tool tip.
    QStringList unlabelled;
    for (QWidget *field : page->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(field) == nullptr &&
            qobject_cast<QComboBox *>(field) == nullptr)
            continue;
        if (qobject_cast<QComboBox *>(field->parentWidget()) != nullptr)
            continue; // a combo box's own line edit
        bool labelled = false;
        // A label belongs to a field when the field is its buddy; merely standing next to it does
        // not count.
        for (QLabel *label : page->findChildren<QLabel *>())
            labelled = labelled || label->buddy() == field;
        if (!labelled)
            unlabelled << field->toolTip();
    }
    QCOMPARE(unlabelled, QStringList());
}

// The scroll areas are for low screens: the window still asks for the room
// its largest page wants (with the logo), as far as the screen has it.
void TestMainWindow::opensAsLargeAsItsPagesWithinTheScreen()
{
    ModbusMaster master;
    MainWindow window(&master);
    // A default QSize is -1 by -1, so the first page's size replaces it whole.
    QSize pages;
    auto *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs != nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        auto *area = qobject_cast<QScrollArea *>(tabs->widget(i));
        QVERIFY(area != nullptr);
        // Width and height grow separately, so the largest width may come from one page and the
        // largest height from another.
        pages = pages.expandedTo(area->widget()->sizeHint());
    }
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize hint = window.sizeHint();
    // The screen caps what is asked: if the pages want more height than the screen has, asking for
    // the screen's height is enough.
    QVERIFY2(hint.width() >= qMin(pages.width(), screen.width()) &&
                 hint.height() >= qMin(pages.height(), screen.height()),
             qPrintable(QString("asks for %1x%2, the pages want %3x%4")
                            .arg(hint.width())
                            .arg(hint.height())
                            .arg(pages.width())
                            .arg(pages.height())));
    // The other bound: even with large pages the window must not ask for more than the screen
    // offers.
    QVERIFY(hint.width() <= screen.width() && hint.height() <= screen.height());
}

// In every row exactly one of the last two columns is true: the key either copies or connects,
// never both and never neither.
void TestMainWindow::copyKeyCopiesSelectedTextElseConnects_data()
{
    QTest::addColumn<QString>("field"); // which text field has the focus
    QTest::addColumn<bool>("select");   // part of its text selected first
    QTest::addColumn<bool>("copies");   // the selection reaches the clipboard
    QTest::addColumn<bool>("connects"); // Connect is triggered

    QTest::newRow("selection in a field") << "Slave ID Address" << true << true << false;
    QTest::newRow("field without selection") << "Slave ID Address" << false << false << true;
    QTest::newRow("selection in the read-only counters") << "Counters:" << true << true << false;
    QTest::newRow("counters without selection") << "Counters:" << false << false << true;
    // A QLineEdit in password mode does not copy its text, so a selection there must not keep the
    // key from Connect.
    QTest::newRow("a selection in a password field copies nothing")
        << "password" << true << false << true;
    QTest::newRow("outside a text field") << "" << false << false << true;
}

// Connect keeps Ctrl+C, except where the user has selected text to copy.
void TestMainWindow::copyKeyCopiesSelectedTextElseConnects()
{
    QFETCH(QString, field);
    QFETCH(bool, select);
    QFETCH(bool, copies);
    QFETCH(bool, connects);

    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    window.busMonitorPanel()->show();
    window.show();
    window.activateWindow();
    // Being visible is not enough here: keyboard focus and shortcuts need the active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAction *connectAction = actionByText(window, "&Connect");
    QVERIFY(connectAction != nullptr);
    QCOMPARE(connectAction->shortcut(), QKeySequence(QKeySequence::Copy));
    // Only which action the key reaches matters here, not opening a port.
    QObject::disconnect(connectAction, &QAction::triggered, nullptr, nullptr);
    // Created after the disconnect above, which removes every receiver of the signal and would
    // have taken the spy with it.
    QSignalSpy connectsSeen(connectAction, &QAction::triggered);

    // Stays the target for the row without a field, where the focus is outside any text field.
    QWidget *target = window.centralWidget();
    // The Connection page has to be the one shown, since a field on a hidden page cannot take the
    // focus.
    window.findChild<QTabWidget *>()->setCurrentIndex(ModbusMaster::ConnectionTab);
    if (field == "password") {
        // Made just for this row; the page it is given as parent deletes it.
        auto *edit = new QLineEdit("secret", window.findChild<ConnectionTab *>());
        edit->setEchoMode(QLineEdit::Password);
        edit->show();
        target = edit;
    } else if (field == "Counters:") {
        for (auto *edit : window.busMonitorPage()->findChildren<QLineEdit *>())
            if (edit->accessibleName() == field)
                target = edit;
    } else if (!field.isEmpty()) {
        target = childByTip<QLineEdit>(window.findChild<ConnectionTab *>(), field);
    }
    QVERIFY(target != nullptr);
    auto *edit = qobject_cast<QLineEdit *>(target);
    // A text field must have some text, or there would be nothing to select and the copying rows
    // could not work.
    QVERIFY(field.isEmpty() || (edit != nullptr && !edit->text().isEmpty()));
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    if (edit != nullptr) {
        // Clears any selection first, so that the rows without one really have none, then selects
        // just the first character.
        edit->deselect();
        if (select)
            edit->setSelection(0, 1);
    }
    // Known content in the clipboard: if it is still there after the key, nothing was copied.
    const QString marker("not copied");
    QApplication::clipboard()->setText(marker);
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(connectsSeen.count(), connects ? 1 : 0);
    // Only the one selected character may arrive, not the whole text of the field.
    QCOMPARE(QApplication::clipboard()->text(), copies ? edit->text().left(1) : marker);
}

// The three sources are a write that worked, a write that failed and a different board. All of
// them must stay readable.
void TestMainWindow::resultOutlivesAStatusTip_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("source"); // 0 a write that worked, 1 one that failed, 2 another board

    QTest::newRow("a write") << "Sensitivities 1-12 written" << 0;
    QTest::newRow("a failed write") << "Sensitivities 1-12: Response timout!" << 1;
    QTest::newRow("another board") << "Another board is connected: serial number 2, was 1" << 2;
}

// Qt shows the status tip of what the mouse is over in the status bar's
// message: the tip of the button just pressed must not hide what it did.
void TestMainWindow::resultOutlivesAStatusTip()
{
    QFETCH(QString, result);
    QFETCH(int, source);

    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gathers all that the status bar shows at the moment, its message and its visible labels, so
    // these checks do not care which of them carries the result.
    const auto shown = [&window] {
        QStringList texts{window.statusBar()->currentMessage()};
        for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    };
    // The news of another board has a signal of its own. The two write rows share one signal,
    // whose flag is true only for source 0.
    if (source == 2)
        emit master.otherBoardConnected(result);
    else
        emit master.writeResult(result, source == 0);
    QVERIFY2(shown().contains(result), qPrintable(shown().join(" | ")));

    // First the tip of a button, then an empty one, which Qt sends when the mouse leaves and which
    // clears the message. The result must survive both.
    for (const QString &tip : {QString("Sensor 1: Calibrate NOW!"), QString()}) {
        // Sent straight to the window, so no mouse has to be moved over a real button.
        QStatusTipEvent hover(tip);
        QApplication::sendEvent(&window, &hover);
        QVERIFY2(shown().contains(result), qPrintable(tip + ": " + shown().join(" | ")));
    }
    // In the end the result must stand in a label of its own, apart from the message that tips
    // overwrite.
    auto *field = window.statusBar()->findChild<QLabel *>("resultField");
    QVERIFY(field != nullptr);
    QCOMPARE(field->text(), result);
    // The accessible name stays a fixed title and does not follow the text, so a screen reader can
    // say what the field is.
    QCOMPARE(field->accessibleName(), QString("Last result"));
}

// Supplies a main() with a QApplication. The .moc is included below because the test class is
// defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
