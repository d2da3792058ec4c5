/*
 * Shows the serial number, firmware version and configuration code that the board reports, and
 * takes new ones to write. Each list from the master refreshes the labels, but only the first one
 * after `filled` was cleared also loads the edit fields. Texts of the fields go to the master's
 * setters as they change, so saving passes no values: it checks the fields, asks the user and
 * tells the master to write. Fields and buttons start disabled and follow setConnected().
 */
#include "ui/registertab.h"

#include "device/modbusmaster.h"
#include "ui/fieldguard.h"
#include "ui/readingwatch.h"
#include "ui/uilog.h"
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
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
TextRun bold(const QString &text)
{
    return TextRun::inBold(text);
}

// A row of a value shown as YYMMDD-XXX: title, received value and the two
// fields for the new one.
void addDatedRow(QGridLayout *grid, int row, const QString &title, QLabel *display,
                 QLineEdit *dateField, QLineEdit *sequenceField)
{
    grid->addWidget(new QLabel(title), row, 0, Qt::AlignRight);
    // Columns 2 and 4 must stay under the (YYMMDD) and (XXX) headings that createGroup() puts on
    // row 0, with the dash between them in column 3.
    grid->addWidget(new ValueCell(display), row, 1);
    grid->addWidget(dateField, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("-")), row, 3);
    grid->addWidget(sequenceField, row, 4);
}
} // namespace

RegisterTab::RegisterTab(ModbusMaster *master, QWidget *parent) : QWidget(parent), master(master)
{
    // Created before createGroup(), which hands them to the fields. They demand the full number of
    // digits, yet a line edit lets an incomplete text stand while it is typed, so "1234" can be in
    // a field and saveRegData() has to check again.
    sixDigitValidator = new QRegularExpressionValidator(QRegularExpression("^\\d{6}$"), this);
    threeDigitValidator = new QRegularExpressionValidator(QRegularExpression("^\\d{3}$"), this);
    nineDigitValidator = new QRegularExpressionValidator(QRegularExpression("^\\d{9}$"), this);

    auto *layout = new QGridLayout;
    layout->addWidget(createGroup(), 1, 1);
    setLayout(layout);

    // Comes after createGroup(), because the fields it watches are made there.
    guard = new FieldGuard(this);
    const QString sixDigits = tr("six digits");
    const QString threeDigits = tr("three digits");
    guard->watch(serialDateEdit, tr("Serial Number: (YYMMDD)"), sixDigits);
    guard->watch(serialSequenceEdit, tr("Serial Number: (XXX)"), threeDigits);
    guard->watch(firmwareDateEdit, tr("Firmware Version: (YYMMDD)"), sixDigits);
    guard->watch(firmwareSequenceEdit, tr("Firmware Version: (XXX)"), threeDigits);
    guard->watch(configurationCodeEdit, tr("Configuration Code:"), tr("nine digits"));

    connect(master, &ModbusMaster::Reg_Values, this, &RegisterTab::updateRegValues);
    // A new connection: what the pages show belongs to another board, or
    // to this one before it was last read.
    connect(master, &ModbusMaster::readingsCleared, this, [this] { ValueLabel::clearAllIn(this); });
    // The watch makes itself a child of the tab, so Qt deletes it with the page and no pointer is
    // kept.
    new ReadingWatch(this, master);
}

QGroupBox *RegisterTab::createGroup()
{
    // The widget members have no initial value: labels, fields and buttons must all be created
    // before the layouts below take them.
    serialNumberLabel = createDisplayLabel(tr("Serial number (YYMMDD-XXX)"));
    firmwareVersionLabel = createDisplayLabel(tr("Firmware Version (YYMMDD-XXX)"));
    configurationCodeLabel = createDisplayLabel(tr("Configuration Code"));
    createFields();
    createSaveButton();

    auto *saveBox = new QHBoxLayout;
    saveBox->setContentsMargins(0, 15, 0, 0);
    saveBox->addWidget(nextSerialButton);
    saveBox->addWidget(saveButton);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("(YYMMDD)")), 0, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(tr("(XXX)")), 0, 4, Qt::AlignCenter);
    addDatedRow(grid, 1, tr("Serial Number:"), serialNumberLabel, serialDateEdit,
                serialSequenceEdit);
    addDatedRow(grid, 2, tr("Firmware Version:"), firmwareVersionLabel, firmwareDateEdit,
                firmwareSequenceEdit);
    grid->addWidget(new QLabel(tr("Configuration Code:")), 3, 0, Qt::AlignRight);
    grid->addWidget(new ValueCell(configurationCodeLabel), 3, 1);
    // One undivided number, so its field spans columns 2 to 4, the width of date, dash and
    // sequence in the rows above.
    grid->addWidget(configurationCodeEdit, 3, 2, 1, 3);
    grid->addLayout(saveBox, 4, 0, 1, 4, Qt::AlignCenter);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(5, 1);

    auto *group = new QGroupBox(tr("Registration Data"));
    group->setLayout(grid);
    return group;
}

