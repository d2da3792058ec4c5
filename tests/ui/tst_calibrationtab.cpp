/*
 * Drives the calibration page with clicks and keystrokes as a user would, and checks what reaches
 * the master behind it. Typing a usable reference stages it in the master and ticks the field's
 * box; a ticked box with usable references enables its calibration button, and pressing that
 * starts a block write. Two further buttons queue a guarded sequence instead. In the other
 * direction, the tests emit the master's signals and read the labels they fill. Tests that type or
 * click first call setInputsEnabled(true), as on connection.
 */
#include "device/measurementchannels.h"
#include "device/modbusmaster.h"
#include "support/labeltext.h"
#include "support/modalanswerer.h"
#include "ui/calibrationtab.h"
#include "ui/mycheckbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QPushButton>
#include <QValidator>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Index of the all-sensors box and of "Calibrate All" next to the twelve rows.
constexpr int All = 12;
// Equals no index from 0 to All, so interlockFault(Nothing) demands thirteen unticked boxes and
// thirteen disabled buttons.
constexpr int Nothing = -1;

// Counts from 0: numbered("e%1", 15) gives e0 to e14, so the text of an entry names its own index
// in the list.
QStringList numbered(const QString &pattern, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << pattern.arg(i);
    return list;
}

} // namespace

// Fixture around one page and its master. Indexes 0 to 11 stand for the sensor rows and All for
// the group, in box(), armedButton() and field() alike, so one loop or one data row can treat all
// thirteen the same way. Object names and the texts shown to the user count from 1.
class TestCalibrationTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void interlockSteps();
    void typedValueReachesMasterBeforeArming_data();
    void typedValueReachesMasterBeforeArming();
    void armedButtonsStartTheirCommands();
    void groupButtonsStartTheirCommands_data();
    void groupButtonsStartTheirCommands();
    void listsFillRowsAndThirdVoltage_data();
    void listsFillRowsAndThirdVoltage();
    void vcValuesShowTheThirdVoltage();
    void validators_data();
    void validators();
    void armedButtonSaysWhatItWaitsFor_data();
    void armedButtonSaysWhatItWaitsFor();
    void thirdVoltageIsNamedV3();

private:
    MyCheckBox *box(int i) const { return i == All ? page->allSensorsBox : page->rowBoxes[i]; }
    QPushButton *armedButton(int i) const;
    QLineEdit *field(int i) const
    {
        return i == All ? page->setAllICalsField : page->iCalFields[i];
    }
    // What is wrong with the thirteen boxes and buttons when only `armed`
    // should be checked, and its button enabled if its fields hold usable
    // references; empty when all is right.
    QString interlockFault(int armed) const;
    // Every field the armed button `i` sends holds a usable reference.
    bool hasReferences(int i) const;
    void setInputsEnabled(bool on);
    void clickBox(int i);
    void typeInto(QLineEdit *edit, const QString &text);

    // The page is given a bare pointer to the master, so it has to go first. Members are destroyed
    // in reverse order of declaration, which gives the same order as cleanup().
    std::unique_ptr<ModbusMaster> master;
    std::unique_ptr<CalibrationTab> page;
};

void TestCalibrationTab::initTestCase()
{
    // The validators and the master read decimals with the default locale.
    QLocale::setDefault(QLocale::c());
}

void TestCalibrationTab::init()
{
    // Runs before each test function and each of its data rows, so no staged value, tick or jump
    // target carries over from one to the next.
    master = std::make_unique<ModbusMaster>();
    page = std::make_unique<CalibrationTab>(master.get(), nullptr);
    page->show();
    page->activateWindow();
    // Keyboard focus needs an active window; without the wait, setFocus() in typeInto() might not
    // take effect yet.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
}

void TestCalibrationTab::cleanup()
{
    page.reset();
    master.reset();
}

// Looks a button up by object name: index 0 is calibrateNow1, index 11 calibrateNow12. An unknown
// name gives null, which interlockFault() reports as a fault of its own.
QPushButton *TestCalibrationTab::armedButton(int i) const
{
    const QString name =
        i == All ? QStringLiteral("calibrateAll") : QStringLiteral("calibrateNow%1").arg(i + 1);
    return page->findChild<QPushButton *>(name);
}

