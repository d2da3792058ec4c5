// What a page shows is what its Save writes. For every button that writes,
// the window runs against the virtual board as a user would have it: edit,
// visit other tabs while replies arrive, come back, press. The registers the
// board received must be exactly what the page showed at the moment of the
// press, whatever happened in between.
#include "device/boarddiff.h"
#include "device/boardfile.h"
#include "device/boardreader.h"
#include "device/boardrestorer.h"
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/modalanswerer.h"
#include "support/statustexts.h"
#include "support/tabfilled.h"
#include "support/waits.h"
#include "ui/calibrationtab.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"

#include "boardcodes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <cstring>
#include <functional>

namespace {

using StatusTexts::restartMessage;

// The window with every tab open (as after the calibration login), shown,
// on the rig's master; every message box it opens is closed and its text
// kept.
struct Bench
{
    // The window keeps working with the rig's master, so the rig has to outlive the bench. The
    // tests declare the Rig first, and the Bench is then destroyed before it.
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
    // Declared before the answerer, which is given its address: members are built in this order
    // and destroyed in reverse, so the list exists for as long as the answerer does.
    QStringList shownMessages;
    ModalAnswerer answerer{ModalAnswerer::confirmAndRecord(&shownMessages), false};
    QTabWidget *tabs = nullptr;
    SettingsTab *settings = nullptr;
    CalibrationTab *calibration = nullptr;
    ConnectionTab *connection = nullptr;
    RegisterTab *registration = nullptr;
};

// Sends key presses instead of calling setText, so the field's validator applies and textEdited is
// emitted as for a real user. Selecting the old text first makes the first key replace it.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// One register per field, in field order. An empty or non-numeric field counts as 0, because toInt
// returns 0 when it fails.
QList<int> ints(const QList<QLineEdit *> &fields)
{
    QList<int> values;
    for (const QLineEdit *field : fields)
        values << field->text().toInt();
    return values;
}

// Two registers per field, the high half of the IEEE 754 single first. 2.5 is 0x40200000 and gives
// 16416 and 0; 230.5 is 0x43668000 and gives 17254 and 32768.
QList<int> floatRegisters(const QList<QLineEdit *> &fields)
{
    QList<int> registers;
    for (const QLineEdit *field : fields) {
        // QLocale() is the default locale, which initTestCase sets to C, so "2.5" is read with a
        // decimal point whatever the machine's settings.
        const float value = QLocale().toFloat(field->text());
        quint32 bits;
        // Copies the bit pattern. A cast to an integer would convert the number instead and turn
        // 2.5 into 2.
        std::memcpy(&bits, &value, sizeof bits);
        registers << int(bits >> 16) << int(bits & 0xFFFF);
    }
    return registers;
}

// Two registers per number, high half first: 240115007 becomes 3663 and 56639, as 3663 * 65536 +
// 56639. Numbers must fit in 32 bits, since only the low half is masked.
QList<int> uint32Registers(const QList<quint64> &numbers)
{
    QList<int> registers;
    for (quint64 n : numbers)
        registers << int(n >> 16) << int(n & 0xFFFF);
    return registers;
}

// "[1 2 3] [4]" for readable failures.
QString text(const QList<QList<int>> &writes)
{
    // Comparing this text also compares frame boundaries: the same values split over two writes
    // read "[1 2] [3]", not "[1 2 3]". No writes at all give an empty string.
    QStringList frames;
    for (const QList<int> &registers : writes) {
        QStringList values;
        for (int v : registers)
            values << QString::number(v);
        frames << "[" + values.join(' ') + "]";
    }
    return frames.join(' ');
}

// The position in the list is the code: None 0, Odd 1, Even 2. An unknown name gives -1.
int parityCode(const QString &name)
{
    return QStringList{"None", "Odd", "Even"}.indexOf(name);
}

// One button: the tab it is on, the edit the user makes, the button, the
// register its frame starts at, and the registers the page shows at the
// moment of the press.
struct Case
{
    // Used both as the index in the tab widget and as the tab TabFilled waits for.
    int tab;
    std::function<void(Bench &)> edit;
    // A function, not a pointer, because the table is built once and shared by test rows that each
    // create their own window.
    std::function<QPushButton *(Bench &)> button;
    int address;
    // The outer list holds the writes expected at the address, the inner ones the registers of one
    // write.
    std::function<QList<QList<int>>(Bench &)> shown;
};

// Finds the button by its object name and gives null if there is none, so callers check the result
// before clicking.
QPushButton *named(QWidget *page, const QString &name)
{
    return page->findChild<QPushButton *>(name);
}

const QMap<QString, Case> &cases()
{
    static const QMap<QString, Case> table{
        {"Save Sensitivity",
         {ModbusMaster::SettingsTab,
          [](Bench &b) { typeInto(b.settings->newSensFields[4], "150"); },
          [](Bench &b) { return b.settings->saveSensitivityButton; }, 939,
          [](Bench &b) {
              // The whole row of fields goes out in one write although only the fifth was edited,
              // so the untouched ones are checked too.
              return QList<QList<int>>{ints(QList<QLineEdit *>(b.settings->newSensFields.begin(),
                                                               b.settings->newSensFields.end()))};
          }}},
        {"Save Cfg",
         {ModbusMaster::SettingsTab, [](Bench &b) { typeInto(b.settings->periodsField, "77"); },
          [](Bench &b) { return b.settings->saveCfgButton; }, 904,
          [](Bench &b) {
              // Mode and periods as shown; delays and flag the board's own.
              const int mode = b.settings->modeSelector->currentText() == "AC" ? 1 : 0;
              // Registers 904 to 908. With the board in AC mode and the edit above, this is 1 1800
              // 1800 0 77. The three fixed numbers hold only while the board keeps its starting
              // values; the restore test replaces one of them.
              return QList<QList<int>>{
                  {mode, 1800, 1800, 0, b.settings->periodsField->text().toInt()}};
          }}},
        {"Save Comm Data",
         {ModbusMaster::ConnectionTab,
          [](Bench &b) { typeInto(b.connection->delayBeforeEdit, "2500"); },
          [](Bench &b) { return b.connection->saveCommButton; }, 900,
          [](Bench &b) {
              ConnectionTab *c = b.connection;
              // Registers 900 to 906. The fixed 1 lands in 904, the register where Save Cfg puts
              // the mode, 1 being AC. The two delays land in 905 and 906, which Save Cfg writes as
              // well.
              return QList<QList<int>>{
                  {c->newUnitIdEdit->text().toInt(), c->newBaudRateCombo->currentText().toInt(),
                   parityCode(c->newParityCombo->currentText()),
                   c->newStopBitsCombo->currentText().toInt(), 1,
                   c->delayBeforeEdit->text().toInt(), c->delayAfterEdit->text().toInt()}};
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
              // Date and sequence are joined as text, which keeps the leading zeros: "240115" and
              // "007" make 240115007. Three numbers fill registers 909 to 914.
              return QList<QList<int>>{uint32Registers(
                  {(r->serialDateEdit->text() + r->serialSequenceEdit->text()).toULongLong(),
                   (r->firmwareDateEdit->text() + r->firmwareSequenceEdit->text()).toULongLong(),
                   r->configurationCodeEdit->text().toULongLong()})};
          }}},
        {"Calibrate NOW! of sensor 3",
         {ModbusMaster::CalibrationTab,
          [](Bench &b) { typeInto(b.calibration->iCalFields[2], "2.5"); },
          [](Bench &b) { return named(b.calibration, "calibrateNow3"); }, 1012,
          [](Bench &b) {
              // Sensor 3 is index 2, and a float takes two registers, so its write starts at 1008
              // + 2 * 2 = 1012.
              return QList<QList<int>>{floatRegisters({b.calibration->iCalFields[2]})};
          }}},
        {"Calibrate All",
         {ModbusMaster::CalibrationTab,
          [](Bench &b) { typeInto(b.calibration->setAllICalsField, "1.25"); },
          [](Bench &b) { return named(b.calibration, "calibrateAll"); }, 1008,
          [](Bench &b) {
              // Read from the sensors' own fields, not from the set-all field that was typed into,
              // so the typed value must have reached them to be expected here.
              return QList<QList<int>>{floatRegisters(QList<QLineEdit *>(
                  b.calibration->iCalFields.begin(), b.calibration->iCalFields.end()))};
          }}},
        {"Calculate Coefficient",
         {ModbusMaster::CalibrationTab,
          [](Bench &b) { typeInto(b.calibration->vCalField, "230.5"); },
          [](Bench &b) { return b.calibration->calculateCoefficientButton; }, 1036,
          [](Bench &b) { return QList<QList<int>>{floatRegisters({b.calibration->vCalField})}; }}},
        {"Calculate I Offsets",
         {ModbusMaster::CalibrationTab, [](Bench &) {},
          [](Bench &b) { return b.calibration->calculateIOffsetsButton; }, 919,
          [](Bench &) { return QList<QList<int>>{{BoardCodes::offsetCodeI}}; }}},
        {"Calculate Offset",
         {ModbusMaster::CalibrationTab, [](Bench &) {},
          [](Bench &b) { return b.calibration->calculateOffsetButton; }, 922,
          [](Bench &) { return QList<QList<int>>{{BoardCodes::offsetCodeV3}}; }}},
        {"Reset Board To Defaults",
         {ModbusMaster::SettingsTab, [](Bench &) {},
          [](Bench &b) { return b.settings->resetToDefaultsButton; }, 923,
          [](Bench &) { return QList<QList<int>>{{BoardCodes::resetCode}}; }}},
    };
    return table;
}

} // namespace

