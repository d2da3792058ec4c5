// The whole tool as the user drives it: window, master, tick thread and
// serial link against the virtual board on a pseudo-terminal.
#include "device/modbusmaster.h"
#include "protocol/timer.h"
#include "support/boardprocess.h"
#include "support/labeltext.h"
#include "support/modalanswerer.h"
#include "support/testpassword.h"
#include "support/threadsstop.h"
#include "support/waits.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"
#include "ui/measurementtab.h"
#include "ui/settingstab.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// The current of a sensor as the master last published it, if the
// Measurement page shows that very value, in bold; otherwise -1.
double shownCurrent(QWidget &window, const QSignalSpy &currents, int sensor)
{
    if (currents.isEmpty())
        return -1;
    const QString value = currents.last().at(0).toStringList().value(sensor - 1);
    const QString shown = labelText(window.findChild<MeasurementTab *>(),
                                    QStringLiteral("currentValue%1").arg(sensor));
    return !value.isEmpty() && shown == "<b>" + value + "</b>" ? value.toDouble() : -1;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void benchSession()
    {
        BoardProcess board;
        QVERIFY(board.start());
        qputenv("QX57RV_COM4", board.linkPath().toLocal8Bit());

        ModbusMaster master;
        const QSignalSpy currents(&master, &ModbusMaster::I_Values);
        Timer timer(&master);
        timer.start();
        const ThreadsStop stop(timer, master);

        MainWindow window(&master, TestPassword::digest());
        window.show();
        // Types the password into the login; closes message boxes, counted.
        int messageBoxes = 0;
        const ModalAnswerer answerer(
            [&messageBoxes](QWidget *modal) {
                if (auto *login = qobject_cast<QInputDialog *>(modal)) {
                    login->setTextValue(TestPassword::text());
                    login->accept();
                    return;
                }
                if (qobject_cast<QMessageBox *>(modal) != nullptr)
                    ++messageBoxes;
                modal->close();
            },
            false);
        window.loginAdmin();
        auto *tabs = window.findChild<QTabWidget *>();
        QVERIFY(tabs->isTabEnabled(ModbusMaster::SettingsTab));

        // Connect from the Connection page's button, as the user does.
        auto *connection = window.findChild<ConnectionTab *>();
        QTest::mouseClick(connection->connectButton, Qt::LeftButton);
        QVERIFY(!connection->connectButton->isEnabled());

        // Sensor 1 of the board sits near 1.5 A; twelve currents are shown.
        QTRY_VERIFY_WITH_TIMEOUT(shownCurrent(window, currents, 1) > 1.3, Waits::EventMs);
        QVERIFY(shownCurrent(window, currents, 1) < 1.7);
        QTRY_VERIFY_WITH_TIMEOUT(shownCurrent(window, currents, 12) > 0.0, Waits::EventMs);

        // A new sensitivity for all sensors, saved from the Settings page.
        tabs->setCurrentIndex(ModbusMaster::SettingsTab);
        auto *settings = window.findChild<SettingsTab *>();
        QTRY_VERIFY_WITH_TIMEOUT(settings->sensFilled, Waits::EventMs);
        settings->setAllSensField->clear();
        QTest::keyClicks(settings->setAllSensField, "137");
        QTest::mouseClick(settings->saveSensitivityButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(messageBoxes >= 1, Waits::EventMs);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(&window, "sensitivityValue12"), QStringLiteral("137"),
                                  Waits::EventMs);

        // Disconnect keeps the last values on the pages.
        QTest::mouseClick(connection->disconnectButton, Qt::LeftButton);
        // Whatever the connection had queued for the window arrives now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(labelText(&window, "sensitivityValue12").contains("137"));
        QCOMPARE(settings->newSensFields[0]->text(), QStringLiteral("0"));

        // Reconnect refills the Settings fields from the board.
        QTest::mouseClick(connection->connectButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(settings->newSensFields[0]->text(), QStringLiteral("137"),
                                  Waits::EventMs);
        QCOMPARE(settings->newSensFields[11]->text(), QStringLiteral("137"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