// textChanged rather than editingFinished: the master keeps the last text of
// each field, also the partial ones and those set by updateRegValues.
void RegisterTab::createFields()
{
    serialDateEdit =
        createField("123456", tr("New serial number (YYMMDD)"), sixDigitValidator, 6, 50);
    connect(serialDateEdit, &QLineEdit::textChanged, master, &ModbusMaster::setSerialNumber_1);
    serialSequenceEdit =
        createField("789", tr("New serial number (XXX)"), threeDigitValidator, 3, 30);
    connect(serialSequenceEdit, &QLineEdit::textChanged, master, &ModbusMaster::setSerialNumber_2);
    firmwareDateEdit =
        createField("123456", tr("New firmware version (YYMMDD)"), sixDigitValidator, 6, 50);
    connect(firmwareDateEdit, &QLineEdit::textChanged, master, &ModbusMaster::setFirmwareVersion_1);
    firmwareSequenceEdit =
        createField("789", tr("New firmware version (XXX)"), threeDigitValidator, 3, 30);
    connect(firmwareSequenceEdit, &QLineEdit::textChanged, master,
            &ModbusMaster::setFirmwareVersion_2);
    configurationCodeEdit = createField("123456789", tr("New configuration code (XXXXXXXXX)"),
                                        nineDigitValidator, 9, 80);
    connect(configurationCodeEdit, &QLineEdit::textChanged, master,
            &ModbusMaster::setConfigurationCode);
}

void RegisterTab::createSaveButton()
{
    saveButton = new QPushButton(QIcon(":/images/go.png"), tr("Save register data"));
    saveButton->setStatusTip(tr("Saving registration data"));
    saveButton->setToolTip(tr("Saving registration data"));
    saveButton->setDefault(true);
    saveButton->setEnabled(false);
    connect(saveButton, &QPushButton::clicked, this, &RegisterTab::saveRegData);
    nextSerialButton = new QPushButton(tr("Next serial number"));
    nextSerialButton->setAccessibleName(nextSerialButton->text());
    nextSerialButton->setToolTip(
        tr("Reserve the next serial number of today in the production records"));
    nextSerialButton->setEnabled(false);
    // The tab reserves nothing itself. The click is passed on as a signal, and the number comes
    // back through offerSerial().
    connect(nextSerialButton, &QPushButton::clicked, this, &RegisterTab::nextSerialWanted);
}

void RegisterTab::offerSerial(quint32 serial)
{
    // Padded first, so that the cut after six digits falls in the right place: 50102003 becomes
    // 050102003, shown as 050102 and 003.
    const QString digits = nineDigits(QString::number(serial));
    // Setting the text emits textChanged, so the master receives the offered number just as it
    // would a typed one. The board is not written until the user saves.
    serialDateEdit->setText(digits.left(6));
    serialSequenceEdit->setText(digits.mid(6));
}

void RegisterTab::setConnected(bool connected)
{
    // Only inputs and buttons are switched; the value labels are left to the readings. `filled` is
    // not touched either: prepareForNextConnection() has to be called for the fields to load
    // again.
    for (QWidget *w : std::initializer_list<QWidget *>{
             serialDateEdit, serialSequenceEdit, firmwareDateEdit, firmwareSequenceEdit,
             configurationCodeEdit, saveButton, nextSerialButton})
        w->setEnabled(connected);
}

