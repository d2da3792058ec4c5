/*
 * Shows the sensitivities, mode and calculation periods of the board, takes new ones, and offers
 * the factory reset. Readings arrive as signals of the master and go to the value labels; inputs
 * go to the master's setters as they change, so the save buttons pass no values. Three flags
 * decide whether a reading may also change an input: `sensFilled` stops it after the first list,
 * `modeChosen` and `periodsTyped` once the user has acted. prepareForNextConnection() clears the
 * first flag, and the master's readingsCleared signal leads to the other two being cleared.
 */
#include "ui/settingstab.h"
#include "ui/mapvalidator.h"

#include "device/modbusmaster.h"
#include "ui/fieldguard.h"
#include "ui/readingwatch.h"
#include "ui/uilog.h"
#include "ui/valuecell.h"
#include "ui/valuelabel.h"
#include "ui/writeconfirmation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using TextSlot = void (ModbusMaster::*)(const QString &);

// The master's per-sensor setter for each new-sensitivity field.
const std::array<TextSlot, SettingsTab::SensorCount> sensSlots = {
    &ModbusMaster::setSens_1,  &ModbusMaster::setSens_2,  &ModbusMaster::setSens_3,
    &ModbusMaster::setSens_4,  &ModbusMaster::setSens_5,  &ModbusMaster::setSens_6,
    &ModbusMaster::setSens_7,  &ModbusMaster::setSens_8,  &ModbusMaster::setSens_9,
    &ModbusMaster::setSens_10, &ModbusMaster::setSens_11, &ModbusMaster::setSens_12};

// Texts of the mode selector's items; they are what the master parses.
const QString dcText = QStringLiteral("DC");
// Left untranslated because the selector passes the text on to setNewMode(). displayMode() also
// finds the item by it, so label, selector and master must use the same spelling.
const QString acText = QStringLiteral("AC");

void setTips(QWidget *widget, const QString &tip)
{
    widget->setToolTip(tip);
    widget->setStatusTip(tip);
}

QLineEdit *inputField(const QString &text, const QString &tip, QValidator *validator, int maxLength,
                      int maxWidth)
{
    auto *field = new QLineEdit(text);
    setTips(field, tip);
    // The validator is shared and stays owned by the tab. It restricts typing only; texts set by
    // code pass by it, which is one reason why the save methods ask the guard.
    field->setValidator(validator);
    field->setMaxLength(maxLength);
    field->setMaximumWidth(maxWidth);
    field->setEnabled(false);
    return field;
}

QPushButton *commandButton(const QString &icon, const QString &text, const QString &tip)
{
    auto *button = new QPushButton(QIcon(icon), text);
    setTips(button, tip);
    button->setDefault(true);
    // Disabled like the input fields until setConnected(true), so no command can be clicked
    // without a connection.
    button->setEnabled(false);
    return button;
}

} // namespace

SettingsTab::SettingsTab(ModbusMaster *master, QWidget *parent)
    : QWidget(parent),
      sensitivityValidator(MapValidator::whole(QStringLiteral("sensitivity 1"), this)),
      periodsValidator(MapValidator::whole(QStringLiteral("periods"), this)), master(master),
      guard(new FieldGuard(this))
{
    auto *grid = new QGridLayout(this);
    // The groups hand out the validators made in the initialiser list, and wireSignals() connects
    // the widgets that the groups create. The order of these steps therefore matters. The
    // sensitivity group spans two rows, beside the mode and reset groups.
    grid->addWidget(buildSensitivityGroup(), 0, 0, 2, 1);
    grid->addWidget(buildModeGroup(), 0, 1);
    grid->addWidget(buildResetGroup(), 1, 1);
    wireSignals();
}

