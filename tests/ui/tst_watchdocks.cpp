// The Trend and Bus Monitor docks and recording in the main window: names a
// screen reader can find, the tap switched with the monitor, the errors-only
// filter, and the status bar's count of recorded rows.
#include "device/modbusmaster.h"
#include "tests/support/modalanswerer.h"
#include "ui/busmonitor.h"
#include "ui/busmonitormodel.h"
#include "ui/csvrecorder.h"
#include "ui/everytabaction.h"
#include "ui/mainwindow.h"
#include "ui/trendview.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QAbstractButton *buttonByText(QWidget *parent, const QString &text)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestWatchDocks : public QObject
{
    Q_OBJECT

private slots:
    void controlsAreNamedAsTheyRead();
    void viewMenuOffersTheTrendOnlyWhereBuilt();
    void monitorSwitchesTheTapAndFiltersErrors();
    void statusBarCountsRecordedRows();
    void windowClosedWhileRecording();
    void measuringOnEveryTabIsRememberedAndLeavesNoGap();
    void recordProposesANameFromTheBoard();
    void recordDialogSetsTheRecording_data();
    void recordDialogSetsTheRecording();
};

void TestWatchDocks::controlsAreNamedAsTheyRead()
{
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    int checked = 0;
    for (QWidget *page : {static_cast<QWidget *>(window.trendPage()),
                          static_cast<QWidget *>(window.busMonitorPage())}) {
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
            if (b->text().isEmpty())
                continue;
            QCOMPARE(b->accessibleName(), b->text());
            ++checked;
        }
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (qobject_cast<QComboBox *>(label->buddy()) == nullptr)
                continue;
            QCOMPARE(label->buddy()->accessibleName(), label->text());
            ++checked;
        }
    }
    // Pause, Autoscale, Export, Time window, the 28 legend entries and All
    // and None of its four groups, where the trend is built; Pause, Clear,
    // Errors only, Copy, Save and Reset.
    QCOMPARE(checked, (TrendView::plotted() ? 4 + 28 + 8 : 0) + 6);
    if (!TrendView::plotted())
        return;
    // Pressed, Pause becomes Resume, and its name follows.
    QAbstractButton *pause = buttonByText(window.trendPage(), "Pause");
    QVERIFY(pause != nullptr);
    pause->click();
    QCOMPARE(pause->text(), QString("Resume"));
    QCOMPARE(pause->accessibleName(), QString("Resume"));
}

// A build without the plot (Qt 6 on Debian has no Qwt) says so in the View
// menu instead of offering an empty dock; with it, the entry reads "Trend".
void TestWatchDocks::viewMenuOffersTheTrendOnlyWhereBuilt()
{
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    QAction *entry = window.trendPanel()->toggleViewAction();
    QMenu *view = nullptr;
    for (QMenu *menu : window.findChildren<QMenu *>())
        if (menu->title().remove('&') == "View")
            view = menu;
    QVERIFY(view != nullptr);
    QVERIFY(view->actions().contains(entry));
    QCOMPARE(entry->isEnabled(), TrendView::plotted());
    if (TrendView::plotted())
        QCOMPARE(entry->text(), QString("&Trend"));
    else
        QCOMPARE(entry->text(), QString("&Trend (not in this build: needs Qwt)"));
}

void TestWatchDocks::monitorSwitchesTheTapAndFiltersErrors()
{
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!master.busTap().isEnabled());
    window.busMonitorPanel()->show();
    QVERIFY(master.busTap().isEnabled());

    const unsigned char request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    const unsigned char reply[] = {0x01, 0x03, 0x02, 0x00, 0x05, 0x78, 0x47};
    master.busTap().sent(request, 8);
    master.busTap().received(reply, 7, false);
    master.busTap().outcome(true, QString());
    master.busTap().sent(request, 8);
    master.busTap().received(reply, 0, true);
    master.busTap().outcome(false, "Response timout!");
    BusMonitor *monitor = window.busMonitorPage();
    monitor->drain();
    QCOMPARE(monitor->frames()->rowCount(), 4);
    QCOMPARE(monitor->shownText().count('\n'), 3);

    QAbstractButton *errorsOnly = buttonByText(monitor, "Errors only");
    QVERIFY(errorsOnly != nullptr);
    errorsOnly->click();
    const QString shown = monitor->shownText();
    QCOMPARE(shown.count('\n'), 0);
    QVERIFY2(shown.startsWith(monitor->frames()->text(3)), qPrintable(shown));
    QVERIFY(shown.endsWith("\ttime-out"));

    window.busMonitorPanel()->hide();
    QVERIFY(!master.busTap().isEnabled());
}

void TestWatchDocks::statusBarCountsRecordedRows()
{
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    QTemporaryDir dir;
    QVERIFY(window.startRecording(dir.filePath("r.csv")));
    emit master.Measurement_Values(QVector<double>(28, 1.0));
    emit master.Measurement_Values(QVector<double>(28, 2.0));
    QLabel *count = nullptr;
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->text().startsWith("Recording: "))
            count = label;
    QVERIFY(count != nullptr);
    QCOMPARE(count->text(), QString("Recording: 2 rows"));
    QCOMPARE(count->accessibleName(), count->text());
    // Going offline writes its mark; Disconnect its own.
    emit master.isOnline(false);
    window.disconnectBoard();
    QCOMPARE(count->text(), QString("Recording: 4 rows"));
    window.stopRecording();
    QVERIFY(!window.csvRecorder()->isRecording());
    QVERIFY(count->isHidden());
}

