// The main window shows a port that cannot be opened in the status bar and
// in one message box that does not block, and closes the box when the port
// opens after all.
#include "device/modbusmaster.h"
#include "device/portfailure.h"
#include "support/ptypair.h"
#include "support/waits.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

QMessageBox *portBox(MainWindow &window)
{
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        if (box->isVisible() && box->windowTitle() == "QX57RV Config - serial port")
            return box;
    }
    return nullptr;
}

QLabel *connectionLabel(MainWindow &window)
{
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->toolTip() == "Connection info")
            return label;
    }
    return nullptr;
}

} // namespace

class TestPortFailureBox : public QObject
{
    Q_OBJECT
private slots:
    void boxFollowsThePort();
};

void TestPortFailureBox::boxFollowsThePort()
{
    QTemporaryDir dir;
    PtyPair pty;
    QVERIFY(dir.isValid() && pty.isOpen());
    const QString link = dir.filePath("ttyUSB0");
    ModbusMaster master;
    master.setPortPath(link);
    MainWindow window(&master);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.connectBoard();
    QTRY_VERIFY_WITH_TIMEOUT(portBox(window) != nullptr, Waits::EventMs);
    QMessageBox *box = portBox(window);
    QCOMPARE(box->text(), PortFailure(link, ENOENT).message());
    QVERIFY(!box->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(connectionLabel(window)->text(), PortFailure(link, ENOENT).connectionText());
    // Still only one box while the link keeps retrying. Its failed tries
    // leave no trace to wait for: this wait stands for "no second box comes"
    // (on a busy machine it may hold fewer tries, never a false box).
    QTest::qWait(2 * 500);
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);

    QVERIFY(pointSymlink(link, pty.slaveName()));
    QTRY_COMPARE_WITH_TIMEOUT(portBox(window), nullptr, Waits::EventMs);
    QCOMPARE(connectionLabel(window)->text(), QString("%1: 19200-8-E-1").arg(link));
    window.disconnectBoard();
}

QTEST_MAIN(TestPortFailureBox)
#include "tst_portfailurebox.moc"
