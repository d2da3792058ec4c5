#pragma once

#include "ui/channelhistory.h"

#include <QVector>
#include <qwt_plot_curve.h>

// A curve of one channel's history that leaves a gap at every break instead
// of drawing a line across it.
class TrendCurve : public QwtPlotCurve
{
public:
    // Titled with the channel's label ("I3 [A]").
    explicit TrendCurve(int channel);

    int channel() const { return channelIndex; }

    // The points from fromMs on (and the one before, so the line enters the
    // window from its edge).
    void setHistory(const ChannelHistory &history, qint64 fromMs);

protected:
    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override;

private:
    int channelIndex;
    // Index of the first sample after each break.
    QVector<int> segmentStarts;
};
