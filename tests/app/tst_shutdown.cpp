#include "device/modbusmaster.h"
#include "device/writejournal.h"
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
    void recordsOfWritesUnderWayAreCompletedAtTheEnd();
};

namespace {

// The outcomes the master gave its records, by record id.
class OutcomeJournal : public WriteJournal
{
public:
    qint64 begin(const Operation &, QString *) override
    {
        outcomes << QString();
        return outcomes.size();
    }
    void boardIdentified(qint64, const QString &) override {}
    void finish(qint64 id, const QString &outcome, const QString &) override
    {
        outcomes[int(id) - 1] = outcome;
    }
    QStringList outcomes;
};

} // namespace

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

// The window is closed while a guarded command is under way on a line with
// no board: by the time the program has ended, its record says what became
// of it instead of "started, not finished".
void TestShutdown::recordsOfWritesUnderWayAreCompletedAtTheEnd()
{
    PtyPair line;
    QVERIFY(line.isOpen());
    qputenv("QX57RV_COM4", line.slaveName());
    auto *master = new ModbusMaster;
    auto *timer = new Timer(master);
    timer->start();
    OutcomeJournal journal;
    {
        MainWindow window(master);
        master->setWriteJournal(&journal);
        window.connectBoard();
        master->resetToDefault();
        QCOMPARE(journal.outcomes.size(), 1);
        QByteArray sent;
        QTRY_VERIFY_WITH_TIMEOUT((sent += line.readFor(100), !sent.isEmpty()), 60000);
        QTimer::singleShot(0, &window, &QWidget::close);
        window.show();
        QApplication::exec();
        shutDown(*timer, *master);
        master->setWriteJournal(nullptr);
    }
    QCOMPARE(journal.outcomes.size(), 1);
    QVERIFY2(!journal.outcomes.at(0).isEmpty(), "the record was left unfinished");
    delete timer;
    delete master;
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