QString TestCalibrationTab::interlockFault(int armed) const
{
    // Collects every deviation instead of stopping at the first. If row 5 should be armed but row
    // 3 still is, the text reads "box 3 checked, button 3 enabled, box 5 unchecked, button 5
    // disabled".
    QStringList faults;
    for (int i = 0; i <= All; ++i) {
        const QString name = i == All ? QStringLiteral("all") : QString::number(i + 1);
        if ((box(i)->checkState() == Qt::Checked) != (i == armed))
            faults << "box " + name + (i == armed ? " unchecked" : " checked");
        QPushButton *button = armedButton(i);
        if (!button)
            faults << "no button " + name;
        else if (button->isEnabled() != (i == armed && hasReferences(i)))
            faults << "button " + name + (button->isEnabled() ? " enabled" : " disabled");
    }
    return faults.join(", ");
}

bool TestCalibrationTab::hasReferences(int i) const
{
    // A row depends on its own field only. Calibrate All sends the twelve row values, so those are
    // what counts, not the text in Set All Icals To:.
    if (i != All)
        return ModbusMaster::isUsableReference(field(i)->text());
    return std::all_of(page->iCalFields.begin(), page->iCalFields.end(),
                       [](QLineEdit *f) { return ModbusMaster::isUsableReference(f->text()); });
}

// What the main window switches on connection and disconnection.
void TestCalibrationTab::setInputsEnabled(bool on)
{
    // The thirteen calibration buttons are not touched here: the page derives their state from
    // tick and references, and enabling the inputs alone must not arm one.
    for (int i = 0; i <= All; ++i) {
        box(i)->setEnabled(on);
        field(i)->setEnabled(on);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{
             page->vCalField, page->calculateCoefficientButton, page->calculateIOffsetsButton,
             page->calculateOffsetButton})
        w->setEnabled(on);
}

