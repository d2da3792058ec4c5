/*
 * Builds the calibration page for twelve current sensors and the third voltage, and ties its
 * fields, arming boxes and buttons to the master. Text typed for a sensor goes straight to the
 * master's setter and, when usable, ticks the row's box, which enables its button and unticks the
 * other boxes. A click on a coefficient button passes the field guard before the master gets the
 * command. Readings come back as string lists that the update slots spread over the labels. The
 * widgets are built first, the signals are connected next, in an order that matters, and
 * setConnected() opens the inputs later.
 */
#include "ui/calibrationtab.h"
#include "ui/mapvalidator.h"

#include "device/measurementchannels.h"
#include "device/modbusmaster.h"
#include "ui/channelcaption.h"
#include "ui/decimalfieldvalidator.h"
#include "ui/fieldguard.h"
#include "ui/mycheckbox.h"
#include "ui/readingwatch.h"
#include "ui/valuecell.h"
#include "ui/valuelabel.h"
#include "ui/writeconfirmation.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using TextSlot = void (ModbusMaster::*)(const QString &);
using CommandSlot = void (ModbusMaster::*)();

// The master's per-sensor setter and coefficient command for each row.
const std::array<TextSlot, CalibrationTab::SensorCount> iCalSlots = {
    &ModbusMaster::setICal_1,  &ModbusMaster::setICal_2,  &ModbusMaster::setICal_3,
    &ModbusMaster::setICal_4,  &ModbusMaster::setICal_5,  &ModbusMaster::setICal_6,
    &ModbusMaster::setICal_7,  &ModbusMaster::setICal_8,  &ModbusMaster::setICal_9,
    &ModbusMaster::setICal_10, &ModbusMaster::setICal_11, &ModbusMaster::setICal_12};
// Both tables share the index of the widget arrays: entry 0 is sensor 1. An entry out of place
// would send a row's click to another sensor's command.
const std::array<CommandSlot, CalibrationTab::SensorCount> coefficientSlots = {
    &ModbusMaster::calcI1Coef,  &ModbusMaster::calcI2Coef,  &ModbusMaster::calcI3Coef,
    &ModbusMaster::calcI4Coef,  &ModbusMaster::calcI5Coef,  &ModbusMaster::calcI6Coef,
    &ModbusMaster::calcI7Coef,  &ModbusMaster::calcI8Coef,  &ModbusMaster::calcI9Coef,
    &ModbusMaster::calcI10Coef, &ModbusMaster::calcI11Coef, &ModbusMaster::calcI12Coef};

// O_Values and K_Values carry the twelve sensors, then voltages 1 to 3.
constexpr int ThirdVoltageEntry = 14;
// Vc_Values carries voltages 1 to 3.
constexpr int ThirdVoltageVcEntry = 2;
// One voltage, three positions: 12 + 3 - 1 = 14 behind the sensors, 3 - 1 = 2 in a list of
// voltages alone, and the same 2 counted from the first voltage channel here.
constexpr int ThirdVoltageChannel = MeasurementChannels::Voltages + 2;

// The tool tip is also read back later: wireArmedButton() takes a button's as its base text, and
// watchFields() hands a sensor field's to the guard.
void setTips(QWidget *widget, const QString &tip)
{
    widget->setToolTip(tip);
    widget->setStatusTip(tip);
}

// The starting text is set before any signal is connected, so it ticks no box. The validator does
// not hold back a text that is still unfinished: textChanged is emitted for it too, which is why
// the arming and the guard examine the text again. The field stays disabled until setConnected().
QLineEdit *inputField(const QString &text, const QString &tip, QValidator *validator, int maxLength)
{
    auto *field = new QLineEdit(text);
    setTips(field, tip);
    field->setValidator(validator);
    field->setMaxLength(maxLength);
    field->setMaximumWidth(70);
    field->setEnabled(false);
    return field;
}

// Starts disabled. Buttons with an arming box are then governed by showArming(), the others by
// setConnected().
QPushButton *goButton(const QString &text, const QString &tip, bool isDefault)
{
    auto *button = new QPushButton(QIcon(":/images/go.png"), text);
    setTips(button, tip);
    button->setDefault(isDefault);
    button->setEnabled(false);
    return button;
}