// Sensors 1-6 on rows 1-6, a rule on row 7, sensors 7-12 on rows 8-13; the
// common value and the save button on row 15.
QGroupBox *SettingsTab::buildSensitivityGroup()
{
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Sensitivity")), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(tr("<b>*Sensitivity</b>")), 0, 2, Qt::AlignHCenter);
    // Each pass creates the label and field of one sensor; wireSignals() and the methods that loop
    // over the arrays rely on every entry being set.
    for (int i = 0; i < SensorCount; ++i)
        addSensorRow(grid, i);
    grid->addWidget(new QLabel(tr("<hr />")), 7, 0, 1, 7);

    grid->addWidget(new QLabel(tr("Set All Sens:")), 15, 0, 1, 2, Qt::AlignRight);
    setAllSensField =
        inputField("100", tr("Sensitivity for all Sensors"), sensitivityValidator, 11, 70);
    grid->addWidget(setAllSensField, 15, 2);
    saveSensitivityButton =
        commandButton(":/images/go.png", tr("Save Sensitivity"), tr("Save Sensitivity"));
    grid->addWidget(saveSensitivityButton, 15, 3);
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(16, 1);

    auto *group = new QGroupBox(tr("Sensitivity"));
    group->setLayout(grid);
    return group;
}

void SettingsTab::addSensorRow(QGridLayout *grid, int index)
{
    const int n = index + 1;
    // Skips row 7, where the rule is: index 5 is sensor 6 on row 6, index 6 is sensor 7 on row 8,
    // and index 11 is sensor 12 on row 13.
    const int row = n <= 6 ? n : n + 1;
    const QString sensor = QString::number(n);

    rowLabels[index] = new QLabel(tr("S%1:").arg(sensor));
    sensitivityLabels[index] = new ValueLabel(tr("Sensor %1: %2").arg(sensor, tr("Sensitivity")));
    sensitivityLabels[index]->setMinimumWidth(60);
    // Object names count from 1 as the sensors do: index 0 is "sensitivityValue1".
    sensitivityLabels[index]->setObjectName("sensitivityValue" + sensor);
    newSensFields[index] = inputField("100", tr("Sensor %1: %2").arg(sensor, tr("New Sensitivity")),
                                      sensitivityValidator, 12, 70);

    grid->addWidget(rowLabels[index], row, 0);
    grid->addWidget(new ValueCell(sensitivityLabels[index]), row, 1);
    grid->addWidget(newSensFields[index], row, 2);
}

