#include "ui/measurementtab.h"

#include "device/measurementchannels.h"
#include "device/modbusmaster.h"
#include "ui/channelcaption.h"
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
    // The third voltage keeps the name and object name it always had.
    for (int i = 0; i < VoltageCount - 1; ++i) {
        const QString n = QString::number(i + 1);
        voltageValues[i] = measurementLabel(tr("Voltage %1 value").arg(n));
        voltageValues[i]->setObjectName("voltageValue" + n);
    }
    voltageValues[VoltageCount - 1] = measurementLabel(tr("Voltage value"));
    voltageValues[VoltageCount - 1]->setObjectName("voltageValue");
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
    grid->addWidget(buildVoltageGroup(), 0, 2);
    grid->addWidget(
        buildSingleValueGroup(tr("Frequency"), tr("[Hz]"), tr("Frequency:"), frequencyValue), 1, 2);
    grid->addWidget(buildLogo(), 2, 0, 1, 3);
    // What the values leave goes to the logo, up to its own size.
    grid->setRowStretch(2, 1);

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

// The third voltage keeps its row and caption ("Voltage:") where the page
// always showed it; V1 and V2 follow below it. Each caption carries the
// channel's name beside it, as the trend, the recording and the Calibration
// tab name it: "Voltage:" alone does not say which of the three it is.
QGroupBox *MeasurementTab::buildVoltageGroup()
{
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("[V]")), 0, 1, Qt::AlignCenter);
    const int order[VoltageCount] = {VoltageCount - 1, 0, 1};
    for (int row = 0; row < VoltageCount; ++row) {
        const int i = order[row];
        auto *caption =
            new QLabel(i == VoltageCount - 1 ? tr("Voltage:") : tr("Voltage %1:").arg(i + 1));
        caption->setAccessibleName(caption->text());
        if (i == VoltageCount - 1)
            caption->setToolTip(tr("Voltage 3"));
        grid->addLayout(captionWithChannel(caption, MeasurementChannels::Voltages + i), row + 1, 0);
        grid->addWidget(new ValueCell(voltageValues[i]), row + 1, 1);
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(VoltageCount + 1, 1);
    auto *group = new QGroupBox(tr("Voltage AVG"));
    group->setLayout(grid);
    return group;
}

// The logo takes only the height the values leave: on a low screen it
// shrinks, and below a readable size it goes.
QLabel *MeasurementTab::buildLogo()
{
    logoPixmap = QPixmap::fromImage(QImage(":/images/logo.png"));
    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(logoPixmap);
    logo->setAlignment(Qt::AlignCenter);
    logo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    logo->setMinimumSize(0, 0);
    return logo;
}

// The layout has placed the logo's label before this runs.
void MeasurementTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize room = logo->contentsRect().size() - QSize(2 * LogoMargin, 2 * LogoMargin);
    const QSize size =
        logoPixmap.size().scaled(room.boundedTo(logoPixmap.size()), Qt::KeepAspectRatio);
    logo->setPixmap(size.height() < MinimumLogoHeight
                        ? QPixmap()
                        : logoPixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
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

void MeasurementTab::updateVValues(const QStringList &list)
{
    for (int i = 0; i < shownCount(list, VoltageCount); ++i)
        voltageValues[i]->showValue(list[i]);
}

void MeasurementTab::updateFreqValues(const QStringList &list)
{
    if (!list.isEmpty())
        frequencyValue->showValue(list[0]);
}