MyCheckBox *armingBox(const QString &tip)
{
    auto *box = new MyCheckBox;
    setTips(box, tip);
    box->setEnabled(false);
    return box;
}

ValueLabel *sensorValueLabel(const QString &tip, const QString &objectName)
{
    auto *label = new ValueLabel(tip);
    label->setMinimumWidth(50);
    label->setMaximumHeight(20);
    label->setObjectName(objectName);
    return label;
}

ValueLabel *voltageLabel(const QString &tip, const QString &objectName)
{
    auto *label = new ValueLabel(tip);
    label->setMinimumSize(70, 20);
    label->setObjectName(objectName);
    return label;
}

// Bounds a loop by the shorter side: a list of 15 entries fills 12 labels and no more, and a list
// of 5 leaves labels 6 to 12 as they were.
int shownCount(const QStringList &list, int labels)
{
    return std::min(static_cast<int>(list.size()), labels);
}

// A reference the board can compute a coefficient from: a number in the
// user's locale, and not zero (a zero reference makes the coefficient zero).
// An emptied field or a lone "-" disarms the row instead of arming it.
void armIfUsable(MyCheckBox *box, const QString &text)
{
    // Runs at each change of the text, not when typing ends: with a decimal point in the locale,
    // typing 0.5 passes through "0", which disarms, and reaches "0.5", which arms.
    if (ModbusMaster::isUsableReference(text))
        box->setChecked(text);
    else
        box->setUnchecked(false);
}

// Why an armed button would not act now; empty when it would.
QString armingProblem(const MyCheckBox *box, const QList<QLineEdit *> &fields,
                      const QString &noCurrent)
{
    // The box is looked at first, so an unticked row asks for the tick even when its field is
    // unusable as well. One reason is given at a time.
    if (box->checkState() != Qt::Checked)
        return CalibrationTab::tr("Tick the box to arm the calibration");
    const bool usable = std::all_of(fields.begin(), fields.end(), [](const QLineEdit *field) {
        return ModbusMaster::isUsableReference(field->text());
    });
    // One unusable field is enough to block the button: "Calibrate All" needs all twelve.
    return usable ? QString() : noCurrent;
}

// The button's own tip while it can act; the reason after it while it cannot.
void showArming(QPushButton *button, const QString &tip, const QString &problem)
{
    button->setEnabled(problem.isEmpty());
    // Built from the original tip on each call, not from the tip now shown, so reasons do not pile
    // up as the state changes.
    button->setToolTip(problem.isEmpty() ? tip : tip + QLatin1Char('\n') + problem);
}

// A list that ends before the entry leaves the label as it was.
void showEntry(ValueLabel *label, const QStringList &list, int entry)
{
    if (entry < list.size())
        label->showValue(list[entry]);
}

} // namespace

// The validators are made before the groups because the fields built there receive them. One
// current validator serves the twelve sensor fields and the common one, so a value accepted in the
// common field is accepted in the rows it fills.
CalibrationTab::CalibrationTab(ModbusMaster *master, QWidget *parent)
    : QWidget(parent),
      currentConstantValidator(MapValidator::number(QStringLiteral("current reference 1"), this)),
      voltageConstantValidator(MapValidator::number(QStringLiteral("voltage reference 1"), this)),
      master(master)
{

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildCurrentGroup());
    layout->addWidget(buildVoltageGroup());
    // Last, because it connects widgets that both groups create.
    wireSignals();
}

// Sensors 1-6 on rows 1-6, a rule on row 7, sensors 7-12 on rows 8-13, the
// common reference value on row 15 and the group commands on row 16.
QGroupBox *CalibrationTab::buildCurrentGroup()
{
    auto *grid = new QGridLayout;
    addHeaderRow(grid);
    for (int i = 0; i < SensorCount; ++i)
        addSensorRow(grid, i);
    grid->addWidget(new QLabel(tr("<hr />")), 7, 0, 1, 7);
    addAllSensorsRows(grid);
    // Column 7 and row 17 hold nothing: they take the spare space and keep the cells together at
    // the top left.
    grid->setColumnStretch(7, 1);
    grid->setRowStretch(17, 1);

    auto *group = new QGroupBox(tr("Current Calibration"));
    // The labels, fields and buttons were created without a parent; setting the layout makes the
    // group their parent, and so their owner.
    group->setLayout(grid);
    return group;
}

