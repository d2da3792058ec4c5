/*
 * Builds the grid of check boxes that picks the trend's channels, and gives each channel its
 * colour and line style. The constructor lays out the groups through addGroup(), which files each
 * box in a vector under its channel number. A click, an All or None button and setChecked() all
 * end in a box's toggled signal, passed on as channelToggled, so listeners hear of a change the
 * same way whatever caused it.
 */
#include "ui/trendlegend.h"

#include "device/measurementchannels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

const QRgb channelColours[12] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
                                 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0x637939};

} // namespace

// The vector is sized first because addGroup() stores each box by channel number rather than
// appending it.
TrendLegend::TrendLegend(QWidget *parent) : QWidget(parent), boxes(MeasurementChannels::Count)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    // Three rows: the frequency shares the voltages' row.
    addGroup(0, 0, tr("I"), MeasurementChannels::Currents, 12);
    addGroup(1, 0, tr("P"), MeasurementChannels::Powers, 12);
    addGroup(2, 0, tr("V"), MeasurementChannels::Voltages, 3);
    // A group takes three columns (name, All, None) before its boxes, so three voltages fill
    // columns 0 to 5 and the frequency starts at 6.
    addGroup(2, 3 + 3, tr("f"), MeasurementChannels::Frequency, 1);
    grid->setColumnStretch(3 + 12, 1);
}

QColor TrendLegend::colour(int channel)
{
    // Tested before the voltages, whose open-ended range would otherwise index the table with the
    // frequency.
    if (channel == MeasurementChannels::Frequency)
        return Qt::black;
    if (channel >= MeasurementChannels::Voltages)
        return QColor(channelColours[channel - MeasurementChannels::Voltages]);
    // The remainder pairs a power with its current as long as both groups start at a multiple of
    // 12: 2 and 14 both give entry 2.
    return QColor(channelColours[channel % 12]);
}

Qt::PenStyle TrendLegend::penStyle(int channel)
{
    return channel >= MeasurementChannels::Powers && channel < MeasurementChannels::Voltages
               ? Qt::DashLine
               : Qt::SolidLine;
}

void TrendLegend::addGroup(int row, int column, const QString &name, int first, int count)
{
    // The cast holds because the constructor installs the grid before it adds a group.
    auto *grid = static_cast<QGridLayout *>(layout());
    auto *label = new QLabel(QStringLiteral("<b>%1</b>").arg(name));
    label->setAccessibleName(name);
    grid->addWidget(label, row, column);
    const auto groupButton = [](const QString &text, const QString &tip) {
        auto *b = new QPushButton(text);
        b->setAccessibleName(text);
        b->setToolTip(tip);
        b->setFlat(true);
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(text) + 16);
        return b;
    };
    QPushButton *all = groupButton(tr("All"), tr("Show every %1 channel").arg(name));
    QPushButton *none = groupButton(tr("None"), tr("Hide every %1 channel").arg(name));
    connect(all, &QPushButton::clicked, this, [=] { setGroup(first, count, true); });
    connect(none, &QPushButton::clicked, this, [=] { setGroup(first, count, false); });
    grid->addWidget(all, row, column + 1);
    grid->addWidget(none, row, column + 2);
    for (int i = 0; i < count; ++i) {
        const int channel = first + i;
        auto *box = new QCheckBox(MeasurementChannels::name(channel));
        box->setAccessibleName(box->text());
        box->setToolTip(MeasurementChannels::label(channel));
        // The name in the line's colour: narrower than a swatch beside it,
        // so the legend fits a 1024-pixel screen.
        QPalette colours = box->palette();
        colours.setColor(QPalette::WindowText, colour(channel));
        box->setPalette(colours);
        connect(box, &QCheckBox::toggled, this,
                [this, channel](bool on) { emit channelToggled(channel, on); });
        boxes[channel] = box;
        grid->addWidget(box, row, column + 3 + i);
    }
}

void TrendLegend::addTrailer(QLayout *trailer)
{
    // Column 10 is the first one free after the frequency's box in column 9; the span of -1 runs
    // to the grid's right edge.
    static_cast<QGridLayout *>(layout())->addLayout(trailer, 2, 3 + 3 + 3 + 1, 1, -1);
}

void TrendLegend::setGroup(int first, int count, bool shown)
{
    // Only boxes whose state changes emit a signal, so All on a half-shown group announces just
    // the missing channels.
    for (int i = first; i < first + count; ++i)
        boxes.at(i)->setChecked(shown);
}

void TrendLegend::setChecked(int channel, bool shown)
{
    boxes.at(channel)->setChecked(shown);
}

bool TrendLegend::isChecked(int channel) const
{
    return boxes.at(channel)->isChecked();
}
