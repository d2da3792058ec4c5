#pragma once

#include <QString>
#include <qwt_plot_picker.h>

class QwtPlot;

// The time and value of the plotted point nearest the mouse, among the
// curves shown, whatever axis each is drawn against: the distance is taken
// on the screen, so a power on the right axis is found where it is drawn.
class TrendReadout : public QwtPlotPicker
{
public:
    explicit TrendReadout(QwtPlot *plot);

    // The readout at `pos` on the canvas; empty when no point is shown.
    QString textAt(const QPoint &pos) const;

protected:
    QwtText trackerText(const QPoint &pos) const override;
};