void CalibrationTab::addHeaderRow(QGridLayout *grid)
{
    const QStringList headers = {tr("Current"), tr("Offset"), tr("Coefficient"),
                                 tr("<b>*Ical</b>")};
    // Column 0 stays without a header: it holds the sensor names. The list counts from 0, hence
    // column - 1.
    for (int column = 1; column <= headers.size(); ++column)
        grid->addWidget(new QLabel(headers[column - 1]), 0, column, Qt::AlignCenter);
}

void CalibrationTab::addSensorRow(QGridLayout *grid, int index)
{
    // Arrays count from 0, texts and object names from 1: index 6 is sensor 7, shown on row 8,
    // with names ending in 7 and entry 6 of both slot tables.
    const int n = index + 1;
    const int row = n <= 6 ? n : n + 1;
    const QString sensor = QString::number(n);
    const auto tip = [&sensor](const QString &what) {
        return tr("Sensor %1: %2").arg(sensor, what);
    };

    rowLabels[index] = new QLabel(tr("S%1:").arg(sensor));
    currentLabels[index] = sensorValueLabel(tip(tr("Current value")), "currentValue" + sensor);
    offsetLabels[index] = sensorValueLabel(tip(tr("Offset")), "offsetValue" + sensor);
    coefficientLabels[index] =
        sensorValueLabel(tip(tr("Coefficient")), "coefficientValue" + sensor);
    iCalFields[index] =
        inputField("0", tip(tr("Calibration constant")), currentConstantValidator, 11);
    rowBoxes[index] = armingBox(tr("Allows calibration of Sensor:%1").arg(sensor));
    calibrateNowButtons[index] = goButton(QString(), tip(tr("Calibrate NOW!")), false);
    calibrateNowButtons[index]->setMaximumHeight(20);
    calibrateNowButtons[index]->setObjectName("calibrateNow" + sensor);

    grid->addWidget(rowLabels[index], row, 0);
    grid->addWidget(new ValueCell(currentLabels[index]), row, 1);
    grid->addWidget(new ValueCell(offsetLabels[index]), row, 2);
    grid->addWidget(new ValueCell(coefficientLabels[index]), row, 3);
    grid->addWidget(iCalFields[index], row, 4);
    grid->addWidget(rowBoxes[index], row, 5);
    grid->addWidget(calibrateNowButtons[index], row, 6);
}

void CalibrationTab::addAllSensorsRows(QGridLayout *grid)
{
    // This field has no setter of its own in the master: its text is copied into the twelve sensor
    // fields, and their signals carry it on.
    setAllICalsField =
        inputField("0", tr("Calibration constant for all Sensors"), currentConstantValidator, 11);
    allSensorsBox = armingBox(tr("Allows calibration of all sensors"));
    grid->addWidget(new QLabel(tr("Set All Icals To:")), 15, 1, 1, 3, Qt::AlignRight);
    grid->addWidget(setAllICalsField, 15, 4);
    grid->addWidget(allSensorsBox, 15, 5);

    // No arming box here: the command uses no typed reference, and a confirmation stands before it
    // instead.
    calculateIOffsetsButton = goButton(tr("Calculate I Offsets"), tr("Offset calculation"), true);
    calibrateAllButton =
        goButton(tr("Calibrate All"), tr("Calculates all calibration coefficients"), true);
    calibrateAllButton->setObjectName("calibrateAll");
    auto *commands = new QHBoxLayout;
    commands->setContentsMargins(0, 15, 0, 0);
    commands->addWidget(calculateIOffsetsButton);
    commands->addWidget(calibrateAllButton);
    grid->addLayout(commands, 16, 0, 1, 6, Qt::AlignHCenter);
}

