#include "ui/measurementtab.h"

#include "device/modbusmaster.h"
#include "ui/readingwatch.h"
#include "ui/valuecell.h"
#include "ui/valuelabel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace {

ValueLabel *measurementLabel(const QString &tip)
{
    auto *label = new ValueLabel(tip);
    label->setMinimumWidth(70);
    label->setMinimumHeight(20);
    return label;
}

// Number of leading entries of a list that have a label to go to.
int shownCount(const QStringList &list, int labels)
{
    return std::min(static_cast<int>(list.size()), labels);
}

} // namespace

MeasurementTab::MeasurementTab(ModbusMaster *master, QWidget *parent)
    : QWidget(parent), master(master)
{
    voltageValue = measurementLabel(tr("Voltage value"));
    voltageValue->setObjectName("voltageValue");
    frequencyValue = measurementLabel(tr("Frequency value"));
    frequencyValue->setObjectName("frequencyValue");

    auto *grid = new QGridLayout(this);
    grid->addWidget(buildSensorGroup(tr("Current AVG"), tr("[A]"), tr("Current %1:"),
                                     tr("Sensor %1: Current value"), "currentValue", currentNames,
                                     currentValues),
                    0, 0, 2, 1);
    grid->addWidget(buildSensorGroup(tr("Power AVG"), tr("[kW]"), tr("Power %1:"),
                                     tr("Sensor %1: Power value"), "powerValue", powerNames,
                                     powerValues),
                    0, 1, 2, 1);
    grid->addWidget(
        buildSingleValueGroup(tr("Voltage AVG"), tr("[V]"), tr("Voltage:"), voltageValue), 0, 2);
    grid->addWidget(
        buildSingleValueGroup(tr("Frequency"), tr("[Hz]"), tr("Frequency:"), frequencyValue), 1, 2);
    grid->addWidget(buildLogo(), 2, 0, 1, 3, Qt::AlignHCenter);

    wireSignals();
}

// A column of twelve name and value labels under a centred unit; the stretch
// in column 2 and row 13 keeps them in the top left corner.
QGroupBox *MeasurementTab::buildSensorGroup(const QString &title, const QString &unit,
                                            const QString &name, const QString &tip,
                                            const QString &objectPrefix, SensorLabels &names,
                                            ValueLabels &values)
{
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(unit), 0, 1, Qt::AlignCenter);
    for (int i = 0; i < SensorCount; ++i) {
        const int n = i + 1;
        names[i] = new QLabel(name.arg(n));
        values[i] = measurementLabel(tip.arg(n));
        values[i]->setObjectName(objectPrefix + QString::number(n));
        grid->addWidget(names[i], n, 0);
        grid->addWidget(new ValueCell(values[i]), n, 1);
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(13, 1);
    auto *group = new QGroupBox(title);
    group->setLayout(grid);
    return group;
}

QGroupBox *MeasurementTab::buildSingleValueGroup(const QString &title, const QString &unit,
                                                 const QString &name, ValueLabel *value)
{
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(unit), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(name), 1, 0);
    grid->addWidget(new ValueCell(value), 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    auto *group = new QGroupBox(title);
    group->setLayout(grid);
    return group;
}

QLabel *MeasurementTab::buildLogo()
{
    const QPixmap pixmap = QPixmap::fromImage(QImage(":/images/logo.png"));
    auto *logo = new QLabel(this);
    logo->setPixmap(pixmap);
    logo->resize(pixmap.size());
    logo->setMargin(20);
    return logo;
}

void MeasurementTab::wireSignals()
{
    // A new connection: what the pages show belongs to another board, or
    // to this one before it was last read.
    connect(master, &ModbusMaster::readingsCleared, this, [this] { ValueLabel::clearAllIn(this); });
    new ReadingWatch(this, master);
    connect(master, &ModbusMaster::I_Values, this, &MeasurementTab::updateIValues);
    connect(master, &ModbusMaster::P_Values, this, &MeasurementTab::updatePValues);
    connect(master, &ModbusMaster::V_Values, this, &MeasurementTab::updateVValues);
    connect(master, &ModbusMaster::Freq_Values, this, &MeasurementTab::updateFreqValues);
}

void MeasurementTab::updateIValues(const QStringList &list)
{
    for (int i = 0; i < shownCount(list, SensorCount); ++i)
        currentValues[i]->showValue(TextRun::inBold(list[i]));
}

void MeasurementTab::updatePValues(const QStringList &list)
{
    for (int i = 0; i < shownCount(list, SensorCount); ++i)
        powerValues[i]->showValue(list[i]);
}

// Only the third voltage is shown here; the first two belong to inputs that
// this page does not present.
void MeasurementTab::updateVValues(const QStringList &list)
{
    if (list.size() > 2)
        voltageValue->showValue(list[2]);
}

void MeasurementTab::updateFreqValues(const QStringList &list)
{
    if (!list.isEmpty())
        frequencyValue->showValue(list[0]);
}