void TestCalibrationTab::clickBox(int i)
{
    // A mouse click rather than setChecked(), so the box's own click handling runs; on a ticked
    // box it unticks.
    MyCheckBox *b = box(i);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Like the user: focus the field, select its text and type over it.
void TestCalibrationTab::typeInto(QLineEdit *edit, const QString &text)
{
    // With everything selected, the first key replaces the old text. Keys arrive one at a time, so
    // the page sees each stage: "-0.5" passes through "-", "-0" and "-0." first. An empty text
    // would send no key and leave the field as it was; use clear() to empty one.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// One session on the page: each step acts like the user (or the main
// window) and names the one calibration button that must be armed after it.
void TestCalibrationTab::interlockSteps()
{
    struct Step
    {
        const char *what;
        std::function<void()> act;
        // An index, so one less than the number in the step's name: box 3 is 2.
        int armed;
    };
    // The steps share one page, and each starts from the state the one before it left, so moving
    // or removing one changes what the later ones test. Arming one button must untick whichever
    // was armed before, in both directions between a row and the group.
    const std::vector<Step> steps = {
        {"after construction", [] {}, Nothing},
        {"connected", [this] { setInputsEnabled(true); }, Nothing},
        {"type into field 5", [this] { typeInto(field(4), "7"); }, 4},
        {"click box 3 while 5 is armed", [this] { clickBox(2); }, 2},
        {"click the armed box 3 again", [this] { clickBox(2); }, Nothing},
        {"type into Set All Icals To:", [this] { typeInto(field(All), "2"); }, All},
        {"type into field 12 while all are armed", [this] { typeInto(field(11), "3"); }, 11},
        {"click the all-sensors box", [this] { clickBox(All); }, All},
        {"click box 1", [this] { clickBox(0); }, 0},
        {"disconnect with row 1 armed",
         [this] {
             setInputsEnabled(false);
             page->disarm();
         },
         Nothing},
        {"reconnect, type into field 9",
         [this] {
             setInputsEnabled(true);
             typeInto(field(8), "1");
         },
         8},
        // Only a usable reference arms: an emptied field, a lone "-" or a
        // zero would send the board a reference of 0.
        {"empty field 9", [this] { field(8)->clear(); }, Nothing},
        {"type a lone minus into field 9", [this] { typeInto(field(8), "-"); }, Nothing},
        {"type 0 into field 9", [this] { typeInto(field(8), "0"); }, Nothing},
        {"type -0.5 into field 9", [this] { typeInto(field(8), "-0.5"); }, 8},
        {"a lone minus in Set All Icals To: reaches every field, arms nothing",
         [this] { typeInto(field(All), "-"); }, Nothing},
        {"arm all, then disconnect",
         [this] {
             // Every field still holds 4 after the disconnect, so the references stay usable and
             // it is the missing tick that must keep the button disabled.
             typeInto(field(All), "4");
             setInputsEnabled(false);
             page->disarm();
         },
         Nothing},
    };
    for (const Step &step : steps) {
        step.act();
        const QString fault = interlockFault(step.armed);
        // Ends the test at the first failing step, as the later ones build on its state; the
        // message gives the step's name and its faults.
        QVERIFY2(fault.isEmpty(), qPrintable(QString(step.what) + ": " + fault));
    }
}

void TestCalibrationTab::typedValueReachesMasterBeforeArming_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("field 1") << 0;
    QTest::newRow("field 5") << 4;
    QTest::newRow("field 12") << 11;
    QTest::newRow("Set All Icals To:") << All;
}

// Snapshots the staged reference values each time the box is armed (once
// per keystroke): at the last arming the typed value must already be there,
// for every sensor that the field feeds.
void TestCalibrationTab::typedValueReachesMasterBeforeArming()
{
    QFETCH(int, row);
    setInputsEnabled(true);

    QList<float> stagedWhenArmed;
    // Context object of the connection below. Declared after the list that the lambda captures by
    // reference, it is destroyed first and cuts the connection while the list still exists.
    QObject recorder;
    // Here isChecked is a signal of MyCheckBox that carries the new state, not the getter that
    // QAbstractButton has under that name.
    connect(box(row), &MyCheckBox::isChecked, &recorder, [&](bool checked) {
        if (checked)
            stagedWhenArmed = master->staged().currentReferences;
    });
    typeInto(field(row), "2.5");

    // Sensors whose field was not typed into must stay at 0, so a value staged for the wrong row
    // fails as well.
    QList<float> expected = QList<float>::fromVector(QVector<float>(12, 0.0f));
    for (int i = 0; i < 12; ++i) {
        if (row == All || i == row)
            expected[i] = 2.5f;
    }
    // This comparison proves the order. If the box were ticked before the value was staged, the
    // last snapshot would hold the keystroke before, 2 instead of 2.5, while the staged values
    // compared next would look right.
    QCOMPARE(stagedWhenArmed, expected);
    QCOMPARE(master->staged().currentReferences, expected);
    QCOMPARE(interlockFault(row), QString());
    // Set All Icals To: also copies its text into the twelve row fields, where the user can see
    // it.
    if (row == All) {
        for (QLineEdit *f : page->iCalFields)
            QCOMPARE(f->text(), QString("2.5"));
    }
}

// Each "Calibrate NOW!" button, once armed, sends its own sensor's value to
// the sensor's two registers.
void TestCalibrationTab::armedButtonsStartTheirCommands()
{
    setInputsEnabled(true);
    for (int i = 0; i < 12; ++i) {
        // Each sensor gets a value of its own, 10 to 21, so a button that sends a neighbour's
        // field is noticed.
        typeInto(field(i), QString::number(i + 10));
        QTest::mouseClick(armedButton(i), Qt::LeftButton);
        // The jump target is the same for each row; the address and value below tell the rows
        // apart. With two registers to a float, sensor 1 starts at 1008 and sensor 12 at 1008 + 2
        // * 11 = 1030.
        QCOMPARE(master->jumpTarget(), int(ModbusMaster::CurrentConstantsWrite));
        const PollingMaster::RequestValues write =
            master->requestValues(ModbusMaster::CurrentConstantsWrite);
        QCOMPARE(write.startAddress, 1008 + 2 * i);
        QCOMPARE(write.floatValues, QList<float>{float(i + 10)});
    }
}

void TestCalibrationTab::groupButtonsStartTheirCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("jumpIndex");    // block write the engine jumps to, or -1
    QTest::addColumn<int>("startAddress"); // of that block write
    QTest::addColumn<int>("commandIndex"); // command of a guarded sequence, or -1

    QTest::newRow("Calibrate All")
        << "Calibrate All" << int(ModbusMaster::CurrentConstantsWrite) << 1008 << -1;
    QTest::newRow("Calculate Coefficient")
        << "Calculate Coefficient" << int(ModbusMaster::VoltageConstantsWrite) << 1036 << -1;
    // This button and the next queue a sequence instead of jumping to a block write, so the jump
    // index is -1 and the start address goes unused.
    QTest::newRow("Calculate I Offsets")
        << "Calculate I Offsets" << -1 << 0 << int(ModbusMaster::CurrentOffsetsCommandWrite);
    QTest::newRow("Calculate Offset")
        << "Calculate Offset" << -1 << 0 << int(ModbusMaster::V3OffsetCommandWrite);
}

