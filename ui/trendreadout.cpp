/*
 * Turns a mouse position into a line of text about the closest plotted point. Qwt asks
 * trackerText() for the label while the mouse is over the canvas; it wraps what textAt() finds by
 * searching the plot's visible curves.
 */
#include "ui/trendreadout.h"

#include "device/measurementchannels.h"
#include "ui/trendcurve.h"

#include <QDateTime>
#include <limits>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_text.h>

TrendReadout::TrendReadout(QwtPlot *plot)
    : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand, QwtPicker::AlwaysOn,
                    plot->canvas())
{
}

QString TrendReadout::textAt(const QPoint &pos) const
{
    const TrendCurve *nearest = nullptr;
    int index = -1;
    // Starting at the maximum lets the first point found win; there is no distance limit, so even
    // a far point is named.
    double best = std::numeric_limits<double>::max();
    const QwtPlotItemList items = plot()->itemList(QwtPlotItem::Rtti_PlotCurve);
    for (const QwtPlotItem *item : items) {
        const auto *curve = dynamic_cast<const TrendCurve *>(item);
        if (curve == nullptr || !curve->isVisible() || curve->dataSize() == 0)
            continue;
        double distance = 0;
        const int i = curve->closestPoint(pos, &distance);
        // On equal distances the curve met first stays.
        if (i >= 0 && distance < best) {
            best = distance;
            nearest = curve;
            index = i;
        }
    }
    if (nearest == nullptr)
        return QString();
    const QPointF p = nearest->sample(index);
    const int channel = nearest->channel();
    return QStringLiteral("%1  %2 = %3 %4")
        .arg(QDateTime::fromMSecsSinceEpoch(qint64(p.x())).toString(QStringLiteral("HH:mm:ss")),
             MeasurementChannels::name(channel), QString::number(p.y(), 'g', 6),
             MeasurementChannels::unit(channel));
}

QwtText TrendReadout::trackerText(const QPoint &pos) const
{
    QwtText text(textAt(pos));
    // Slightly transparent white keeps the text legible over the curves.
    text.setBackgroundBrush(QColor(255, 255, 255, 220));
    return text;
}
