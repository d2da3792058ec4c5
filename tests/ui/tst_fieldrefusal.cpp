// A field whose text its validator does not accept (Qt keeps a too-large
// number as "intermediate") is shown as such, and every save that would
// carry it is refused with a message naming the field and the allowed
// range: nothing is staged for the board.
#include "device/modbusmaster.h"
#include "support/modalanswerer.h"
#include "ui/calibrationtab.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"

#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

// The four pages of one window, so that the tables below can reach any field or button through a
// single argument. The pointers are borrowed: the window's object tree owns the pages, and a Pages
// object must not outlive its window.
struct Pages
{
    explicit Pages(MainWindow &window)
        : settings(window.findChild<SettingsTab *>()),
          calibration(window.findChild<CalibrationTab *>()),
          connection(window.findChild<ConnectionTab *>()),
          registration(window.findChild<RegisterTab *>())
    {
    }
    SettingsTab *settings;
    CalibrationTab *calibration;
    ConnectionTab *connection;
    RegisterTab *registration;
};

using FieldOf = std::function<QLineEdit *(Pages &)>;
using ButtonOf = std::function<QPushButton *(Pages &)>;

// Names the fields for the data rows. The table holds functions, not pointers, because every row
// builds a new window and the field must be fetched from that one. Array indexes start at zero:
// "sensor 5" is newSensFields[4] and "reference 3" is iCalFields[2].
const QMap<QString, FieldOf> &fields()
{
    // The names in the data rows must match these keys exactly. Looking up an unknown key in a
    // const QMap gives an empty function, and calling that throws std::bad_function_call.
    static const QMap<QString, FieldOf> table{
        {"sensor 5", [](Pages &p) { return p.settings->newSensFields[4]; }},
        {"set all sens", [](Pages &p) { return p.settings->setAllSensField; }},
        {"periods", [](Pages &p) { return p.settings->periodsField; }},
        {"unit ID", [](Pages &p) { return p.connection->newUnitIdEdit; }},
        {"delay before", [](Pages &p) { return p.connection->delayBeforeEdit; }},
        {"delay after", [](Pages &p) { return p.connection->delayAfterEdit; }},
        {"reference 3", [](Pages &p) { return p.calibration->iCalFields[2]; }},
        {"set all icals", [](Pages &p) { return p.calibration->setAllICalsField; }},
        {"vcal", [](Pages &p) { return p.calibration->vCalField; }},
        {"serial date", [](Pages &p) { return p.registration->serialDateEdit; }},
        {"firmware number", [](Pages &p) { return p.registration->firmwareSequenceEdit; }},
        {"configuration code", [](Pages &p) { return p.registration->configurationCodeEdit; }},
    };
    return table;
}

// Names the buttons in the same way. The calibrate buttons are found by object name, which counts
// from 1, so "calibrateNow3" goes with iCalFields[2]. An object name that is not found gives null,
// which the test checks before it presses.
const QMap<QString, ButtonOf> &buttons()
{
    static const QMap<QString, ButtonOf> table{
        {"Save Sensitivity", [](Pages &p) { return p.settings->saveSensitivityButton; }},
        {"Save Cfg", [](Pages &p) { return p.settings->saveCfgButton; }},
        {"Save Comm Data", [](Pages &p) { return p.connection->saveCommButton; }},
        {"Calibrate NOW! 3",
         [](Pages &p) { return p.calibration->findChild<QPushButton *>("calibrateNow3"); }},
        {"Calibrate All",
         [](Pages &p) { return p.calibration->findChild<QPushButton *>("calibrateAll"); }},
        {"Calculate Coefficient",
         [](Pages &p) { return p.calibration->calculateCoefficientButton; }},
        {"Save register data", [](Pages &p) { return p.registration->saveButton; }},
    };
    return table;
}

// A staged jump, a queued write or a marked one each counts, so a refusal that left just one of
// them behind would still be noticed.
bool anythingStaged(ModbusMaster &m)
{
    const PollingMaster::WriteBacklog backlog = m.writeBacklog();
    return backlog.jumpStaged || backlog.queued > 0 || backlog.marked > 0;
}

} // namespace