void TestCalibrationTab::groupButtonsStartTheirCommands()
{
    QFETCH(QString, button);
    QFETCH(int, jumpIndex);
    QFETCH(int, startAddress);
    QFETCH(int, commandIndex);

    setInputsEnabled(true);
    typeInto(field(All), "1"); // arms "Calibrate All"
    typeInto(page->vCalField, "230");
    QPushButton *target = nullptr;
    // Searches by the text the user sees. If none matches, target stays null and the test ends
    // before the click.
    for (QPushButton *b : page->findChildren<QPushButton *>()) {
        if (b->text() == button)
            target = b;
    }
    QVERIFY(target);
    QStringList asked;
    // Has to exist before the click: a modal question would hold up mouseClick() until it is
    // answered.
    const ModalAnswerer confirm(ModalAnswerer::confirmAndRecord(&asked), false);
    QTest::mouseClick(target, Qt::LeftButton);
    // Only the current offsets ask first: no current may flow.
    QCOMPARE(asked.size(), commandIndex == int(ModbusMaster::CurrentOffsetsCommandWrite) ? 1 : 0);

    QCOMPARE(master->jumpTarget(), jumpIndex);
    if (jumpIndex >= 0) {
        QCOMPARE(master->requestValues(jumpIndex).startAddress, startAddress);
        // The voltage write carries one float, the 230 typed above; Calibrate All carries twelve,
        // each the 1 that Set All Icals To: spread over the rows.
        const QList<float> sent = master->requestValues(jumpIndex).floatValues;
        QCOMPARE(sent, jumpIndex == ModbusMaster::VoltageConstantsWrite
                           ? QList<float>{230.0f}
                           : QList<float>::fromVector(QVector<float>(12, 1.0f)));
    } else {
        // A guarded sequence is three queued writes with the actual command in the middle, hence
        // at(1). The jump target checked above stays at -1.
        QCOMPARE(master->queuedWrites().size(), 3);
        QCOMPARE(master->queuedWrites().at(1).index, commandIndex);
    }
}

void TestCalibrationTab::listsFillRowsAndThirdVoltage_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("rowPrefix");
    QTest::addColumn<QString>("voltageLabel"); // fed by entry 14, or empty

    QTest::newRow("currents") << "I_Values"
                              << "currentValue" << QString();
    QTest::newRow("offsets") << "O_Values"
                             << "offsetValue"
                             << "voltageOffset";
    QTest::newRow("coefficients") << "K_Values"
                                  << "coefficientValue"
                                  << "voltageCoefficient";
}

// Fifteen entries fill the twelve rows and, for offsets and coefficients,
// the voltage column from entry 14; a short list updates only its rows.
void TestCalibrationTab::listsFillRowsAndThirdVoltage()
{
    QFETCH(QString, signal);
    QFETCH(QString, rowPrefix);
    QFETCH(QString, voltageLabel);

    // Emits the signal by name, so one test body serves all three lists. The name must match the
    // master's signal exactly and Q_ARG its parameter type; otherwise invokeMethod() returns false
    // and the check fails.
    auto emitList = [&](const QStringList &list) {
        QVERIFY(QMetaObject::invokeMethod(master.get(), signal.toLatin1().constData(),
                                          Q_ARG(QStringList, list)));
    };
    const QStringList full = numbered("e%1", 15);
    emitList(full);
    // Labels count from 1 and entries from 0: row 1 shows e0, row 12 shows e11.
    for (int n = 1; n <= 12; ++n)
        QCOMPARE(labelText(page.get(), rowPrefix + QString::number(n)), full[n - 1]);
    if (!voltageLabel.isEmpty())
        QCOMPARE(labelText(page.get(), voltageLabel), QString("e14"));
    QCOMPARE(labelText(page.get(), "voltageValue"), QString()); // entries 12 and 13 go nowhere

    // Three entries reach rows 1 to 3 only. Row 4 and the voltage label must keep what the full
    // list put there, neither being blanked nor read past the end of the list.
    emitList({"s0", "s1", "s2"});
    QCOMPARE(labelText(page.get(), rowPrefix + "3"), QString("s2"));
    QCOMPARE(labelText(page.get(), rowPrefix + "4"), QString("e3"));
    if (!voltageLabel.isEmpty())
        QCOMPARE(labelText(page.get(), voltageLabel), QString("e14"));
}

