/*
 * Flattens a channel's history into one list of samples plus the indices where a new stretch
 * begins, then draws each stretch separately so that no line crosses a break. setHistory()
 * rebuilds both lists together, because drawSeries() uses the indices to cut up the samples.
 */
#include "ui/trendcurve.h"

#include "device/measurementchannels.h"

#include <QPointF>
#include <algorithm>

TrendCurve::TrendCurve(int channel)
    : QwtPlotCurve(MeasurementChannels::label(channel)), channelIndex(channel)
{
    setPaintAttribute(QwtPlotCurve::FilterPoints, true);
    setRenderHint(QwtPlotItem::RenderAntialiased, false);
}

void TrendCurve::setHistory(const ChannelHistory &history, qint64 fromMs)
{
    int first = 0;
    const int n = history.size();
    // Times 10, 20 and 30 with fromMs 25 keep 20 and 30.
    while (first + 1 < n && history.at(first + 1).ms < fromMs)
        ++first;
    QVector<QPointF> samples;
    samples.reserve(n - first);
    segmentStarts.clear();
    for (int i = first; i < n; ++i) {
        const ChannelHistory::Point p = history.at(i);
        if (p.isBreak()) {
            // Several breaks in a row give one start.
            if (segmentStarts.isEmpty() || segmentStarts.last() != samples.size())
                segmentStarts.append(samples.size());
            continue;
        }
        samples.append(QPointF(double(p.ms), p.value));
    }
    setSamples(samples);
}

void TrendCurve::drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const
{
    if (to < 0)
        to = int(dataSize()) - 1;
    int start = from;
    // With samples 0 to 9 and a start at 4, the loop draws 0 to 3 and leaves 4 to 9 to the call
    // after it.
    for (int next : segmentStarts) {
        if (next <= start)
            continue;
        if (next > to)
            break;
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, start, next - 1);
        start = next;
    }
    if (start <= to)
        QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, start, to);
}
