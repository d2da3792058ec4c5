#include "ui/mainwindow.h"

#include "device/board.h"
#include "device/modbusmaster.h"
#include "device/passwordcheck.h"
#include "protocol/statustext.h"
#include "ui/boardfileactions.h"
#include "ui/busmonitor.h"
#include "ui/calibrationtab.h"
#include "ui/connectiontab.h"
#include "ui/csvrecorder.h"
#include "ui/everytabaction.h"
#include "ui/loginwait.h"
#include "ui/measurementtab.h"
#include "ui/mycheckbox.h"
#include "ui/productionrecords.h"
#include "ui/recorddialog.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"
#include "ui/steadylabel.h"
#include "ui/textcopykey.h"
#include "ui/trendview.h"
#include "version.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

// The pictures live in a static library, whose resource object the linker
// would drop unless something refers to it.
static void initImages()
{
    Q_INIT_RESOURCE(images);
}

// A page scrolls rather than holding the window taller than a bench screen.
static QScrollArea *scrolled(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

MainWindow::MainWindow(ModbusMaster *master) : MainWindow(master, PasswordCheck::compiledDigest())
{
}

// The window opens as large as its pages want, within the screen: the
// pages scroll only where the screen is too low for them, and a scroll area
// alone would ask for a small window and hide the logo.
QSize MainWindow::sizeHint() const
{
    QSize pages;
    QSize areas;
    for (int i = 0; i < tabWidget->count(); ++i) {
        if (const auto *area = qobject_cast<const QScrollArea *>(tabWidget->widget(i))) {
            pages = pages.expandedTo(area->widget()->sizeHint());
            areas = areas.expandedTo(area->sizeHint());
        }
    }
    QSize wanted = QMainWindow::sizeHint() + (pages - areas).expandedTo(QSize(0, 0));
    if (const QScreen *shown = screen())
        wanted = wanted.boundedTo(shown->availableGeometry().size());
    return wanted;
}

MainWindow::MainWindow(ModbusMaster *master, const QByteArray &passwordDigest)
    : master(master), passwordDigest(passwordDigest.toLower())
{
    initImages();
    new TextCopyKey(this);
    createTabs();
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createDocks();
    wireSignals();
    wirePortReports();
    wireWatching();

    setCentralWidget(tabWidget);
    setWindowTitle(tr("QX57RV Config - v%1").arg(QStringLiteral(QX57RV_VERSION)));
    setWindowIcon(QIcon(":/images/qx57.png"));
}

// The order of addTab fixes the tab numbers that the master polls by.
void MainWindow::createTabs()
{
    measurementTab = new MeasurementTab(master);
    measurementTab->setStatusTip(tr("Measurement tab"));
    settingsTab = new SettingsTab(master);
    settingsTab->setStatusTip(tr("Settings tab"));
    calibrationTab = new CalibrationTab(master);
    calibrationTab->setStatusTip(tr("Calibration tab"));
    connectionTab = new ConnectionTab(master);
    connectionTab->setStatusTip(tr("Connection tab"));
    registerTab = new RegisterTab(master);
    registerTab->setStatusTip(tr("Register tab"));

    tabWidget = new QTabWidget;
    tabWidget->addTab(scrolled(measurementTab), tr("Measurement"));
    tabWidget->addTab(scrolled(settingsTab), tr("Settings"));
    tabWidget->addTab(scrolled(calibrationTab), tr("Calibration"));
    tabWidget->addTab(scrolled(registerTab), tr("Register Data"));
    tabWidget->addTab(scrolled(connectionTab), tr("Connection"));
}

void MainWindow::createActions()
{
    loginAction = createAction(":/images/lock_open.png", tr("&Login"), QKeySequence(tr("Ctrl+L")),
                               tr("Calibration Login"));
    connectAction = createAction(":/images/connect.png", tr("&Connect"), QKeySequence(tr("Ctrl+C")),
                                 tr("Connect QX57RV device"));
    disconnectAction = createAction(":/images/disconnect.png", tr("&Disconnect"),
                                    QKeySequence(tr("Ctrl+D")), tr("Disconnect QX57RV device"));
    disconnectAction->setToolTip(tr("Disconnect QX57Rv device"));
    disconnectAction->setEnabled(false);
    reconnectAction = createAction(":/images/reconnect.png", tr("&Reconnect"),
                                   QKeySequence(tr("Ctrl+R")), tr("Reconnect QX57RV device"));
    reconnectAction->setEnabled(false);
    exitAction = createAction(":/images/exit.png", tr("E&xit"), QKeySequence::Quit,
                              tr("Exit QX57RV Config"));
    aboutAction = createAction(":/images/help.png", tr("&About"), QKeySequence::HelpContents,
                               tr("Show the Application's About box"));
    recordAction = createAction(QString(), tr("&Record..."), QKeySequence(),
                                tr("Record the measured values to a CSV file"));
    stopRecordingAction = createAction(QString(), tr("&Stop Recording"), QKeySequence(),
                                       tr("Stop recording the measured values"));
    stopRecordingAction->setEnabled(false);
    productionRecords = new ProductionRecords(this, master);
    connect(productionRecords, &ProductionRecords::recordLost, this,
            [this](const QString &text) { showResult(tr("Production records: %1").arg(text)); });
}

QAction *MainWindow::createAction(const QString &icon, const QString &text,
                                  const QKeySequence &shortcut, const QString &tip)
{
    auto *action = new QAction(QIcon(icon), text, this);
    action->setShortcut(shortcut);
    action->setStatusTip(tip);
    action->setToolTip(tip);
    return action;
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    boardFileActions = new BoardFileActions(this, master, connectionTab, [this] {
        return tabWidget->isTabEnabled(ModbusMaster::SettingsTab);
    });
    boardFileActions->recordIn(&productionRecords->journal());
    connect(boardFileActions, &BoardFileActions::lineNeeded, this, [this] {
        if (master->isConnected())
            disconnectBoard();
    });
    connect(boardFileActions, &BoardFileActions::lineReturned, this, &MainWindow::connectBoard);
    connect(boardFileActions, &BoardFileActions::restoring, this,
            [this](bool busy) { restoreRunning = busy; });
    fileMenu->addAction(boardFileActions->saveAction());
    fileMenu->addAction(boardFileActions->restoreAction());
    fileMenu->addAction(boardFileActions->findAction());
    fileMenu->addSeparator();
    fileMenu->addAction(productionRecords->showAction());
    fileMenu->addAction(productionRecords->databaseAction());
    fileMenu->addSeparator();
    fileMenu->addAction(recordAction);
    fileMenu->addAction(stopRecordingAction);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);

    connectionMenu = menuBar()->addMenu(tr("&Connection"));
    connectionMenu->addAction(connectAction);
    connectionMenu->addAction(reconnectAction);
    connectionMenu->addAction(disconnectAction);

    calibrationMenu = menuBar()->addMenu(tr("&Calibration"));
    calibrationMenu->addAction(loginAction);

    // Filled by createDocks.
    viewMenu = menuBar()->addMenu(tr("&View"));

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(aboutAction);
}