void TestCalibrationTab::vcValuesShowTheThirdVoltage()
{
    // The label takes the third entry. A list of two has none, so the value shown before has to
    // stay.
    emit master->Vc_Values({"1.0000", "2.0000", "3.0000"});
    QCOMPARE(labelText(page.get(), "voltageValue"), QString("3.0000"));
    emit master->Vc_Values({"9.0000", "9.0000"});
    QCOMPARE(labelText(page.get(), "voltageValue"), QString("3.0000"));
}

void TestCalibrationTab::validators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");

    // A line edit refuses a key that would make its text Invalid, but lets Intermediate text
    // stand, since more typing may complete it. A lone minus and an empty field must therefore be
    // Intermediate, or a negative number could not be typed at all.
    const int ok = QValidator::Acceptable;
    const int partial = QValidator::Intermediate;
    const int refused = QValidator::Invalid;
    QTest::newRow("current: lowest") << "current"
                                     << "-999.999999" << ok;
    QTest::newRow("current: highest") << "current"
                                      << "999.999999" << ok;
    QTest::newRow("current: lone minus") << "current"
                                         << "-" << partial;
    QTest::newRow("current: empty") << "current"
                                    << "" << partial;
    QTest::newRow("current: seven decimals") << "current"
                                             << "1.2345678" << refused;
    QTest::newRow("current: above range") << "current"
                                          << "1000" << partial;
    QTest::newRow("current: scientific") << "current"
                                         << "1e2" << refused;
    QTest::newRow("current: letters") << "current"
                                      << "abc" << refused;
    QTest::newRow("all: negative") << "all"
                                   << "-2.5" << ok;
    QTest::newRow("all: seven decimals") << "all"
                                         << "0.0000001" << refused;
    QTest::newRow("voltage: zero") << "voltage"
                                   << "0" << ok;
    QTest::newRow("voltage: highest") << "voltage"
                                      << "1000" << ok;
    QTest::newRow("voltage: six decimals") << "voltage"
                                           << "230.123456" << ok;
    QTest::newRow("voltage: empty") << "voltage"
                                    << "" << partial;
    // Over the range does not always mean refused: 1000.5 may stand in the field as unfinished
    // text, while 10001, with its fifth integer digit, is turned away.
    QTest::newRow("voltage: above range") << "voltage"
                                          << "1000.5" << partial;
    QTest::newRow("voltage: negative") << "voltage"
                                       << "-1" << refused;
    QTest::newRow("voltage: five integer digits") << "voltage"
                                                  << "10001" << refused;
    QTest::newRow("voltage: seven decimals") << "voltage"
                                             << "24.1234567" << refused;
}

void TestCalibrationTab::validators()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(int, state);

    // Field 6 stands in for the twelve row fields here.
    QLineEdit *edit = field == "current" ? page->iCalFields[5]
                      : field == "all"   ? page->setAllICalsField
                                         : page->vCalField;
    QVERIFY(edit->validator());
    // validate() takes the cursor position by reference, so it needs a variable and not a plain 0.
    int pos = 0;
    QCOMPARE(int(edit->validator()->validate(input, pos)), state);
}

void TestCalibrationTab::armedButtonSaysWhatItWaitsFor_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tip");       // the button's own tip
    QTest::addColumn<QString>("noCurrent"); // its reason while a reference is missing
    QTest::addColumn<int>("emptiedField");  // a field that, at zero, leaves it nothing

    QTest::newRow("row 1") << 0 << "Sensor 1: Calibrate NOW!"
                           << "Type a current first" << 0;
    QTest::newRow("row 12") << 11 << "Sensor 12: Calibrate NOW!"
                            << "Type a current first" << 11;
    // One sensor at zero, here the seventh, is enough to hold back the whole group.
    QTest::newRow("Calibrate All") << All << "Calculates all calibration coefficients"
                                   << "Type a current for every sensor first" << 6;
}

