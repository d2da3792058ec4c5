#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "ui/loginthrottle.h"

class Board;
class BoardFileActions;
class BusMonitor;
class CalibrationTab;
class ConnectionTab;
class CsvRecorder;
class EveryTabAction;
class MeasurementTab;
class ProductionRecords;
class ModbusMaster;
class QAction;
class QDockWidget;
class QKeySequence;
class QLabel;
class QMenu;
class QMessageBox;
class QTabWidget;
class QToolBar;
class RegisterTab;
class SettingsTab;
class SteadyLabel;
class TrendView;

// The only top-level window: the five pages, menus, tool bar and status bar.
// It runs the calibration login, switches the pages between the disconnected
// and the connected state, and shows what the master reports. The master is
// not owned.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(ModbusMaster *master);
    // passwordDigest: hex SHA-256 of the calibration password; the other
    // constructor uses the digest the program was built with.
    MainWindow(ModbusMaster *master, const QByteArray &passwordDigest);

    QSize sizeHint() const override;

    // For start-up options and the remembered port.
    ConnectionTab *connectionPage() const { return connectionTab; }
    // The clock of the login's back-off; tests set one they move by hand.
    void setLoginClock(LoginThrottle::Clock clock) { loginThrottle.setClock(std::move(clock)); }
    // The watch-and-record parts, for tests, the screenshot and the bench.
    TrendView *trendPage() const { return trendView; }
    BusMonitor *busMonitorPage() const { return busMonitor; }
    CsvRecorder *csvRecorder() const { return recorder; }
    QDockWidget *trendPanel() const { return trendDock; }
    QDockWidget *busMonitorPanel() const { return monitorDock; }
    // Where the production records are kept (--database); by default
    // QX57RV_DATABASE, the window's setting, or the station's own file.
    ProductionRecords *records() const { return productionRecords; }
    // View > Measure on every tab.
    EveryTabAction *everyTabChoice() const { return everyTabAction; }

private:
    QTabWidget *tabWidget;
    ConnectionTab *connectionTab;
    MeasurementTab *measurementTab;
    SettingsTab *settingsTab;
    CalibrationTab *calibrationTab;
    RegisterTab *registerTab;
    QMenu *fileMenu;
    BoardFileActions *boardFileActions;
    bool restoreRunning = false;
    QMenu *connectionMenu;
    QMenu *calibrationMenu;
    QMenu *viewMenu;
    QMenu *helpMenu;
    QToolBar *connectionToolBar;
    QAction *loginAction;
    QAction *connectAction;
    QAction *disconnectAction;
    QAction *reconnectAction;
    QAction *exitAction;
    QAction *aboutAction;
    QAction *recordAction;
    ProductionRecords *productionRecords;
    QAction *stopRecordingAction;
    EveryTabAction *everyTabAction;
    QLabel *connectionLabel;
    // The unit ID the open connection polls, beside its line settings.
    QLabel *unitLabel;
    // Connection tab settings that apply at the next Reconnect.
    QLabel *pendingLabel;
    SteadyLabel *modbusLabel;
    QLabel *runningModeLabel;
    QLabel *recordingLabel;
    // Shown while the calibration login holds.
    QLabel *loginLabel;
    // What the last write, check or record did; stays until the next one.
    QLabel *resultLabel;
    QPointer<QMessageBox> wrongPasswordBox;
    TrendView *trendView;
    // The serial number this connection read, empty while unknown; and the
    // folder of the last recording.
    QString boardSerial;
    QString recordingFolder;
    BusMonitor *busMonitor;
    QDockWidget *trendDock;
    QDockWidget *monitorDock;
    CsvRecorder *recorder;
    ModbusMaster *master;
    // The typed face of the master the trend and the recording take their
    // samples from.
    Board *board;
    QByteArray passwordDigest;
    QPointer<QMessageBox> portFailureBox;
    LoginThrottle loginThrottle;

signals:
    // The pages switch their controls between the two states.
    void connectedChanged(bool connected);
    // After a Disconnect: the pages prepare for the next board.
    void connectionClosed();

private slots:
    void about();
    void chooseRecordingFile();
    void showRecordingRows(qint64 rows);
    void showRecordingState(bool recording);
    void showRecordingFailure(const QString &message);
    // Polling of the measured values stopped for this reason: a gap in the
    // trend and a row without values in the recording.
    void markMeasurementGap(const QString &status);
    void followTab(int index);

public slots:
    void loginAdmin();
    void connectBoard();
    void disconnectBoard();
    void reconnectBoard();
    void displayModbusOKMessage(const QString &text);
    void displayRunningMode(int i);
    void displaySlaveOnline(bool isOnline);
    // A port that cannot be opened: one box, not modal, so the retries and
    // the rest of the window go on; it closes when the port opens.
    void displayPortFailure(const QString &message);
    void closePortFailure();
    // Records to `path` from now on; false (and a message box) when the
    // file cannot be written.
    bool startRecording(const QString &path);
    void stopRecording();

public:
    // Where File > Record proposes to record: the folder of the last
    // recording, a name from the board's serial number as read and the time.
    QString proposedRecordingPath() const;

private:
    void createTabs();
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createDocks();
    QDockWidget *createDock(const QString &title, QWidget *content, Qt::DockWidgetArea area);
    void wireWatching();
    void wireSignals();
    void wirePortReports();
    QAction *createAction(const QString &icon, const QString &text, const QKeySequence &shortcut,
                          const QString &tip);
    QLabel *createStatusLabel(const QString &text, const QString &tip, int minimumWidth);
    // The controls that only make sense while a board is connected.
    void setConnectedState(bool connected);
    void showUnit(const QString &text);
    void showResult(const QString &text);
    void showPendingChanges(const QString &text);
    void setProtectedTabsEnabled(bool enabled);
    bool isCalibrationPassword(const QString &typed) const;
    // The login dialog; false when cancelled or, after wrong passwords,
    // accepted before its wait was over.
    bool askPassword(QString *typed);
    void showWrongPassword();
};