void MainWindow::createToolBar()
{
    connectionToolBar = addToolBar(tr("Connection"));
    connectionToolBar->addAction(connectAction);
    connectionToolBar->addAction(reconnectAction);
    connectionToolBar->addAction(disconnectAction);
    connectionToolBar->addSeparator();
    connectionToolBar->addAction(loginAction);
    connectionToolBar->addSeparator();
    connectionToolBar->addAction(aboutAction);
    connectionToolBar->addAction(exitAction);
}

// Permanent widgets line up from the left in the order added: the last
// result, the login and recording indicators, Modbus, running mode, the Connection tab's changes
// not in use yet, connection and the unit ID polled.
void MainWindow::createStatusBar()
{
    statusBar()->showMessage(tr("Ready"));
    connectionLabel = createStatusLabel(tr("No connection"), tr("Connection info"), 0);
    modbusLabel = new SteadyLabel(QString(), 100, this);
    modbusLabel->setStatusTip(tr("Modbus protocol info"));
    modbusLabel->setToolTip(tr("Modbus protocol info"));
    runningModeLabel =
        createStatusLabel(tr("Offline"), tr("Running [Offline|Default|Configuration]"), 80);
    recordingLabel = createStatusLabel(QString(), tr("Recording to a CSV file"), 0);
    recordingLabel->setAccessibleName(tr("Recording"));
    recordingLabel->hide();
    loginLabel =
        createStatusLabel(tr("Calibration unlocked"), tr("The calibration login is active"), 0);
    loginLabel->setObjectName(QStringLiteral("loginIndicator"));
    loginLabel->setAccessibleName(loginLabel->text());
    loginLabel->hide();
    // The last result, left of the others; it takes the width the texts
    // leave, so a long result never widens the window.
    resultLabel = createStatusLabel(QString(), tr("What the last write or check did"), 0);
    resultLabel->setObjectName(QStringLiteral("resultField"));
    resultLabel->setAccessibleName(tr("Last result"));
    resultLabel->setTextFormat(Qt::PlainText);
    resultLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addPermanentWidget(resultLabel, 1);
    statusBar()->addPermanentWidget(loginLabel);
    statusBar()->addPermanentWidget(recordingLabel);
    statusBar()->addPermanentWidget(modbusLabel);
    pendingLabel =
        createStatusLabel(QString(), tr("Settings changed since the connection opened"), 0);
    unitLabel = createStatusLabel(QString(), tr("Unit ID polled"), 0);
    statusBar()->addPermanentWidget(runningModeLabel);
    statusBar()->addPermanentWidget(pendingLabel);
    statusBar()->addPermanentWidget(connectionLabel);
    statusBar()->addPermanentWidget(unitLabel);
}