// A click on the box that typing ticked unticks it: the button then says
// why it cannot act, and is enabled exactly when a press would send.
void TestCalibrationTab::armedButtonSaysWhatItWaitsFor()
{
    QFETCH(int, row);
    QFETCH(QString, tip);
    QFETCH(QString, noCurrent);
    QFETCH(int, emptiedField);
    // The reason goes on a line below the button's own tip. An armed button with usable references
    // shows the tip alone.
    const QString untickedTip = tip + "\nTick the box to arm the calibration";
    const QString noCurrentTip = tip + '\n' + noCurrent;
    QPushButton *button = armedButton(row);
    QVERIFY(button != nullptr);
    // Joins state and tip in one string, in the same form as expect() below, so a failed
    // comparison prints both at once.
    const auto state = [button] {
        return QString("%1: %2").arg(button->isEnabled() ? "enabled" : "disabled",
                                     button->toolTip());
    };
    const auto expect = [](bool enabled, const QString &text) {
        return QString("%1: %2").arg(enabled ? "enabled" : "disabled", text);
    };

    QCOMPARE(state(), expect(false, untickedTip));
    setInputsEnabled(true);
    // Connecting alone changes nothing: the button waits for the tick.
    QCOMPARE(state(), expect(false, untickedTip));
    typeInto(field(row), "7");
    QCOMPARE(state(), expect(true, tip));
    clickBox(row);
    QCOMPARE(box(row)->checkState(), Qt::Unchecked);
    QCOMPARE(state(), expect(false, untickedTip));
    // The 7 is still in the field, so ticking the box again is enough to arm; nothing has to be
    // retyped.
    clickBox(row);
    QCOMPARE(state(), expect(true, tip));

    // A zero leaves the board nothing to calibrate with, ticked or not.
    const bool rowsOwnField = emptiedField == row;
    // Typing the zero unticks the row's own box, so it is ticked again by hand. That gives the
    // case wanted here: a ticked box whose button stays disabled for want of a reference.
    if (rowsOwnField) {
        typeInto(field(row), "0");
        QCOMPARE(state(), expect(false, untickedTip));
        clickBox(row);
    } else {
        typeInto(page->iCalFields[emptiedField], "0"); // disarms its own row only
    }
    QCOMPARE(box(row)->checkState(), Qt::Checked);
    QCOMPARE(state(), expect(false, noCurrentTip));
    // The press must have no effect: a jump target still at -1 shows that no block write was
    // started.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(master->jumpTarget(), -1);
    // For a single row this brings back the reference and the button with it. For the group it
    // arms row 7 and unticks the all-sensors box, which then has to be clicked again.
    typeInto(page->iCalFields[emptiedField], "3");
    if (!rowsOwnField)
        clickBox(row); // typing in a row arms that row instead
    QCOMPARE(state(), expect(true, tip));

    // The references are usable at this point, so the reason shown must go back to the missing
    // tick.
    page->disarm();
    QCOMPARE(state(), expect(false, untickedTip));
}

// The page shows one of the three voltages: its header names it as the
// Measurement tab, the trend and the recording's columns do.
void TestCalibrationTab::thirdVoltageIsNamedV3()
{
    QLabel *caption = nullptr;
    QLabel *channel = nullptr;
    // The labels are picked by the text they show, so a renamed header leaves a null pointer and
    // fails at the checks below.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == "Voltage")
            caption = label;
        else if (label->text() == "(V3)")
            channel = label;
    }
    QVERIFY(caption != nullptr);
    QVERIFY(channel != nullptr);
    // Voltages is the channel index of the first voltage, so + 2 is the third; the header must
    // follow the shared name rather than a spelling of its own.
    QCOMPARE(channel->text(),
             "(" + MeasurementChannels::name(MeasurementChannels::Voltages + 2) + ")");
    QCOMPARE(caption->accessibleName(), caption->text());
    QCOMPARE(channel->accessibleName(), channel->text());
    // Both centres are mapped to the page, as positions within the labels' own coordinates could
    // not be compared.
    const QPoint captionAt = caption->mapTo(page.get(), caption->rect().center());
    const QPoint channelAt = channel->mapTo(page.get(), channel->rect().center());
    QVERIFY(channelAt.x() > captionAt.x());
    // The centres lie less than one caption height apart, so the channel name stands beside the
    // caption and not on a line below it.
    QVERIFY(qAbs(channelAt.y() - captionAt.y()) < caption->height());
}

// QTEST_MAIN supplies a main() with a QApplication, which the page's widgets need; the moc output
// follows because the test class is defined in this source.
QTEST_MAIN(TestCalibrationTab)
#include "tst_calibrationtab.moc"