// Each test run builds its own rig and window, so no writes carry over between rows. The expected
// registers are mostly read from the page, not from the typed text: these tests check that page
// and write agree.
class TestPageWrites : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first window is created, so its widgets start out with the C locale too.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pressWritesWhatThePageShows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reconnect");
        // A reconnect disarms the calibration rows, so their buttons cannot
        // be pressed after one without typing again.
        const QStringList armedByTyping{"Calibrate NOW! of sensor 3", "Calibrate All"};
        // Ten buttons give 18 rows, since two of them have no reconnect row. The names in the list
        // above must match the table's keys exactly, or a calibration button gets that row after
        // all.
        for (const QString &button : cases().keys()) {
            QTest::addRow("%s", qPrintable(button)) << button << false;
            if (!armedByTyping.contains(button))
                QTest::addRow("%s, after a reconnect", qPrintable(button)) << button << true;
        }
    }

    void pressWritesWhatThePageShows()
    {
        QFETCH(QString, button);
        QFETCH(bool, reconnect);
        // On a const map operator[] returns a copy, which this reference keeps alive. A name not
        // in the table would give an empty Case whose functions cannot be called.
        const Case &c = cases()[button];

        Rig rig;
        QVERIFY(rig.start());
        Bench bench(rig);
        // A field gets the keyboard focus only in an active window, and the typing below relies on
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&bench.window));

        bench.tabs->setCurrentIndex(c.tab);
        // Created before connecting, so that the first fill of the tab cannot go by unnoticed.
        TabFilled filled(rig.master, c.tab);
        bench.window.connectBoard();
        QVERIFY(filled.wait());
        // Edit only after the first fill, or the board's values arriving later could replace what
        // was typed.
        c.edit(bench);
        // Elsewhere while the board keeps answering, then back.
        for (int other : {ModbusMaster::SettingsTab, ModbusMaster::ConnectionTab,
                          ModbusMaster::MeasurementTab}) {
            // The case's own tab is left out, so a Settings or Connection case visits two other
            // tabs, and a Calibration or Register case three.
            if (other == c.tab)
                continue;
            TabFilled otherFilled(rig.master, other);
            bench.tabs->setCurrentIndex(other);
            QVERIFY(otherFilled.wait());
        }
        // The Measurement tab is showing at this point, as it comes last in the loop, so the
        // reconnect happens while the page under test is hidden.
        if (reconnect)
            bench.window.reconnectBoard();
        // Forgets the fill seen before the edit; the wait below is meant for one that comes after
        // the return to the tab.
        filled.clear();
        bench.tabs->setCurrentIndex(c.tab);
        QVERIFY(filled.wait());

        QPushButton *target = c.button(bench);
        QVERIFY(target);
        // A click on a disabled button does nothing, so without this check the failure would show
        // up only as a time-out further down.
        QVERIFY(target->isEnabled());
        QTest::mouseClick(target, Qt::LeftButton);
        // Taken as soon as the click returns, before the waits below process further replies.
        const QList<QList<int>> expected = c.shown(bench);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(c.address).isEmpty(), Waits::EventMs);
        // A second write of the press would follow at once.
        QVERIFY(rig.servesMore(2));

        // Compares everything written to this address since the rig started, so a write caused by
        // the edit, the tab changes or the reconnect fails the test as well.
        QCOMPARE(text(rig.boardWrites(c.address)), text(expected));
        QVERIFY2(!bench.shownMessages.join('\n').contains("color='Red'"),
                 qPrintable(bench.shownMessages.join('\n')));
    }

    void afterARestoreSaveWritesWhatThePageShows_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *button :
             {"Save Cfg", "Save Sensitivity", "Save Comm Data", "Save register data"})
            QTest::newRow(button) << QString(button);
    }

    // A restore from the File menu while the Measurement tab shows: the
    // pages never showed its writes. Afterwards every Save still writes what
    // its page shows, not what the restore sent nor what stood before it.
    void afterARestoreSaveWritesWhatThePageShows()
    {
        QFETCH(QString, button);
        const Case &c = cases()[button];
        Rig rig;
        QVERIFY(rig.start());
        Bench bench(rig);
        QVERIFY(QTest::qWaitForWindowActive(&bench.window));
        bench.tabs->setCurrentIndex(ModbusMaster::MeasurementTab);
        TabFilled measured(rig.master, ModbusMaster::MeasurementTab);
        bench.window.connectBoard();
        QVERIFY(measured.wait());

        const BoardValues board = BoardReader(rig.master).readAll(Waits::EventMs);
        QVERIFY(!board.isEmpty());
        BoardValues wanted = board;
        // One change for each of the four Saves: periods for Save Cfg, delay after for Save Comm
        // Data, and one value each for the sensitivities and the register data. A name that
        // matches nothing is passed over here, but the count of four written values below would
        // then fail.
        for (BoardValue &v : wanted) {
            if (v.name == QLatin1String("periods"))
                v.raw = 64;
            else if (v.name == QLatin1String("delay after"))
                v.raw = 2000;
            else if (v.name == QLatin1String("sensitivity 3"))
                v.raw = 250;
            else if (v.name == QLatin1String("firmware version"))
                v.raw = 240101001;
        }
        const BoardFile file(wanted, QDateTime::currentDateTimeUtc(), "0.6");
        const BoardRestorer::Result result =
            BoardRestorer(rig.master, Waits::EventMs)
                .restore(BoardDiff::compare(board, file, true), file);
        QVERIFY2(result.ok(), qPrintable(result.stopped + result.mismatches.join("; ")));
        QCOMPARE(result.written.size(), 4);

        TabFilled filled(rig.master, c.tab);
        bench.tabs->setCurrentIndex(c.tab);
        QVERIFY(filled.wait());
        // The restore may already have written to this address. Only the writes after this count
        // belong to the press.
        const int before = rig.boardWrites(c.address).size();
        QPushButton *target = c.button(bench);
        QVERIFY(target && target->isEnabled());
        QTest::mouseClick(target, Qt::LeftButton);
        QList<QList<int>> expected = c.shown(bench);
        // Save Cfg sends back the board's own delays, which now hold the
        // restored delay after.
        if (button == QLatin1String("Save Cfg"))
            expected[0][2] = 2000;
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardWrites(c.address).size() > before, Waits::EventMs);
        QVERIFY(rig.servesMore(2));
        QCOMPARE(text(rig.boardWrites(c.address).mid(before)), text(expected));
    }

    // The board starts in AC mode. The selector starts at "DC" but follows
    // the board once read: a Save Cfg with only new periods keeps AC.
    void saveCfgWithNewPeriodsKeepsTheBoardsMode()
    {
        Rig rig;
        QVERIFY(rig.start());
        Bench bench(rig);
        QVERIFY(QTest::qWaitForWindowActive(&bench.window));
        // Checks the window's own starting values, so that the "AC" seen later can only have come
        // from the board.
        QCOMPARE(bench.settings->modeSelector->currentText(), QString("DC"));
        QCOMPARE(bench.settings->periodsField->text(), QString("50"));

        bench.tabs->setCurrentIndex(ModbusMaster::SettingsTab);
        bench.window.connectBoard();
        // Waiting for the mode also puts the typing after the board's values have started to reach
        // the page.
        QTRY_COMPARE_WITH_TIMEOUT(bench.settings->modeSelector->currentText(), QString("AC"),
                                  Waits::EventMs);
        typeInto(bench.settings->periodsField, "66");
        QTest::mouseClick(bench.settings->saveCfgButton, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(904).isEmpty(), Waits::EventMs);
        // Written out in full: a selector left at "DC" would make the first value 0.
        QCOMPARE(text(rig.boardWrites(904)), QString("[1 1800 1800 0 66]"));
        // The message may come after the board has received the write, so it gets its own wait.
        // The list is searched for the exact text, not for a part of it.
        QTRY_VERIFY_WITH_TIMEOUT(bench.shownMessages.contains(restartMessage), Waits::EventMs);
    }
};

// The widgets need a QApplication, which this macro creates when QtWidgets is in use.
QTEST_MAIN(TestPageWrites)
#include "tst_pagewrites.moc"