QLabel *MainWindow::createStatusLabel(const QString &text, const QString &tip, int minimumWidth)
{
    auto *label = new QLabel(text, this);
    label->setStatusTip(tip);
    label->setToolTip(tip);
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    return label;
}

// The docks start hidden, so the window opens as it always did; the View
// menu shows them. Hidden, they cost nothing: the plot is not redrawn and
// the engine records no frames.
void MainWindow::createDocks()
{
    recorder = new CsvRecorder(this);
    trendView = new TrendView;
    trendDock = createDock(tr("Trend"), trendView, Qt::BottomDockWidgetArea);
    trendDock->toggleViewAction()->setText(tr("&Trend"));
    if (!TrendView::plotted()) {
        // Built without Qwt (Qt 6 on Debian): the menu says so rather than
        // offering an empty dock.
        trendDock->toggleViewAction()->setText(tr("&Trend (not in this build: needs Qwt)"));
        trendDock->toggleViewAction()->setEnabled(false);
    }
    busMonitor = new BusMonitor(&master->busTap());
    monitorDock = createDock(tr("Bus Monitor"), busMonitor, Qt::BottomDockWidgetArea);
    monitorDock->toggleViewAction()->setText(tr("&Bus Monitor"));
    // One above the other: side by side, the two need more width than a
    // bench screen has.
    splitDockWidget(trendDock, monitorDock, Qt::Vertical);
    everyTabAction = new EveryTabAction(master, this);
    viewMenu->addSeparator();
    viewMenu->addAction(everyTabAction);
}

QDockWidget *MainWindow::createDock(const QString &title, QWidget *content, Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(title);
    dock->setAccessibleName(title);
    dock->setWidget(content);
    addDockWidget(area, dock);
    dock->hide();
    viewMenu->addAction(dock->toggleViewAction());
    return dock;
}

void MainWindow::wireWatching()
{
    board = new Board(*master, this);
    connect(board, &Board::measured, trendView, &TrendView::addValues);
    connect(board, &Board::measured, recorder, &CsvRecorder::addValues);
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::followTab);
    connect(recordAction, &QAction::triggered, this, &MainWindow::chooseRecordingFile);
    connect(registerTab, &RegisterTab::nextSerialWanted, productionRecords, [this] {
        productionRecords->reserveSerial(
            [this](quint32 serial) { registerTab->offerSerial(serial); });
    });
    connect(stopRecordingAction, &QAction::triggered, this, &MainWindow::stopRecording);
    connect(recorder, &CsvRecorder::rowsWritten, this, &MainWindow::showRecordingRows);
    connect(recorder, &CsvRecorder::recordingChanged, this, &MainWindow::showRecordingState);
    connect(recorder, &CsvRecorder::failed, this, &MainWindow::showRecordingFailure);
    connect(master, &ModbusMaster::Reg_Values, this, [this](const QStringList &list) {
        if (!list.isEmpty() && list.first().toUInt() != 0)
            boardSerial = list.first();
    });
    connect(master, &ModbusMaster::readingsCleared, this, [this] { boardSerial.clear(); });
}

