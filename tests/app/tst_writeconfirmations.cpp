// The buttons whose one click would change a board for good ask first. The
// window runs against the virtual board: a confirmation turned down, by
// Escape or by Enter on its default button, leaves the wire without a single
// write; a confirmed one writes what the page shows, after naming it.
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/modalanswerer.h"
#include "support/tabfilled.h"
#include "support/waits.h"
#include "ui/calibrationtab.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <functional>

namespace {

struct Bench
{
    explicit Bench(Rig &rig) : window(&rig.master)
    {
        tabs = window.findChild<QTabWidget *>();
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabEnabled(i, true);
        settings = window.findChild<SettingsTab *>();
        calibration = window.findChild<CalibrationTab *>();
        connection = window.findChild<ConnectionTab *>();
        registration = window.findChild<RegisterTab *>();
        window.show();
    }

    MainWindow window;
    QTabWidget *tabs = nullptr;
    SettingsTab *settings = nullptr;
    CalibrationTab *calibration = nullptr;
    ConnectionTab *connection = nullptr;
    RegisterTab *registration = nullptr;
};

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// One asking button: its tab, an edit before the press, the button, the
// register its write starts at, and what the question must name, taken
// from the page at the moment of the press.
struct Case
{
    int tab;
    std::function<void(Bench &)> edit;
    std::function<QPushButton *(Bench &)> button;
    int address;
    std::function<QStringList(Bench &)> named;
};

const QMap<QString, Case> &cases()
{
    static const QMap<QString, Case> table{
        {"Reset Board To Defaults",
         {ModbusMaster::SettingsTab, [](Bench &) {},
          [](Bench &b) { return b.settings->resetToDefaultsButton; }, 923,
          [](Bench &) {
              return QStringList{"factory defaults", "register 923"};
          }}},
        {"Calculate I Offsets",
         {ModbusMaster::CalibrationTab, [](Bench &) {},
          [](Bench &b) { return b.calibration->calculateIOffsetsButton; }, 919,
          [](Bench &) {
              return QStringList{"No current may flow", "register 919"};
          }}},
        {"Save Comm Data",
         {ModbusMaster::ConnectionTab,
          [](Bench &b) {
              typeInto(b.connection->newUnitIdEdit, "7");
              b.connection->newParityCombo->setCurrentText("Odd");
          },
          [](Bench &b) { return b.connection->saveCommButton; }, 900,
          [](Bench &b) {
              ConnectionTab *c = b.connection;
              return QStringList{"Unit ID: " + c->newUnitIdEdit->text(),
                                 "Baud rate: " + c->newBaudRateCombo->currentText(),
                                 "Parity: " + c->newParityCombo->currentText(),
                                 "Stop bits: " + c->newStopBitsCombo->currentText(),
                                 "Delay before: " + c->delayBeforeEdit->text(),
                                 "Delay after: " + c->delayAfterEdit->text(),
                                 "Connect with the same settings"};
          }}},
        {"Save register data",
         {ModbusMaster::RegisterTab,
          [](Bench &b) {
              typeInto(b.registration->serialDateEdit, "240115");
              typeInto(b.registration->serialSequenceEdit, "007");
          },
          [](Bench &b) { return b.registration->saveButton; }, 909,
          [](Bench &b) {
              RegisterTab *r = b.registration;
              return QStringList{"Serial number: " + r->serialDateEdit->text() + "-" +
                                     r->serialSequenceEdit->text(),
                                 "Firmware version: " + r->firmwareDateEdit->text() + "-" +
                                     r->firmwareSequenceEdit->text(),
                                 "Configuration code: " + r->configurationCodeEdit->text()};
          }}},
    };
    return table;
}

// Every write function the board has served so far.
QStringList writesIn(const QStringList &requests)
{
    QStringList writes;
    for (const QString &request : requests)
        if (request.startsWith("fc 6 ") || request.startsWith("fc 16 "))
            writes << request;
    return writes;
}

} // namespace