void RegisterTab::saveRegData()
{
    // An empty answer means that no field is at fault. Otherwise the reason goes out in
    // saveRefused() before the user is asked and before the master is involved.
    const QString refusal = guard->problem({serialDateEdit, serialSequenceEdit, firmwareDateEdit,
                                            firmwareSequenceEdit, configurationCodeEdit});
    if (!refusal.isEmpty()) {
        emit saveRefused(refusal);
        return;
    }
    // All five texts go into a single arg() call, which replaces the markers in one pass, so a
    // text put in is not searched for markers again.
    const QString text =
        tr("Write these registration numbers to the board?\n\n"
           "Serial number: %1-%2\nFirmware version: %3-%4\nConfiguration code: %5\n\n"
           "They replace the board's own (registers 909 to 914).")
            .arg(serialDateEdit->text(), serialSequenceEdit->text(), firmwareDateEdit->text(),
                 firmwareSequenceEdit->text(), configurationCodeEdit->text());
    WriteConfirmation box(window(), tr("Save register data"), text, tr("Write"));
    // Declining leaves the fields and the values held by the master as they were, so the user can
    // correct them and save again.
    if (box.ask())
        master->saveRegData();
}

ValueLabel *RegisterTab::createDisplayLabel(const QString &tip)
{
    auto *label = new ValueLabel(tip);
    // The minimum size keeps room for a value while the label is still empty.
    label->setMinimumWidth(70);
    label->setMinimumHeight(20);
    return label;
}

QLineEdit *RegisterTab::createField(const QString &text, const QString &tip,
                                    QRegularExpressionValidator *validator, int maxLength,
                                    int maxWidth)
{
    auto *field = new QLineEdit(text);
    field->setStatusTip(tip);
    field->setToolTip(tip);
    // Validators are shared between fields and belong to the tab; the line edit does not take
    // ownership. They restrict typing only: setText() from offerSerial() and fillFields() is not
    // held back by them.
    field->setValidator(validator);
    // Also cuts a text already in the field, so the example text must fit the limit.
    field->setMaxLength(maxLength);
    field->setMaximumWidth(maxWidth);
    field->setEnabled(false);
    return field;
}

// A YYMMDD-XXX number is nine digits; one with leading zeros comes from the
// board without them (1023 is 000001-023), and splitting it unpadded would
// move digits from one part to the other.
QString RegisterTab::nineDigits(const QString &value)
{
    // Pads but never cuts: a value of more than nine digits comes back unchanged, and an empty one
    // becomes nine zeros.
    return value.rightJustified(9, QLatin1Char('0'));
}

QString RegisterTab::displayForm(const QString &value)
{
    const QString digits = nineDigits(value);
    // Split from the right, so the sequence is the last three digits and a longer value loses
    // nothing: 231204015 gives 231204-015.
    return digits.left(digits.size() - 3) + "-" + digits.right(3);
}

void RegisterTab::updateRegValues(const QStringList &list)
{
    // Labels follow every list. The fields must not, or the next reading would overwrite what the
    // user is typing.
    showLabels(list);
    // The master publishes only what this board answered, zeros included:
    // the first list of a connection is the board's own.
    if (!filled) {
        qCDebug(lcUi).noquote() << "INIT REG: " << loggedList(list);
        fillFields(list);
        filled = true;
    }
}

void RegisterTab::showLabels(const QStringList &list)
{
    // Each value is tested on its own: a shorter list updates the labels it has values for and
    // leaves the others as they are.
    if (!list.isEmpty())
        serialNumberLabel->showValue(bold(displayForm(list.at(0))));
    if (list.size() > 1)
        firmwareVersionLabel->showValue(bold(displayForm(list.at(1))));
    // Padded like the other two but shown without a dash, because the code is entered in a single
    // field.
    if (list.size() > 2)
        configurationCodeLabel->showValue(bold(nineDigits(list.at(2))));
}

void RegisterTab::fillFields(const QStringList &list)
{
    // Padding comes before the cut here too: 7001 becomes 000007001, which fills the fields with
    // 000007 and 001.
    const QString serial = nineDigits(list.at(0));
    // These setText() calls reach the master through textChanged. A save without edits therefore
    // writes the board's own numbers back instead of the example texts.
    serialDateEdit->setText(serial.left(serial.size() - 3));
    serialSequenceEdit->setText(serial.right(3));
    // A list may end after any value; the fields beyond its end keep their text.
    if (list.size() < 2)
        return;
    const QString firmware = nineDigits(list.at(1));
    firmwareDateEdit->setText(firmware.left(firmware.size() - 3));
    firmwareSequenceEdit->setText(firmware.right(3));
    if (list.size() < 3)
        return;
    configurationCodeEdit->setText(nineDigits(list.at(2)));
}