QString MainWindow::proposedRecordingPath() const
{
    const QString folder = recordingFolder.isEmpty() ? QDir::homePath() : recordingFolder;
    return QDir(folder).filePath(
        CsvRecorder::proposedName(boardSerial, QDateTime::currentDateTime()));
}

void MainWindow::chooseRecordingFile()
{
    RecordDialog dialog(proposedRecordingPath(), this);
    dialog.setInterval(recorder->interval());
    if (dialog.exec() != QDialog::Accepted)
        return;
    recorder->setInterval(dialog.interval());
    recorder->setRollover(dialog.rollover());
    if (startRecording(dialog.path()))
        recordingFolder = QFileInfo(dialog.path()).absolutePath();
}

bool MainWindow::startRecording(const QString &path)
{
    if (recorder->start(path))
        return true;
    showRecordingFailure(recorder->errorString());
    return false;
}

void MainWindow::stopRecording()
{
    recorder->stop();
}

void MainWindow::showRecordingRows(qint64 rows)
{
    recordingLabel->setText(tr("Recording: %1 rows").arg(rows));
    recordingLabel->setAccessibleName(recordingLabel->text());
}

void MainWindow::showRecordingState(bool recording)
{
    recordingLabel->setVisible(recording);
    recordAction->setEnabled(!recording);
    stopRecordingAction->setEnabled(recording);
}