class TestWriteConfirmations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void declinedSendsNothingConfirmedWrites_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("declineKey");
        for (const QString &button : cases().keys()) {
            QTest::addRow("%s, Escape", qPrintable(button)) << button << int(Qt::Key_Escape);
            QTest::addRow("%s, Enter", qPrintable(button)) << button << int(Qt::Key_Return);
        }
    }

    void declinedSendsNothingConfirmedWrites()
    {
        QFETCH(QString, button);
        QFETCH(int, declineKey);
        const Case &c = cases()[button];
        Rig rig;
        QVERIFY(rig.start());
        Bench bench(rig);
        QVERIFY(QTest::qWaitForWindowActive(&bench.window));
        bench.tabs->setCurrentIndex(c.tab);
        TabFilled filled(rig.master, c.tab);
        bench.window.connectBoard();
        // The edit must come after the board's values, or they overwrite it.
        QVERIFY(filled.wait());
        c.edit(bench);
        QPushButton *target = c.button(bench);
        QVERIFY(target && target->isEnabled());

        QString question;
        QString cancelName;
        {
            ModalAnswerer decline([&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                question = box != nullptr ? box->text() : QString();
                if (box != nullptr && box->defaultButton() != nullptr)
                    cancelName = box->defaultButton()->accessibleName();
                QTest::keyClick(modal, Qt::Key(declineKey));
                if (modal->isVisible())
                    modal->close();
            });
            QTest::mouseClick(target, Qt::LeftButton);
            QCOMPARE(decline.answered, 1);
        }
        for (const QString &part : c.named(bench))
            QVERIFY2(question.contains(part), qPrintable(part + " not in: " + question));
        QCOMPARE(cancelName, QString("Cancel"));
        QVERIFY(rig.servesMore(2));
        QCOMPARE(writesIn(rig.boardRequests()), QStringList());

        const QStringList expectedNames = c.named(bench);
        // Also closes the message that tells how the write went.
        QStringList asked;
        const ModalAnswerer confirm(ModalAnswerer::confirmAndRecord(&asked), false);
        QTest::mouseClick(target, Qt::LeftButton);
        QVERIFY(!asked.isEmpty());
        for (const QString &part : expectedNames)
            QVERIFY2(asked.at(0).contains(part), qPrintable(part + " not in: " + asked.at(0)));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(c.address).isEmpty(), Waits::EventMs);
    }

    // Confirmed with its box ticked, Save Comm Data leaves the Connection
    // tab set for the board's new address and parity: a Reconnect finds the
    // board again. Cleared, the tab keeps what the connection uses.
    void newLineSettingsReachTheNextConnect_data()
    {
        QTest::addColumn<bool>("useThem");
        QTest::newRow("set for the next Connect") << true;
        QTest::newRow("left as they are") << false;
    }

    void newLineSettingsReachTheNextConnect()
    {
        QFETCH(bool, useThem);
        // Connected with the old address, the board is silent: a second's
        // time-out finds it so soon enough, and is still far beyond its
        // replies.
        Rig rig;
        QVERIFY(rig.start({}, "1000"));
        Bench bench(rig);
        QVERIFY(QTest::qWaitForWindowActive(&bench.window));
        bench.tabs->setCurrentIndex(ModbusMaster::ConnectionTab);
        TabFilled filled(rig.master, ModbusMaster::ConnectionTab);
        bench.window.connectBoard();
        QVERIFY(filled.wait());
        QCOMPARE(bench.connection->pendingChanges(), QString());
        typeInto(bench.connection->newUnitIdEdit, "7");

        // Confirms with the box as the row wants it; closes the message
        // that tells how the write went.
        QString optionName;
        const ModalAnswerer confirm(
            [&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (box != nullptr && box->checkBox() != nullptr) {
                    optionName = box->checkBox()->accessibleName();
                    box->checkBox()->setChecked(useThem);
                }
                if (!ModalAnswerer::confirmWrite(modal))
                    modal->close();
            },
            false);
        QSignalSpy written(&rig.master, &ModbusMaster::writeResult);
        QTest::mouseClick(bench.connection->saveCommButton, Qt::LeftButton);
        QCOMPARE(optionName, QString("Use them for the next Connect"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(900).isEmpty(), Waits::EventMs);
        QCOMPARE(bench.connection->pendingChanges().contains("Unit ID 7"), useThem);
        // The write's reply has come back before the Reconnect.
        QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), Waits::EventMs);

        rig.seen.online.clear();
        bench.window.reconnectBoard();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.seen.online.isEmpty() && rig.seen.online.last() == useThem,
                                 Waits::EventMs);
        // The verdict holds over the transactions that follow.
        const int ended = rig.seen.outcomes.size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.seen.outcomes.size() >= ended + 3, Waits::EventMs);
        QCOMPARE(rig.seen.online.last(), useThem);
    }
};

QTEST_MAIN(TestWriteConfirmations)
#include "tst_writeconfirmations.moc"
