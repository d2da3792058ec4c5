/*
 * Saves a trend to a file in the format its suffix selects: a picture of the panes for svg and
 * png, the measured values as CSV for everything else. Both picture formats go through render(),
 * which stacks the panes from top to bottom on a canvas measured by size(). The CSV is built from
 * the channel histories instead, limited to the content's time window. Failures return false with
 * a reason in *error, which is left untouched on success.
 */
#include "ui/trendexport.h"

#include "device/measurementchannels.h"
#include "device/measurementcsv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSvgGenerator>
#include <qwt_plot.h>
#include <qwt_plot_renderer.h>

namespace {

// Converting to a fixed offset makes the ISO text carry it, such as +02:00; a plain local time
// would be printed without one.
QString timeText(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// A pane hidden from the screen still has a size to be drawn at.
QSize paneSize(const QwtPlot *pane)
{
    return pane->isVisible() ? pane->size() : QSize(1000, 400);
}

} // namespace

bool TrendExport::write(const QString &path, const Content &content, QString *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg"))
        return writeSvg(path, content, error);
    if (suffix == QLatin1String("png"))
        return writeImage(path, content, error);
    QFile file(path);
    const QByteArray bytes = csv(content).toUtf8();
    // The flush pushes buffered bytes out, so a write error that shows only then still counts as a
    // failure.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) &&
        file.write(bytes) == bytes.size() && file.flush())
        return true;
    *error = file.errorString();
    return false;
}

QString TrendExport::csv(const Content &content)
{
    QStringList header{QStringLiteral("Time")};
    // Columns follow the order of content.channels, here and in the rows.
    for (int channel : content.channels)
        header.append(MeasurementChannels::label(channel));
    // Channels thinned apart keep points at different times: one row per
    // time, a cell left empty where a channel has none.
    QMap<qint64, QStringList> rows;
    const int columns = content.channels.size();
    for (int c = 0; c < columns; ++c) {
        const ChannelHistory &history = content.histories->at(content.channels.at(c));
        for (int i = 0; i < history.size(); ++i) {
            const ChannelHistory::Point p = history.at(i);
            // Both ends of the window are included; a break adds no row of its own.
            if (p.isBreak() || p.ms < content.fromMs || p.ms > content.toMs)
                continue;
            // The map keeps rows sorted by time, and channels with a point at the same millisecond
            // share one. With two channels, a time known only to the second gives "time,,value".
            QStringList &row = rows[p.ms];
            if (row.isEmpty())
                row = QVector<QString>(columns).toList();
            row[c] = MeasurementCsv::number(p.value);
        }
    }
    QStringList lines{header.join(QLatin1Char(','))};
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        lines.append(timeText(it.key()) + QLatin1Char(',') + it.value().join(QLatin1Char(',')));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QSize TrendExport::size(const Content &content)
{
    QSize total(0, 0);
    // Widths take the maximum and heights add up: panes of 800 x 300 and 1000 x 400 need 1000 x
    // 700.
    for (const QwtPlot *pane : content.panes) {
        const QSize s = paneSize(pane);
        total.setWidth(std::max(total.width(), s.width()));
        total.rheight() += s.height();
    }
    return total;
}

void TrendExport::render(QPaintDevice *device, const Content &content)
{
    QPainter painter(device);
    // A new QImage holds uninitialised pixels, and a pane narrower than the widest leaves a strip
    // beside it uncovered.
    painter.fillRect(QRect(QPoint(0, 0), size(content)), Qt::white);
    QwtPlotRenderer renderer;
    int top = 0;
    for (QwtPlot *pane : content.panes) {
        const QSize s = paneSize(pane);
        renderer.render(pane, &painter, QRectF(0, top, s.width(), s.height()));
        top += s.height();
    }
}

bool TrendExport::writeImage(const QString &path, const Content &content, QString *error)
{
    QImage image(size(content), QImage::Format_RGB32);
    render(&image, content);
    if (image.save(path, "PNG"))
        return true;
    *error = QCoreApplication::translate("TrendExport", "the picture could not be written");
    return false;
}

bool TrendExport::writeSvg(const QString &path, const Content &content, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size(content));
    // A view box equal to the size keeps one drawing unit to one pixel of the panes.
    generator.setViewBox(QRect(QPoint(0, 0), size(content)));
    generator.setTitle(QCoreApplication::translate("TrendExport", "QX57RV trend"));
    render(&generator, content);
    // The painter inside render() has ended by now, which completes the SVG, so the flush covers
    // the whole document.
    if (file.flush())
        return true;
    *error = file.errorString();
    return false;
}