class TestFieldRefusal : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first row. Both settings hold for the whole process and must be in
    // place before a window is built.
    void initTestCase()
    {
        // The C locale fixes the decimal point and leaves numbers ungrouped, so the typed texts
        // and the ranges in the messages do not depend on the machine.
        QLocale::setDefault(QLocale::c());
        qputenv("QX57RV_COM4", "/nonexistent/qx57rv-test-port");
    }

    // Each text must get past the validator key by key and yet not be acceptable as a whole: a
    // refused key would never reach the field. 70000 does this for a limit of 65535, since both
    // have five digits.
    void unacceptableTextIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("named"); // in the message: the field and its range
        QTest::addColumn<QString>("corrected");

        QTest::newRow("sensitivity above 16 bits") << "sensor 5"
                                                   << "40000"
                                                   << "Save Sensitivity"
                                                   << "Sensor 5: New Sensitivity"
                                                   << "400";
        // Typed once for all sensors, yet the message is expected to name the field of Sensor 1.
        QTest::newRow("sensitivity below 16 bits, typed for all") << "set all sens"
                                                                  << "99999"
                                                                  << "Save Sensitivity"
                                                                  << "Sensor 1: New Sensitivity"
                                                                  << "99";
        QTest::newRow("periods above 16 bits") << "periods"
                                               << "70000"
                                               << "Save Cfg"
                                               << "from 0 to 65535"
                                               << "700";
        QTest::newRow("unit ID 300") << "unit ID"
                                     << "300"
                                     << "Save Comm Data"
                                     << "from 1 to 247"
                                     << "30";
        // Below the range, where the row before is above it. That row looks for the range in the
        // message, this one for the field's label.
        QTest::newRow("unit ID 0") << "unit ID"
                                   << "0"
                                   << "Save Comm Data"
                                   << "Unit ID:"
                                   << "7";
        QTest::newRow("delay before above 16 bits") << "delay before"
                                                    << "70000"
                                                    << "Save Comm Data"
                                                    << "Delay Before:"
                                                    << "7000";
        // No key is typed here: the field stays as the deletion left it, empty, and empty must be
        // refused too.
        QTest::newRow("delay after emptied") << "delay after"
                                             << ""
                                             << "Save Comm Data"
                                             << "Delay After:"
                                             << "1800";
        // 1000 is just past 999.999999 but has no more integer digits than the limit rounded up,
        // so it can be typed and is refused only at the button.
        QTest::newRow("reference above 999.999999") << "reference 3"
                                                    << "1000"
                                                    << "Calibrate NOW! 3"
                                                    << "-999.999999 to 999.999999"
                                                    << "100";
        QTest::newRow("reference for all above range") << "set all icals"
                                                       << "-1000"
                                                       << "Calibrate All"
                                                       << "Sensor 1: Calibration constant"
                                                       << "-100";
        QTest::newRow("voltage reference above 1000") << "vcal"
                                                      << "1001"
                                                      << "Calculate Coefficient"
                                                      << "from 0 to 1000"
                                                      << "100";
        // From here on the length is wrong, not the size: these fields want a fixed number of
        // digits, and leading zeros count, as in "007".
        QTest::newRow("five-digit date") << "serial date"
                                         << "12345"
                                         << "Save register data"
                                         << "six digits"
                                         << "240115";
        QTest::newRow("two-digit number") << "firmware number"
                                          << "12"
                                          << "Save register data"
                                          << "three digits"
                                          << "007";
        QTest::newRow("eight-digit code") << "configuration code"
                                          << "12345678"
                                          << "Save register data"
                                          << "nine digits"
                                          << "123456789";
    }

    void unacceptableTextIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, named);
        QFETCH(QString, corrected);

        // Declared before the window, which holds a pointer to it, and so destroyed after it.
        ModbusMaster master;
        MainWindow window(&master);
        Pages pages(window);
        window.connectBoard(); // enables the fields
        QLineEdit *edit = fields()[field](pages);
        edit->selectAll();
        edit->del();
        // Typed as keys because setText() would put the text in without asking the validator.
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed); // Qt keeps it, as intermediate
        QVERIFY2(edit->styleSheet().contains("red"), qPrintable(edit->styleSheet()));
        QVERIFY2(edit->toolTip().contains("must be"), qPrintable(edit->toolTip()));

        QStringList messages;
        // In place before the click: if the box runs its own event loop, the click returns only
        // once something has closed it.
        ModalAnswerer answerer(ModalAnswerer::closeAndRecord(&messages), false);
        QPushButton *press = buttons()[button](pages);
        QVERIFY(press);
        press->setEnabled(true); // an armed button, or one enabled by the connection
        QTest::mouseClick(press, Qt::LeftButton);
        // Runs the event loop until the message is there, as it may come after the click has
        // returned.
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(named), qPrintable(messages.first()));
        QVERIFY(!anythingStaged(master));

        // Corrected, the frame and tip go back to normal.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, corrected);
        // The style sheet must be empty, not merely free of red: the field goes back to the look
        // it has by default.
        QCOMPARE(edit->styleSheet(), QString());
        QVERIFY(!edit->toolTip().contains("must be"));
        window.disconnectBoard();
    }
};

// Supplies a main() with the QApplication that widgets need. The .moc is included below because a
// class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(TestFieldRefusal)
#include "tst_fieldrefusal.moc"