// The recorder goes with the window's children, after the status bar it
// reports to: its last rows are on disk and nothing reaches the window.
void TestWatchDocks::windowClosedWhileRecording()
{
    ModbusMaster master;
    auto window = std::make_unique<MainWindow>(&master, QByteArray());
    QTemporaryDir dir;
    const QString path = dir.filePath("end.csv");
    QVERIFY(window->startRecording(path));
    emit master.Measurement_Values(QVector<double>(28, 1.0));
    window.reset();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 2);
}

// Remembered in the settings and given to the master; while it is on, a
// change of tab is no gap in the recording, since the values go on.
void TestWatchDocks::measuringOnEveryTabIsRememberedAndLeavesNoGap()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("window.ini"), QSettings::IniFormat);
    settings.setValue("view/measureOnEveryTab", true);
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    EveryTabAction *choice = window.everyTabChoice();
    QCOMPARE(choice->text(), QString("&Measure on every tab"));
    QVERIFY(!choice->isChecked());
    choice->useSettings(&settings);
    QVERIFY(choice->isChecked());
    QCOMPARE(master.joinedTab(), int(ModbusMaster::MeasurementTab));

    QVERIFY(window.startRecording(dir.filePath("r.csv")));
    auto *tabs = window.findChild<QTabWidget *>();
    QVERIFY(tabs != nullptr);
    tabs->setCurrentIndex(ModbusMaster::CalibrationTab);
    QCOMPARE(window.csvRecorder()->rows(), qint64(0));

    tabs->setCurrentIndex(ModbusMaster::MeasurementTab);
    choice->setChecked(false);
    QCOMPARE(settings.value("view/measureOnEveryTab").toBool(), false);
    QCOMPARE(master.joinedTab(), -1);
    tabs->setCurrentIndex(ModbusMaster::CalibrationTab);
    QCOMPARE(window.csvRecorder()->rows(), qint64(1));
}

void TestWatchDocks::recordProposesANameFromTheBoard()
{
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    const QRegularExpression unknown("^board-\\d{8}-\\d{6}\\.csv$");
    const QRegularExpression known("^261216001-\\d{8}-\\d{6}\\.csv$");
    const auto name = [&window] { return QFileInfo(window.proposedRecordingPath()).fileName(); };
    QVERIFY2(unknown.match(name()).hasMatch(), qPrintable(name()));
    // Serial number, firmware version and configuration code as read.
    emit master.Reg_Values({"261216001", "250101001", "1"});
    QVERIFY2(known.match(name()).hasMatch(), qPrintable(name()));
    // Another connection: the number belonged to the board before.
    emit master.readingsCleared();
    QVERIFY2(unknown.match(name()).hasMatch(), qPrintable(name()));
}

// What is typed in File > Record's dialog: the name, with ".csv" added when
// it has no suffix, the interval and the rollover reach the recording.
void TestWatchDocks::recordDialogSetsTheRecording_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("interval");
    QTest::newRow("no suffix") << "rec1"
                               << "rec1.csv" << 1;
    QTest::newRow("a suffix of its own") << "rec2.txt"
                                         << "rec2.txt" << 0;
    QTest::newRow("proposed") << QString() << QString() << 10;
}

void TestWatchDocks::recordDialogSetsTheRecording()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(int, interval);
    ModbusMaster master;
    MainWindow window(&master, QByteArray());
    QTemporaryDir dir;
    QStringList names;
    ModalAnswerer answer([&](QWidget *dialog) {
        auto *path = dialog->findChild<QLineEdit *>();
        auto *every = dialog->findChild<QSpinBox *>();
        for (QWidget *field : {static_cast<QWidget *>(path), static_cast<QWidget *>(every)})
            names << field->accessibleName();
        if (!typed.isEmpty())
            path->setText(dir.filePath(typed));
        else
            path->setText(dir.filePath(QFileInfo(path->text()).fileName()));
        every->setValue(interval);
        buttonByText(dialog, "Record")->click();
    });
    QAction *record = nullptr;
    for (QAction *a : window.findChildren<QAction *>())
        if (a->text() == "&Record...")
            record = a;
    QVERIFY(record != nullptr);
    record->trigger();
    QCOMPARE(answer.answered, 1);
    QCOMPARE(names, QStringList({"File:", "One row:"}));
    CsvRecorder *recorder = window.csvRecorder();
    QVERIFY(recorder->isRecording());
    QCOMPARE(recorder->interval(), interval);
    const QString recorded = QFileInfo(recorder->fileName()).fileName();
    if (file.isEmpty())
        QVERIFY2(recorded.startsWith("board-") && recorded.endsWith(".csv"), qPrintable(recorded));
    else
        QCOMPARE(recorded, file);
    // The next proposal is in the folder recorded to.
    QCOMPARE(QFileInfo(window.proposedRecordingPath()).absolutePath(),
             QDir(dir.path()).absolutePath());
    window.stopRecording();
}

QTEST_MAIN(TestWatchDocks)
#include "tst_watchdocks.moc"