// Not modal: polling and the rest of the window go on.
void MainWindow::showRecordingFailure(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("QX57RV Config - recording"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void MainWindow::markMeasurementGap(const QString &status)
{
    trendView->breakLines();
    recorder->markGap(status);
}

// Only the Measurement tab polls the measured values, unless they are
// measured on every tab.
void MainWindow::followTab(int index)
{
    if (index != ModbusMaster::MeasurementTab && !everyTabAction->isChecked())
        markMeasurementGap(QStringLiteral("not measuring"));
}

// The master's signals come from the tick thread as well as from calls made
// here; the automatic connection type queues the former to the GUI thread.
void MainWindow::wireSignals()
{
    connect(connectionTab, &ConnectionTab::connectRequested, this, &MainWindow::connectBoard);
    connect(connectionTab, &ConnectionTab::disconnectRequested, this, &MainWindow::disconnectBoard);
    connect(connectionTab, &ConnectionTab::reconnectRequested, this, &MainWindow::reconnectBoard);
    connect(this, &MainWindow::connectedChanged, connectionTab, &ConnectionTab::setConnected);
    connect(this, &MainWindow::connectedChanged, settingsTab, &SettingsTab::setConnected);
    connect(this, &MainWindow::connectedChanged, calibrationTab, &CalibrationTab::setConnected);
    connect(this, &MainWindow::connectedChanged, registerTab, &RegisterTab::setConnected);
    // The pages copy the board's values into their fields again with the
    // first suitable reply of the next connection; no armed calibration
    // button survives a closed connection.
    connect(this, &MainWindow::connectionClosed, settingsTab,
            &SettingsTab::prepareForNextConnection);
    connect(this, &MainWindow::connectionClosed, registerTab,
            &RegisterTab::prepareForNextConnection);
    connect(this, &MainWindow::connectionClosed, calibrationTab, &CalibrationTab::disarm);

    connect(tabWidget, &QTabWidget::currentChanged, master, &ModbusMaster::tabChanged);
    connect(master, &ModbusMaster::modbusOKMessage, this, &MainWindow::displayModbusOKMessage);
    connect(master, &ModbusMaster::saveRefused, this, &MainWindow::displayModbusOKMessage);
    connect(settingsTab, &SettingsTab::saveRefused, this, &MainWindow::displayModbusOKMessage);
    connect(calibrationTab, &CalibrationTab::saveRefused, this,
            &MainWindow::displayModbusOKMessage);
    connect(connectionTab, &ConnectionTab::saveRefused, this, &MainWindow::displayModbusOKMessage);
    connect(registerTab, &RegisterTab::saveRefused, this, &MainWindow::displayModbusOKMessage);
    connect(master, &ModbusMaster::defaultConfig, this, &MainWindow::displayRunningMode);
    connect(master, &ModbusMaster::isOnline, this, &MainWindow::displaySlaveOnline);

    connect(loginAction, &QAction::triggered, this, &MainWindow::loginAdmin);
    connect(connectAction, &QAction::triggered, this, &MainWindow::connectBoard);
    connect(disconnectAction, &QAction::triggered, this, &MainWindow::disconnectBoard);
    connect(reconnectAction, &QAction::triggered, this, &MainWindow::reconnectBoard);
    connect(exitAction, &QAction::triggered, this, &MainWindow::close);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);

    connect(master, &ModbusMaster::setConnectionInfo, connectionLabel, &QLabel::setText);
    connect(connectionTab, &ConnectionTab::pendingChangesChanged, this,
            &MainWindow::showPendingChanges);
    connect(master, &ModbusMaster::setModbusInfo, modbusLabel, &SteadyLabel::showText);
    // A transaction's text comes again as its run, which the label draws
    // without building a document for it.
    connect(master, &ModbusMaster::transactionEnded, modbusLabel,
            [this](const Outcome &outcome, int function) {
                modbusLabel->showRun(StatusText::run(outcome, function));
            });
    connect(master, &ModbusMaster::clearModbusInfo, modbusLabel, &SteadyLabel::clear);
}

void MainWindow::about()
{
    QMessageBox::about(
        this, tr("About QX57RV Config"),
        tr("<p><b>QX57RV Config</b> v%1 configures, calibrates and monitors QX57-RVA, "
           "QX57-RVB and QX57-RVC measurement boards over a Modbus RTU serial line.</p>"
           "<p>Copyright &copy; 2024 QX57 Instruments. "
           "<a href=\"https://www.example.com/qx57\">www.example.com/qx57</a></p>")
            .arg(QStringLiteral(QX57RV_VERSION)));
}

// There is no logout: a successful login holds until the program ends.
void MainWindow::loginAdmin()
{
    QString typed;
    const bool accepted = askPassword(&typed);
    const bool granted = accepted && !typed.isEmpty() && isCalibrationPassword(typed);
    if (granted)
        loginThrottle.recordSuccess();
    else if (accepted && !typed.isEmpty()) {
        loginThrottle.recordFailure();
        showWrongPassword();
    }
    setProtectedTabsEnabled(granted);
    loginAction->setEnabled(!granted);
    loginLabel->setVisible(granted);
    if (granted && wrongPasswordBox != nullptr)
        wrongPasswordBox->close();
}

// Not modal: the back-off runs in the next login dialog, and the window
// stays usable meanwhile.
void MainWindow::showWrongPassword()
{
    if (wrongPasswordBox == nullptr) {
        wrongPasswordBox =
            new QMessageBox(QMessageBox::Warning, tr("Login"), QString(), QMessageBox::Ok, this);
        wrongPasswordBox->setObjectName(QStringLiteral("wrongPassword"));
        wrongPasswordBox->setAttribute(Qt::WA_DeleteOnClose);
        wrongPasswordBox->setModal(false);
        QAbstractButton *ok = wrongPasswordBox->button(QMessageBox::Ok);
        ok->setAccessibleName(ok->text());
    }
    wrongPasswordBox->setText(
        tr("Wrong calibration password: the Settings, Calibration and Register Data tabs "
           "stay locked. The next attempt is possible in %1 s.")
            .arg((loginThrottle.remainingMs() + 999) / 1000));
    wrongPasswordBox->show();
}

void MainWindow::setProtectedTabsEnabled(bool enabled)
{
    tabWidget->setTabEnabled(ModbusMaster::CalibrationTab, enabled);
    tabWidget->setTabEnabled(ModbusMaster::SettingsTab, enabled);
    tabWidget->setTabEnabled(ModbusMaster::RegisterTab, enabled);
}

// The outcome of opening the port is not examined: a port that fails shows
// only in the texts the master reports, and the user can still disconnect.
void MainWindow::connectBoard()
{
    master->openConnection();
    showUnit(tr("Unit ID %1").arg(master->slaveId()));
    setConnectedState(true);
    connectAction->setEnabled(false);
    disconnectAction->setEnabled(true);
    reconnectAction->setEnabled(true);
}

void MainWindow::disconnectBoard()
{
    master->closeConnection();
    showUnit(QString());
    setConnectedState(false);
    emit connectionClosed();
    disconnectAction->setEnabled(false);
    connectAction->setEnabled(true);
    reconnectAction->setEnabled(false);
    runningModeLabel->setText(QString());
    markMeasurementGap(QStringLiteral("disconnected"));
}

void MainWindow::reconnectBoard()
{
    disconnectBoard();
    connectBoard();
}

void MainWindow::showUnit(const QString &text)
{
    unitLabel->setText(text);
    unitLabel->setAccessibleName(text);
}

void MainWindow::showPendingChanges(const QString &text)
{
    pendingLabel->setText(text);
    pendingLabel->setAccessibleName(text);
}

void MainWindow::setConnectedState(bool connected)
{
    emit connectedChanged(connected);
}

// Runs modally, with a nested event loop: queued signals keep updating the
// labels meanwhile, and a further message opens a further box on top.
void MainWindow::displayModbusOKMessage(const QString &text)
{
    // A modal box per block would stop the restore until closed; the
    // restore reports every value itself.
    if (restoreRunning)
        return;
    QMessageBox box(QMessageBox::Information, tr("QX57RV Config - message"), text,
                    QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
}

void MainWindow::displayRunningMode(int i)
{
    if (i == 0)
        runningModeLabel->setText(tr("Configuration"));
    else if (i == 1)
        runningModeLabel->setText(tr("<font color='Red'>Default</font>"));
    else
        runningModeLabel->setText(tr("???"));
}

// Online needs no text of its own: the next running mode fills the label.
void MainWindow::displaySlaveOnline(bool isOnline)
{
    if (isOnline)
        return;
    runningModeLabel->setText(tr("Offline"));
    markMeasurementGap(QStringLiteral("offline"));
}

// Only the digest of the calibration password is compiled in.
bool MainWindow::isCalibrationPassword(const QString &typed) const
{
    return PasswordCheck::matches(typed, passwordDigest);
}

void MainWindow::wirePortReports()
{
    connect(master, &ModbusMaster::portFailed, this, &MainWindow::displayPortFailure);
    connect(master, &ModbusMaster::portOpened, this, &MainWindow::closePortFailure);
    // Stays until the next message: the user must see that the values now
    // shown are another board's.
    // What each write did, named, beside the status texts and their boxes.
    connect(master, &ModbusMaster::writeResult, this, &MainWindow::showResult);
    connect(master, &ModbusMaster::otherBoardConnected, this, &MainWindow::showResult);
}

// In a field of its own: the temporary message is also where Qt shows the
// status tip of whatever the mouse is over, so a result shown there would
// give way to the tip of the very button that was just pressed.
void MainWindow::showResult(const QString &text)
{
    statusBar()->clearMessage();
    resultLabel->setText(text);
}

void MainWindow::displayPortFailure(const QString &message)
{
    if (portFailureBox == nullptr) {
        portFailureBox = new QMessageBox(QMessageBox::Warning, tr("QX57RV Config - serial port"),
                                         QString(), QMessageBox::Ok, this);
        portFailureBox->setAttribute(Qt::WA_DeleteOnClose);
        portFailureBox->setModal(false);
    }
    portFailureBox->setText(message);
    portFailureBox->show();
}

void MainWindow::closePortFailure()
{
    if (portFailureBox != nullptr)
        portFailureBox->close();
}

// QInputDialog::getText's dialog, with the wait after wrong passwords shown
// in it. An attempt accepted before the wait is over is not checked at all,
// so trying every number through the dialog takes days, not minutes.
bool MainWindow::askPassword(QString *typed)
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Login"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(tr("Calibration password:"));
    new LoginWait(&dialog, &loginThrottle, tr("Calibration password:"));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    *typed = dialog.textValue();
    return accepted && loginThrottle.remainingMs() == 0;
}
