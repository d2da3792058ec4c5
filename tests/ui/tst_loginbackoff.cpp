// Wrong calibration passwords slow down the next attempt: 1 s, 2 s, 4 s ...
// at most 30 s, shown in the login dialog; an attempt made before the wait
// is over is refused unchecked. Time comes from a clock the test moves.
#include "device/modbusmaster.h"
#include "support/modalanswerer.h"
#include "support/testpassword.h"
#include "ui/loginthrottle.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Answers the next login dialog with `typed`, after noting what it showed.
// accept() is called directly, as a script or a stuck key would, whatever
// the state of the OK button.
class LoginAnswer
{
public:
    explicit LoginAnswer(const QString &typed)
        : answerer([this, typed](QWidget *modal) { answer(modal, typed); })
    {
    }
    QString label;
    bool okEnabled = false;

private:
    void answer(QWidget *modal, const QString &typed)
    {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        label = dialog->labelText();
        okEnabled =
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
        dialog->setTextValue(typed);
        dialog->accept();
    }
    ModalAnswerer answerer;
};

QString waitLabel(int seconds)
{
    return QString("Calibration password:\nWrong password: the next attempt is possible in %1 s.")
        .arg(seconds);
}

} // namespace

class TestLoginBackoff : public QObject
{
    Q_OBJECT
private slots:
    void delay_data();
    void delay();
    void waitRunsOnTheClock_data();
    void waitRunsOnTheClock();
    void attemptWithinTheWaitIsRefused();
};

void TestLoginBackoff::delay_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");

    QTest::newRow("none") << 0 << 0;
    QTest::newRow("first") << 1 << 1;
    QTest::newRow("second") << 2 << 2;
    QTest::newRow("third") << 3 << 4;
    QTest::newRow("fourth") << 4 << 8;
    QTest::newRow("fifth") << 5 << 16;
    QTest::newRow("sixth, capped") << 6 << 30;
    QTest::newRow("seventh") << 7 << 30;
    QTest::newRow("far beyond a shift's width") << 100 << 30;
}

void TestLoginBackoff::delay()
{
    QFETCH(int, failures);
    QTEST(LoginThrottle::delaySeconds(failures), "seconds");
}

void TestLoginBackoff::waitRunsOnTheClock_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qint64>("remainingMs");

    QTest::newRow("no failure") << 0 << 0ll << 0ll;
    QTest::newRow("one, at once") << 1 << 0ll << 1000ll;
    QTest::newRow("one, nearly over") << 1 << 999ll << 1ll;
    QTest::newRow("one, over") << 1 << 1000ll << 0ll;
    QTest::newRow("three") << 3 << 1500ll << 2500ll;
    QTest::newRow("ten, capped") << 10 << 0ll << 30000ll;
}

// Failures follow one another as soon as each wait is over; the last one's
// wait is then measured.
void TestLoginBackoff::waitRunsOnTheClock()
{
    QFETCH(int, failures);
    QFETCH(qint64, elapsedMs);
    qint64 now = 5000;
    LoginThrottle throttle([&] { return now; });
    for (int i = 0; i < failures; ++i) {
        now += throttle.remainingMs();
        throttle.recordFailure();
    }
    now += elapsedMs;
    QTEST(throttle.remainingMs(), "remainingMs");
    throttle.recordSuccess();
    QCOMPARE(throttle.remainingMs(), 0ll);
}

void TestLoginBackoff::attemptWithinTheWaitIsRefused()
{
    qint64 now = 0;
    ModbusMaster master;
    MainWindow window(&master, TestPassword::digest());
    window.setLoginClock([&] { return now; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tabs = window.findChild<QTabWidget *>();
    QAction *login = nullptr;
    for (QAction *action : window.findChildren<QAction *>())
        login = action->text() == "&Login" ? action : login;

    {
        LoginAnswer answer("11111");
        window.loginAdmin();
        QCOMPARE(answer.label, QString("Calibration password:"));
        QVERIFY(answer.okEnabled);
    }
    // Right away, even the right password is refused, unchecked; the wait
    // shows in the dialog and does not grow.
    now += 400;
    {
        LoginAnswer answer(TestPassword::text());
        window.loginAdmin();
        QCOMPARE(answer.label, waitLabel(1));
        QVERIFY(!answer.okEnabled);
        QVERIFY(!tabs->isTabEnabled(ModbusMaster::SettingsTab));
        QVERIFY(login->isEnabled());
    }
    // Once it is over, a second wrong password doubles it.
    now += 600;
    {
        LoginAnswer answer("22222");
        window.loginAdmin();
        QCOMPARE(answer.label, QString("Calibration password:"));
    }
    now += 1999;
    {
        LoginAnswer answer(TestPassword::text());
        window.loginAdmin();
        QCOMPARE(answer.label, waitLabel(1));
        QVERIFY(!tabs->isTabEnabled(ModbusMaster::SettingsTab));
    }
    now += 1;
    {
        LoginAnswer answer(TestPassword::text());
        window.loginAdmin();
        QVERIFY(answer.okEnabled);
        QVERIFY(tabs->isTabEnabled(ModbusMaster::SettingsTab));
        QVERIFY(!login->isEnabled());
    }
}

QTEST_MAIN(TestLoginBackoff)
#include "tst_loginbackoff.moc"
