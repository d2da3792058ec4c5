#pragma once

#include "ui/channelhistory.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QwtPlot;
class QwtPlotZoomer;
class TrendCurve;
class TrendLegend;
class TrendReadout;

// The Trend view: the polled values against time. A legend picks the
// channels, the plot follows the present over the chosen time window unless
// paused; zooming (drag), panning (middle button) or the wheel pause it.
// Each unit has its own axis: currents on the left and powers on the right
// of the upper pane, voltages and frequency likewise in the lower pane,
// which is shown only while one of them is. The plot is redrawn once a
// second while the view is shown, never per reply.
class TrendView : public QWidget
{
    Q_OBJECT
public:
    enum Pane { PowerPane, LinePane, PaneCount };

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

    QwtPlot *pane(int index) const { return panes.at(index); }
    // The pane and axis a channel is drawn against.
    static int paneOf(int channel);
    static int axisOf(int channel);
    TrendLegend *legend() const { return legendBox; }
    // The readout the mouse at `pos` on a pane's canvas shows.
    QString readoutAt(int pane, const QPoint &pos) const;
    // No shown channel has a value in the window yet.
    bool isWaiting() const;
    // The shown channels over the shown time: PNG, SVG or else CSV.
    bool exportTo(const QString &path, QString *error) const;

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
    QwtPlot *createPane(const QString &left, const QString &right);
    void createCurves();
    void applyShown(int channel, bool shown);
    void arrangePanes();
    void followX(int source);
    void showDate();
    void setAutoscale(bool on);
    void setWindowChoice(int index);
    void chooseExport();
    qint64 windowMs() const;

    QVector<ChannelHistory> histories;
    QVector<TrendCurve *> curves;
    QVector<QwtPlot *> panes;
    QVector<QwtPlotZoomer *> zoomers;
    QVector<TrendReadout *> readouts;
    TrendLegend *legendBox = nullptr;
    QLabel *waitingLabel = nullptr;
    QPushButton *pauseButton = nullptr;
    QCheckBox *autoscaleBox = nullptr;
    QComboBox *windowBox = nullptr;
    QTimer refreshTimer;
    bool followingX = false;
};