QGroupBox *SettingsTab::buildModeGroup()
{
    modeLabel = new ValueLabel(tr("Current mode"));
    modeLabel->setMinimumSize(40, 20);
    modeLabel->setObjectName("modeValue");
    periodsLabel = new ValueLabel(tr("Number of periods for calculation"));
    periodsLabel->setMinimumSize(40, 20);
    periodsLabel->setObjectName("periodsValue");

    modeSelector = new QComboBox;
    modeSelector->addItems({dcText, acText});
    setTips(modeSelector, tr("Mode selection: AC - alternating current | DC - direct current"));
    modeSelector->setEnabled(false);
    periodsField = inputField("50", tr("AVG execution time"), periodsValidator, 11, 40);
    saveCfgButton =
        commandButton(":/images/go.png", tr("Save Cfg"), tr("Save Configuration To Board"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Mode:")), 0, 0, Qt::AlignRight);
    grid->addWidget(new ValueCell(modeLabel), 0, 1);
    grid->addWidget(modeSelector, 0, 2);
    grid->addWidget(new QLabel(tr("Periods:")), 1, 0, Qt::AlignRight);
    grid->addWidget(new ValueCell(periodsLabel), 1, 1);
    grid->addWidget(periodsField, 1, 2);
    grid->addWidget(saveCfgButton, 2, 0, 1, 3, Qt::AlignTop);
    grid->setColumnStretch(4, 1);

    // A doubled ampersand shows as one; a single one would mark a shortcut key.
    auto *group = new QGroupBox(tr("Mode && Calculation Periods"));
    group->setAlignment(Qt::AlignCenter);
    group->setLayout(grid);
    return group;
}

QGroupBox *SettingsTab::buildResetGroup()
{
    resetToDefaultsButton = commandButton(":/images/reset.png", tr("Reset Board To Defaults"),
                                          tr("Reset board to default values"));
    resetToDefaultsButton->setMaximumWidth(150);

    auto *grid = new QGridLayout;
    grid->addWidget(resetToDefaultsButton, 0, 0, Qt::AlignCenter);
    auto *group = new QGroupBox(tr("Reset To Factory Defaults"));
    group->setLayout(grid);
    return group;
}

// The per-sensor setters are connected before the common one, and setSens
// before setAllSens: the master gets the common value first and then the
// same text for each sensor whose field changes.
void SettingsTab::wireSignals()
{
    // Each field has a setter of its own, so the order of `sensSlots` must be that of the fields:
    // index 0 goes to setSens_1.
    for (int i = 0; i < SensorCount; ++i)
        connect(newSensFields[i], &QLineEdit::textChanged, master, sensSlots[i]);
    connect(master, &ModbusMaster::R_Values, this, &SettingsTab::updateRValues);
    // A new connection: what the pages show belongs to another board, or
    // to this one before it was last read.
    connect(master, &ModbusMaster::readingsCleared, this, [this] { ValueLabel::clearAllIn(this); });
    // A child of the tab, deleted with it, so the pointer need not be kept.
    new ReadingWatch(this, master);
    connect(setAllSensField, &QLineEdit::textChanged, master, &ModbusMaster::setSens);
    connect(setAllSensField, &QLineEdit::textChanged, this, &SettingsTab::setAllSens);
    connect(saveSensitivityButton, &QPushButton::clicked, this, &SettingsTab::saveSensitivity);
    connect(master, &ModbusMaster::Mode_Value, this, &SettingsTab::displayMode);
    connect(modeSelector, &QComboBox::currentTextChanged, master, &ModbusMaster::setNewMode);
    // activated comes only from the user's own choice, while currentTextChanged also fires when
    // displayMode() sets the text. Setting the flag from the latter would make the board's first
    // change of the selector look like a choice.
    connect(modeSelector, QOverload<int>::of(&QComboBox::activated), this,
            [this] { modeChosen = true; });
    connect(saveCfgButton, &QPushButton::clicked, this, &SettingsTab::saveCfg);
    connect(master, &ModbusMaster::AvgTime_Value, this, &SettingsTab::displayPeriods);
    connect(periodsField, &QLineEdit::textChanged, master, &ModbusMaster::setNewAvgTime);
    // textEdited is not emitted for setText(), so periods filled in by displayPeriods() reach the
    // master through textChanged without counting as typed.
    connect(periodsField, &QLineEdit::textEdited, this, [this] { periodsTyped = true; });
    connect(master, &ModbusMaster::readingsCleared, this, &SettingsTab::startFollowingTheBoard);
    const QString sensitivityRange = MapValidator::range(QStringLiteral("sensitivity 1"));
    // The tip also serves as the field's name for the guard, for example "Sensor 3: New
    // Sensitivity". The range of the first sensor is used for all of them and for the common
    // field.
    for (int i = 0; i < SensorCount; ++i)
        guard->watch(newSensFields[i], newSensFields[i]->toolTip(), sensitivityRange);
    guard->watch(setAllSensField, tr("Set All Sens:"), sensitivityRange);
    guard->watch(periodsField, tr("Periods:"), MapValidator::range(QStringLiteral("periods")));
    connect(resetToDefaultsButton, &QPushButton::clicked, this, &SettingsTab::resetToDefaults);
}

void SettingsTab::updateRValues(const QStringList &list)
{
    // Limited by both sides: a longer list cannot run past the labels, and one of 8 values updates
    // the first 8 and leaves the rest.
    const int count = std::min(static_cast<int>(list.size()), int(SensorCount));
    for (int i = 0; i < count; ++i)
        sensitivityLabels[i]->showValue(list[i]);
    // The master publishes only what this board answered, zeros included:
    // the first list of a connection is the board's own.
    if (sensFilled)
        return;
    qCDebug(lcUi).noquote() << " INIT SENS: " << loggedList(list);
    // The texts pass through textChanged to the per-sensor setters, so the master starts from the
    // board's own sensitivities and an unedited save writes those back.
    for (int i = 0; i < count; ++i)
        newSensFields[i]->setText(list[i]);
    // From here on new lists change the labels only, and edits are not overwritten until
    // prepareForNextConnection() clears the flag.
    sensFilled = true;
}

void SettingsTab::setAllSens(const QString &s)
{
    // Runs at every change of the common field: typing 120 into it when empty gives each sensor 1,
    // then 12, then 120. Values entered for single sensors are replaced. A field that already has
    // the text emits nothing, so its setter is not called again.
    for (QLineEdit *field : newSensFields)
        field->setText(s);
}

void SettingsTab::displayMode(int i)
{
    // Other numbers have no text here; the label and the selector keep the last mode shown.
    if (i != 0 && i != 1)
        return;
    // 0 is DC and 1 is AC. If this changes the selector, currentTextChanged passes the mode on to
    // the master.
    const QString text = i == 0 ? dcText : acText;
    modeLabel->showValue(text);
    // Save Cfg writes the selector's mode: until the user picks one, it is
    // the board's own, so that saving new periods keeps the board's mode.
    if (!modeChosen)
        modeSelector->setCurrentText(text);
}

void SettingsTab::displayPeriods(const QString &periods)
{
    // The label shows the board's value even while the field differs: with 80 typed and 50 on the
    // board, the label reads 50 and the field keeps 80. Saving does not clear `periodsTyped`, so
    // the field stays the user's until readingsCleared.
    periodsLabel->showValue(periods);
    // Every Settings reply brings the periods: only a change reaches the
    // field and, through it, the master.
    if (!periodsTyped && periodsField->text() != periods)
        periodsField->setText(periods);
}

void SettingsTab::setConnected(bool connected)
{
    // Inputs and buttons only: the value labels are left to the readings, and the flags that
    // protect the user's entries are not reset here.
    for (QLineEdit *field : newSensFields)
        field->setEnabled(connected);
    for (QWidget *w : std::initializer_list<QWidget *>{modeSelector, setAllSensField, periodsField,
                                                       saveSensitivityButton, resetToDefaultsButton,
                                                       saveCfgButton})
        w->setEnabled(connected);
}

void SettingsTab::prepareForNextConnection()
{
    // The zeros also go to the master through textChanged, replacing the sensitivities entered for
    // the last board. The next list of the master then fills in the real values, because the flag
    // below is cleared.
    for (QLineEdit *field : newSensFields)
        field->setText("0");
    sensFilled = false;
}

void SettingsTab::startFollowingTheBoard()
{
    // With both flags down, the next mode and periods readings go into the inputs again.
    // `sensFilled` is not among them: it is cleared on its own in prepareForNextConnection().
    modeChosen = false;
    periodsTyped = false;
}

void SettingsTab::saveSensitivity()
{
    // Checks the sensor fields themselves; a common value has already been copied into them by
    // setAllSens(). A single bad field refuses the whole save, and nothing is sent.
    const QString refusal =
        guard->problem(QList<QLineEdit *>(newSensFields.begin(), newSensFields.end()));
    if (refusal.isEmpty())
        master->saveSensitivity();
    else
        emit saveRefused(refusal);
}

// The reset also takes the board back to its factory unit ID and line
// settings: the user must know before, not find a board that no longer
// answers.
void SettingsTab::resetToDefaults()
{
    WriteConfirmation box(
        window(), tr("Reset Board To Defaults"),
        tr("Reset the board to its factory defaults?\n\n"
           "Writes the reset command to register 923. The board then sets its unit ID, "
           "baud rate, parity, stop bits, reply delays, mode, periods and "
           "sensitivities back to the factory values; its calibration and registration "
           "numbers stay. Connect with the factory line settings afterwards (unit ID 1, "
           "19200 baud, even parity)."),
        tr("Reset Board"));
    // The command goes out only after the user agrees. The inputs are not changed here; what the
    // board then holds shows when it is read again.
    if (box.ask())
        master->resetToDefault();
}

void SettingsTab::saveCfg()
{
    // The periods are the only free text in this group; the selector offers just DC and AC and
    // needs no check. A refusal holds back the mode as well, since one call saves both.
    const QString refusal = guard->problem({periodsField});
    if (refusal.isEmpty())
        master->saveCfg();
    else
        emit saveRefused(refusal);
}
