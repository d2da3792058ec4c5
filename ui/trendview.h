#pragma once

#include "ui/channelhistory.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QwtPlot;
class QwtPlotPanner;
class QwtPlotZoomer;
class TrendCurve;

// The Trend view: the polled values against time. A legend picks the
// channels, the plot follows the present over the chosen time window unless
// paused; zooming (drag), panning (middle button) or the wheel pause it.
// The plot is redrawn once a second while the view is shown, never per
// reply.
class TrendView : public QWidget
{
    Q_OBJECT
public:
    explicit TrendView(QWidget *parent = nullptr);

    // False in a build without the plot (no Qwt for its Qt): the view then
    // keeps no history and the window offers no trend.
    static bool plotted();

    const ChannelHistory &history(int channel) const { return histories.at(channel); }
    // Memory the histories take at most, in bytes.
    qint64 historyBudget() const;
    void setChannelShown(int channel, bool shown);
    // One pass of values taken at `ms` (since the epoch); addValues() takes
    // them at the present.
    void addValuesAt(qint64 ms, const QVector<double> &values);

public slots:
    void addValues(const QVector<double> &values);
    // Offline, disconnected or another tab: a gap in every curve.
    void breakLines();
    void setPaused(bool paused);
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createPlot();
    void createCurves();
    void setAutoscale(bool on);
    void setWindowChoice(int index);
    void legendChecked(const QVariant &itemInfo, bool on, int index);
    qint64 windowMs() const;

    QVector<ChannelHistory> histories;
    QVector<TrendCurve *> curves;
    QwtPlot *plot = nullptr;
    QwtPlotZoomer *zoomer = nullptr;
    QwtPlotPanner *panner = nullptr;
    QPushButton *pauseButton = nullptr;
    QCheckBox *autoscaleBox = nullptr;
    QComboBox *windowBox = nullptr;
    QTimer refreshTimer;
};
