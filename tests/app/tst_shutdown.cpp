#include "device/modbusmaster.h"
#include "protocol/serialport.h"
#include "protocol/shutdown.h"
#include "protocol/timer.h"
#include "support/ptypair.h"
#include "support/waits.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

// The program's end as main() runs it: window, master and tick thread built
// in start-up order, the start-up login cancelled, the window closed by the
// user while the engine is polling, then the orderly end.
class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void closingTheWindowEndsEveryThread_data();
    void closingTheWindowEndsEveryThread();
};

void TestShutdown::closingTheWindowEndsEveryThread_data()
{
    QTest::addColumn<bool>("pty");
    QTest::addColumn<bool>("connect");
    QTest::newRow("connected to a line") << true << true;
    QTest::newRow("connected, port cannot be opened") << false << true;
    QTest::newRow("never connected") << false << false;
}

void TestShutdown::closingTheWindowEndsEveryThread()
{
    QFETCH(bool, pty);
    QFETCH(bool, connect);

    PtyPair line;
    QVERIFY(line.isOpen());
    qputenv("QX57RV_COM4", pty ? line.slaveName() : QByteArray("/nonexistent/qx57rv-test-port"));

    auto *master = new ModbusMaster;
    auto *timer = new Timer(master);
    timer->start();
    int exitCode = -1;
    {
        MainWindow window(master);
        window.show();
        QTimer::singleShot(0, &window, [] {
            if (auto *login = qobject_cast<QInputDialog *>(QApplication::activeModalWidget()))
                login->reject();
        });
        window.loginAdmin();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        if (connect)
            window.connectBoard();
        // On a line, closed once several polls have gone out on it, so that
        // the engine is really talking when the window closes; without one,
        // after a while of trying.
        QByteArray heard;
        QSocketNotifier requests(line.masterFd(), QSocketNotifier::Read);
        requests.setEnabled(pty);
        QObject::connect(&requests, &QSocketNotifier::activated, &window, [&] {
            heard += line.read(256, 10);
            if (heard.size() >= 3 * 8 && window.isVisible())
                window.close();
        });
        if (!pty)
            QTimer::singleShot(700, &window, &QWidget::close);

        exitCode = QApplication::exec();
        requests.setEnabled(false);

        if (pty)
            QVERIFY(heard.size() >= 3 * 8);
        shutDown(*timer, *master);
        QVERIFY(timer->isFinished());
        QVERIFY(master->isPortClosed());
        QVERIFY(!master->hasLink());
        if (pty)
            QVERIFY(line.waitForSlaveClosed(Waits::EventMs));
    }
    QCOMPARE(exitCode, 0);
    delete timer;
    delete master;
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
