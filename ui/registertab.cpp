#include "ui/registertab.h"

#include "device/modbusmaster.h"

#include <QDebug>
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
QString bold(const QString &text)
{
    return "<b>" + text + "</b>";
}

// A row of a value shown as YYMMDD-XXX: title, received value and the two
// fields for the new one.
void addDatedRow(QGridLayout *grid, int row, const QString &title, QLabel *display,
                 QLineEdit *dateField, QLineEdit *sequenceField)
{
    grid->addWidget(new QLabel(title), row, 0, Qt::AlignRight);
    grid->addWidget(display, row, 1);
    grid->addWidget(dateField, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("-")), row, 3);
    grid->addWidget(sequenceField, row, 4);
}
} // namespace

RegisterTab::RegisterTab(ModbusMaster *master, MainWindow *window, QWidget *parent)
    : QWidget(parent), master(master)
{
    Q_UNUSED(window);
    sixDigitValidator = new QRegularExpressionValidator(QRegularExpression("^\\d{6}$"), this);
    threeDigitValidator = new QRegularExpressionValidator(QRegularExpression("^\\d{3}$"), this);
    nineDigitValidator = new QRegularExpressionValidator(QRegularExpression("^\\d{9}$"), this);

    auto *layout = new QGridLayout;
    layout->addWidget(createGroup(), 1, 1);
    setLayout(layout);

    connect(master, &ModbusMaster::Reg_Values, this, &RegisterTab::updateRegValues);
}

QGroupBox *RegisterTab::createGroup()
{
    serialNumberLabel = createDisplayLabel(tr("Serial number (YYMMDD-XXX)"));
    firmwareVersionLabel = createDisplayLabel(tr("Firmware Version (YYMMDD-XXX)"));
    configurationCodeLabel = createDisplayLabel(tr("Configuration Code"));
    createFields();
    createSaveButton();

    auto *saveBox = new QHBoxLayout;
    saveBox->setContentsMargins(0, 15, 0, 0);
    saveBox->addWidget(saveButton);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("(YYMMDD)")), 0, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(tr("(XXX)")), 0, 4, Qt::AlignCenter);
    addDatedRow(grid, 1, tr("Serial Number:"), serialNumberLabel, serialDateEdit,
                serialSequenceEdit);
    addDatedRow(grid, 2, tr("Firmware Version:"), firmwareVersionLabel, firmwareDateEdit,
                firmwareSequenceEdit);
    grid->addWidget(new QLabel(tr("Configuration Code:")), 3, 0, Qt::AlignRight);
    grid->addWidget(configurationCodeLabel, 3, 1);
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
    connect(saveButton, &QPushButton::clicked, master, &ModbusMaster::saveRegData);
}

QLabel *RegisterTab::createDisplayLabel(const QString &tip)
{
    auto *label = new QLabel;
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(70);
    label->setMinimumHeight(20);
    label->setStatusTip(tip);
    label->setToolTip(tip);
    return label;
}

QLineEdit *RegisterTab::createField(const QString &text, const QString &tip,
                                    QRegularExpressionValidator *validator, int maxLength,
                                    int maxWidth)
{
    auto *field = new QLineEdit(text);
    field->setStatusTip(tip);
    field->setToolTip(tip);
    field->setValidator(validator);
    field->setMaxLength(maxLength);
    field->setMaximumWidth(maxWidth);
    field->setEnabled(false);
    return field;
}

QString RegisterTab::displayForm(const QString &value)
{
    return value.left(6) + "-" + value.right(3);
}

void RegisterTab::updateRegValues(QStringList list)
{
    showLabels(list);
    if (!filled && isNonZero(list)) {
        qDebug() << "INIT REG: " << list;
        fillFields(list);
        filled = true;
    }
}

void RegisterTab::showLabels(const QStringList &list)
{
    if (list.size() > 0)
        serialNumberLabel->setText(bold(displayForm(list.at(0))));
    if (list.size() > 1)
        firmwareVersionLabel->setText(bold(displayForm(list.at(1))));
    if (list.size() > 2)
        configurationCodeLabel->setText(bold(list.at(2)));
}

// A list of only "0" is what the master publishes before it has read the
// registration registers; it must not overwrite the fields.
bool RegisterTab::isNonZero(const QStringList &list)
{
    for (const QString &entry : list) {
        if (entry != "0")
            return true;
    }
    return false;
}

void RegisterTab::fillFields(const QStringList &list)
{
    serialDateEdit->setText(list.at(0).left(6));
    serialSequenceEdit->setText(list.at(0).right(3));
    if (list.size() < 2)
        return;
    firmwareDateEdit->setText(list.at(1).left(6));
    firmwareSequenceEdit->setText(list.at(1).right(3));
    if (list.size() < 3)
        return;
    configurationCodeEdit->setText(list.at(2));
}