// The voltage has no arming box either: both of its buttons follow the connection, and the
// coefficient button still passes the guard when clicked.
QGroupBox *CalibrationTab::buildVoltageGroup()
{
    voltageValueLabel = voltageLabel(tr("Voltage value"), "voltageValue");
    voltageOffsetLabel = voltageLabel(tr("Voltage offset"), "voltageOffset");
    voltageCoefficientLabel = voltageLabel(tr("Voltage coefficient"), "voltageCoefficient");
    calculateOffsetButton =
        goButton(tr("Calculate Offset"), tr("Voltage Offset calculation"), true);
    vCalField = inputField("24", tr("Voltage calibration constant"), voltageConstantValidator, 20);
    calculateCoefficientButton = goButton(tr("Calculate Coefficient"), tr("Calibrate NOW!"), false);

    auto *grid = new QGridLayout;
    // The page shows the third voltage only; the header names it as the
    // Measurement tab, the trend and the recording do.
    auto *header = new QLabel(tr("Voltage"));
    header->setAccessibleName(header->text());
    grid->addLayout(captionWithChannel(header, ThirdVoltageChannel), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(tr("Value:")), 1, 0, Qt::AlignRight);
    grid->addWidget(new ValueCell(voltageValueLabel), 1, 1);
    grid->addWidget(new QLabel(tr("Offset:")), 2, 0, Qt::AlignRight);
    grid->addWidget(new ValueCell(voltageOffsetLabel), 2, 1);
    grid->addWidget(calculateOffsetButton, 2, 2);
    grid->addWidget(new QLabel(tr("Coefficient:")), 3, 0, Qt::AlignRight);
    grid->addWidget(new ValueCell(voltageCoefficientLabel), 3, 1);
    grid->addWidget(new QLabel(tr("<b>*Vcal:</b>")), 4, 0, Qt::AlignRight);
    grid->addWidget(vCalField, 4, 1);
    grid->addWidget(calculateCoefficientButton, 5, 0, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(6, 1);

    auto *group = new QGroupBox(tr("Voltage Calibration"));
    group->setLayout(grid);
    return group;
}

// Order matters: each field's setter is connected before the interlock reads
// the same field, so the master holds a typed value before its row is armed;
// and "Set All Icals To:" fills the fields before it arms "Calibrate All",
// which then disarms the rows that the filling armed on the way.
void CalibrationTab::wireSignals()
{
    // Qt runs the directly connected slots of one signal in the order they were connected; the
    // sequence in this method rests on that.
    for (int i = 0; i < SensorCount; ++i) {
        connect(iCalFields[i], &QLineEdit::textChanged, master, iCalSlots[i]);
        connect(calibrateNowButtons[i], &QPushButton::clicked, this,
                [this, i] { sendIfAcceptable({iCalFields[i]}, coefficientSlots[i]); });
    }
    // A new connection: what the pages show belongs to another board, or
    // to this one before it was last read.
    connect(master, &ModbusMaster::readingsCleared, this, [this] { ValueLabel::clearAllIn(this); });
    new ReadingWatch(this, master);
    connect(master, &ModbusMaster::I_Values, this, &CalibrationTab::updateIValues);
    connect(master, &ModbusMaster::O_Values, this, &CalibrationTab::updateOValues);
    connect(master, &ModbusMaster::K_Values, this, &CalibrationTab::updateKValues);
    connect(setAllICalsField, &QLineEdit::textChanged, this, &CalibrationTab::setAllICals);
    connect(calculateIOffsetsButton, &QPushButton::clicked, this,
            &CalibrationTab::calculateIOffsets);
    connect(calibrateAllButton, &QPushButton::clicked, this, [this] {
        // The command covers all sensors, so the twelve fields are checked together: one bad field
        // holds back the whole command.
        sendIfAcceptable(QList<QLineEdit *>(iCalFields.begin(), iCalFields.end()),
                         &ModbusMaster::calcCurrentCoefs);
    });
    // Must stay below the setter connections and the setAllICals() connection above: the
    // interlocks add further slots to the same textChanged signals, and those have to run second.
    for (int i = 0; i < SensorCount; ++i)
        wireRowInterlock(i);
    wireAllSensorsInterlock();
    connect(vCalField, &QLineEdit::textChanged, master, &ModbusMaster::setVCal_3);
    connect(calculateCoefficientButton, &QPushButton::clicked, this,
            [this] { sendIfAcceptable({vCalField}, &ModbusMaster::calcV3Coef); });
    connect(master, &ModbusMaster::Vc_Values, this, &CalibrationTab::updateVcValues);
    // Goes straight to the master: there is no typed value for the guard to check.
    connect(calculateOffsetButton, &QPushButton::clicked, master, &ModbusMaster::calcVOffsets);
    watchFields();
}

void CalibrationTab::watchFields()
{
    // sendIfAcceptable() uses the guard without a null check. It is created within the
    // constructor, before the user can click anything.
    guard = new FieldGuard(this);
    const QString currentRange = MapValidator::range(QStringLiteral("current reference 1"));
    // The tool tip names the sensor, as in "Sensor 3: Calibration constant", so the twelve fields
    // can be told apart; the two single fields below pass their captions.
    for (QLineEdit *field : iCalFields)
        guard->watch(field, field->toolTip(), currentRange);
    guard->watch(setAllICalsField, tr("Set All Icals To:"), currentRange);
    guard->watch(vCalField, tr("*Vcal:"),
                 MapValidator::range(QStringLiteral("voltage reference 1")));
}

// The command takes no argument, because the master has held the typed text since the field last
// changed. An empty answer from the guard means the fields are acceptable; otherwise nothing is
// sent and the reason leaves through saveRefused. This comes on top of the arming, which asks for
// a usable number but does not look at the register's range.
void CalibrationTab::sendIfAcceptable(const QList<QLineEdit *> &fields,
                                      void (ModbusMaster::*command)())
{
    const QString refusal = guard->problem(fields);
    if (refusal.isEmpty())
        (master->*command)();
    else
        emit saveRefused(refusal);
}

// The box follows both its own slots (isChecked) and the user's clicks
// (toggled); a click on it, like its arming, unchecks every other box.
void CalibrationTab::wireRowInterlock(int index)
{
    MyCheckBox *box = rowBoxes[index];
    QPushButton *button = calibrateNowButtons[index];
    // Connected before wireArmedButton() adds its own slot to the same signal, so the button is
    // judged by the box's new state. The box is also the context object, which ends the connection
    // when it is destroyed.
    connect(iCalFields[index], &QLineEdit::textChanged, box,
            [box](const QString &text) { armIfUsable(box, text); });
    wireArmedButton(box, button, {iCalFields[index]}, tr("Type a current first"));
    // The row leaves itself out, or arming it would untick it at once. Links run one way, from
    // this box to the others; the way back is made when the other box is wired. Thirteen boxes
    // with twelve links each make 156, so at most one stays armed.
    for (int other = 0; other < SensorCount; ++other) {
        if (other != index)
            wireExclusion(box, rowBoxes[other]);
    }
    wireExclusion(box, allSensorsBox);
}

void CalibrationTab::wireAllSensorsInterlock()
{
    // setAllICals() is connected to this signal earlier, so the twelve fields already hold the new
    // text when this box is armed.
    connect(setAllICalsField, &QLineEdit::textChanged, allSensorsBox,
            [this](const QString &text) { armIfUsable(allSensorsBox, text); });
    wireArmedButton(allSensorsBox, calibrateAllButton,
                    QList<QLineEdit *>(iCalFields.begin(), iCalFields.end()),
                    tr("Type a current for every sensor first"));
    for (MyCheckBox *box : rowBoxes)
        wireExclusion(allSensorsBox, box);
}

// A click on a ticked box unticks it, and a zero or an emptied field leaves
// the board nothing to calibrate with: the button is then disabled, and its
// tool tip says what arms it. It follows the box and every field it sends.
void CalibrationTab::wireArmedButton(MyCheckBox *box, QPushButton *button,
                                     const QList<QLineEdit *> &fields, const QString &noCurrent)
{
    // Read once, while it is still the plain tip: later the button's tool tip may carry a reason
    // as well.
    const QString tip = button->toolTip();
    // Captures by value, since the connections outlive this call and its parameters. The copied
    // list holds pointers, so the texts are read fresh each time.
    const auto follow = [box, button, fields, tip, noCurrent] {
        showArming(button, tip, armingProblem(box, fields, noCurrent));
    };
    connect(box, &MyCheckBox::isChecked, button, follow);
    connect(box, &MyCheckBox::toggled, button, follow);
    for (QLineEdit *field : fields)
        connect(field, &QLineEdit::textChanged, button, follow);
    // Sets the starting state: no signal has come yet, and the button needs its reason in the tip
    // from the beginning.
    follow();
}

// Two signals are needed because clicked comes from the user alone: a box ticked by code, as
// typing a reference does, does not emit it.
void CalibrationTab::wireExclusion(MyCheckBox *from, MyCheckBox *to)
{
    connect(from, &MyCheckBox::setCheckedOther, to, &MyCheckBox::setUnchecked);
    connect(from, &MyCheckBox::clicked, to, &MyCheckBox::setUnchecked);
}

// The board takes whatever flows at that moment as its zero: a current left
// on shifts every later reading of the sensor.
void CalibrationTab::calculateIOffsets()
{
    // The register number and the range of offsets are plain text in this question: if the
    // master's command changes, the wording has to be changed with it.
    WriteConfirmation box(window(), tr("Calculate I Offsets"),
                          tr("Calculate the offsets of all twelve current sensors now?\n\n"
                             "No current may flow through any sensor: the board takes what it "
                             "measures now as zero. Writes the offset command to register 919; "
                             "the board replaces current offsets 1 to 12."),
                          tr("Calculate Offsets"));
    if (box.ask())
        master->calcIOffsets();
}

void CalibrationTab::setAllICals(const QString &s)
{
    // Each field that really changes runs its own chain: the setter, then the arming, which
    // unticks the row armed just before. Filling twelve zeros with 5 therefore leaves row 12 armed
    // until "Calibrate All" takes over. A field that already holds the text emits nothing, and an
    // empty text empties and disarms the rows too.
    for (QLineEdit *field : iCalFields)
        field->setText(s);
}

void CalibrationTab::updateIValues(const QStringList &list)
{
    for (int i = 0; i < shownCount(list, SensorCount); ++i)
        currentLabels[i]->showValue(list[i]);
}

void CalibrationTab::updateOValues(const QStringList &list)
{
    // Of a full list of 15, entries 0 to 11 go to the sensors, 12 and 13 are passed over because
    // voltages 1 and 2 are not on this page, and 14 goes to the voltage label.
    for (int i = 0; i < shownCount(list, SensorCount); ++i)
        offsetLabels[i]->showValue(list[i]);
    showEntry(voltageOffsetLabel, list, ThirdVoltageEntry);
}

void CalibrationTab::updateKValues(const QStringList &list)
{
    // Same layout as the offsets, so the same index picks the third voltage.
    for (int i = 0; i < shownCount(list, SensorCount); ++i)
        coefficientLabels[i]->showValue(list[i]);
    showEntry(voltageCoefficientLabel, list, ThirdVoltageEntry);
}

void CalibrationTab::updateVcValues(const QStringList &list)
{
    // This list has no sensors in front, hence its own index.
    showEntry(voltageValueLabel, list, ThirdVoltageVcEntry);
}

void CalibrationTab::setConnected(bool connected)
{
    for (MyCheckBox *box : rowBoxes)
        box->setEnabled(connected);
    for (QLineEdit *field : iCalFields)
        field->setEnabled(connected);
    // The list needs its type spelled out because the pointers are of different classes. The row
    // buttons and "Calibrate All" are left out on purpose: enabling them here would bypass their
    // boxes, which decide through showArming().
    for (QWidget *w : std::initializer_list<QWidget *>{
             allSensorsBox, setAllICalsField, vCalField, calculateCoefficientButton,
             calculateIOffsetsButton, calculateOffsetButton})
        w->setEnabled(connected);
}

// Unticks the boxes but keeps the typed references, so a row can be armed again by a click on its
// box, without retyping.
void CalibrationTab::disarm()
{
    for (MyCheckBox *box : rowBoxes)
        box->setUnchecked(false);
    allSensorsBox->setUnchecked(false);
}
