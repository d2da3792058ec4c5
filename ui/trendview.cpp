/*
 * Keeps a history for each channel and draws the chosen ones in two panes that share a time range.
 * New values only go into the histories; refresh(), run by a timer between show and hide, copies
 * the window's points into the visible curves, moves the time axes and replots. The pause button's
 * checked state is the one record of pausing: mouse gestures check it, and refresh() then returns
 * at once. Channel visibility likewise goes through the legend's boxes, whose signal leads to
 * applyShown().
 */
#include "ui/trendview.h"

#include "device/measurementchannels.h"
#include "ui/trendcurve.h"
#include "ui/trendexport.h"
#include "ui/trendlegend.h"
#include "ui/trendreadout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qwt_date.h>
#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_widget.h>

namespace {

struct WindowChoice
{
    const char *text;
    qint64 ms;
};

// The combo box is filled in this order and windowMs() indexes the table with its current row, so
// the two must stay in step.
const WindowChoice windowChoices[] = {
    {QT_TRANSLATE_NOOP("TrendView", "1 min"), 60LL * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "10 min"), 10LL * 60 * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "1 h"), 60LL * 60 * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "6 h"), 6LL * 60 * 60 * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "24 h"), 24LL * 60 * 60 * 1000},
};

// Left first: arrangePanes() uses the position here as the offset of its flags.
const int yAxes[] = {QwtPlot::yLeft, QwtPlot::yRight};

// Times only under the ticks: the date is said once, in the axis title.
QwtDateScaleDraw *timeOnlyDraw()
{
    // Local time must match the scale engine set in createPane(), or ticks and labels would
    // disagree.
    auto *draw = new QwtDateScaleDraw(Qt::LocalTime);
    draw->setDateFormat(QwtDate::Millisecond, QStringLiteral("hh:mm:ss.zzz"));
    draw->setDateFormat(QwtDate::Second, QStringLiteral("hh:mm:ss"));
    for (QwtDate::IntervalType t : {QwtDate::Minute, QwtDate::Hour, QwtDate::Day, QwtDate::Week})
        draw->setDateFormat(t, QStringLiteral("hh:mm"));
    return draw;
}

} // namespace

TrendView::TrendView(QWidget *parent) : QWidget(parent), histories(MeasurementChannels::Count)
{
    // The order matters: createControls() makes the layout that createPane() adds to, and the
    // curves need both the panes to attach to and the controls that refresh() reads.
    createControls();
    // Appended in the order of the Pane enum, whose values index this vector.
    panes.append(createPane(tr("Current [A]"), tr("Power [kW]")));
    panes.append(createPane(tr("Voltage [V]"), tr("Frequency [Hz]")));
    createCurves();
    // Only the interval is set here; showEvent() starts the timer.
    refreshTimer.setInterval(1000);
    connect(&refreshTimer, &QTimer::timeout, this, &TrendView::refresh);
}

bool TrendView::plotted()
{
    return true;
}

void TrendView::createControls()
{
    pauseButton = new QPushButton(tr("Pause"));
    pauseButton->setAccessibleName(tr("Pause"));
    pauseButton->setCheckable(true);
    pauseButton->setToolTip(tr("Stop following the present (zoom and pan pause it too)"));
    connect(pauseButton, &QPushButton::toggled, this, &TrendView::setPaused);

    autoscaleBox = new QCheckBox(tr("Autoscale"));
    autoscaleBox->setAccessibleName(tr("Autoscale"));
    autoscaleBox->setChecked(true);
    connect(autoscaleBox, &QCheckBox::toggled, this, &TrendView::setAutoscale);

    auto *windowLabel = new QLabel(tr("Time window:"));
    windowBox = new QComboBox;
    windowBox->setAccessibleName(tr("Time window:"));
    windowLabel->setBuddy(windowBox);
    for (const WindowChoice &c : windowChoices)
        windowBox->addItem(tr(c.text));
    // Row 1 is 10 minutes. It is set before the signal is connected, because setWindowChoice()
    // refreshes and the panes and the waiting label do not exist yet.
    windowBox->setCurrentIndex(1);
    connect(windowBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TrendView::setWindowChoice);

    auto *exportButton = new QPushButton(tr("Export..."));
    exportButton->setAccessibleName(exportButton->text());
    exportButton->setToolTip(tr("Save what is shown as a PNG or SVG picture or as CSV"));
    connect(exportButton, &QPushButton::clicked, this, &TrendView::chooseExport);

    // In the legend's last row: the plot keeps the height of a row.
    auto *controls = new QHBoxLayout;
    controls->addSpacing(12);
    controls->addWidget(pauseButton);
    controls->addWidget(autoscaleBox);
    controls->addWidget(windowLabel);
    controls->addWidget(windowBox);
    controls->addWidget(exportButton);
    controls->addStretch(1);

    legendBox = new TrendLegend;
    legendBox->addTrailer(controls);
    connect(legendBox, &TrendLegend::channelToggled, this, &TrendView::applyShown);

    // On a low screen the legend scrolls rather than taking the plot's
    // height: with both docks open the window must still fit 768 px.
    auto *legendArea = new QScrollArea;
    legendArea->setWidget(legendBox);
    legendArea->setWidgetResizable(true);
    legendArea->setFrameShape(QFrame::NoFrame);
    legendArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legendArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Both limits come from the size hint after the trailer has been added, so they count the
    // controls too. The legend may shrink to a sixth of its full height but never grows past it.
    legendArea->setMinimumHeight(legendBox->sizeHint().height() / 6);
    legendArea->setMaximumHeight(legendBox->sizeHint().height());

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->addWidget(legendArea);
}

QwtPlot *TrendView::createPane(const QString &left, const QString &right)
{
    // The caller appends the pane after this returns, so the present size is the index it will
    // have; followX() is later called with it.
    const int index = panes.size();
    auto *plot = new QwtPlot;
    plot->setAccessibleName(index == PowerPane ? tr("Trend") : tr("Trend of voltages"));
    plot->setCanvasBackground(Qt::white);
    plot->setAxisScaleDraw(QwtPlot::xBottom, timeOnlyDraw());
    plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::LocalTime));
    plot->setAxisTitle(QwtPlot::yLeft, left);
    plot->setAxisTitle(QwtPlot::yRight, right);
    auto *grid = new QwtPlotGrid;
    grid->setMajorPen(QColor(0xdd, 0xdd, 0xdd), 0, Qt::DotLine);
    grid->attach(plot);

    auto *zoomer = new QwtPlotZoomer(plot->canvas());
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    // A drag changes the scales by itself; without the pause the next refresh would move the time
    // axis back to the present.
    connect(zoomer, &QwtPlotZoomer::zoomed, this, [this] { setPaused(true); });
    zoomers.append(zoomer);
    auto *panner = new QwtPlotPanner(plot->canvas());
    panner->setMouseButton(Qt::MiddleButton);
    connect(panner, &QwtPlotPanner::panned, this, [this] { setPaused(true); });
    new QwtPlotMagnifier(plot->canvas());
    readouts.append(new TrendReadout(plot));
    // The magnifier has no signal to connect to, so eventFilter() watches the canvas for the
    // wheel.
    plot->canvas()->installEventFilter(this);
    connect(plot->axisWidget(QwtPlot::xBottom), &QwtScaleWidget::scaleDivChanged, this,
            [this, index] { followX(index); });

    // Only the upper pane carries the label, as arrangePanes() keeps that pane when no channel is
    // shown.
    if (index == PowerPane) {
        waitingLabel = new QLabel(tr("Waiting for values"), plot->canvas());
        waitingLabel->setAccessibleName(waitingLabel->text());
        waitingLabel->setStyleSheet(QStringLiteral("color: gray"));
        waitingLabel->move(12, 8);
        waitingLabel->adjustSize();
    }
    static_cast<QVBoxLayout *>(layout())->addWidget(plot, 1);
    return plot;
}

void TrendView::createCurves()
{
    // Curves are appended in channel order, so a channel number is also its index in this vector.
    for (int i = 0; i < MeasurementChannels::Count; ++i) {
        auto *curve = new TrendCurve(i);
        curve->setPen(TrendLegend::colour(i), 1.5, TrendLegend::penStyle(i));
        curve->setYAxis(axisOf(i));
        curve->setVisible(false);
        curve->attach(panes.at(paneOf(i)));
        curves.append(curve);
    }
    // Runs once all curves exist, since each call rearranges the panes from the whole set. The
    // first 12 channels start shown.
    for (int i = 0; i < curves.size(); ++i)
        setChannelShown(i, i < 12);
    arrangePanes();
}

int TrendView::paneOf(int channel)
{
    return channel >= MeasurementChannels::Voltages ? LinePane : PowerPane;
}

int TrendView::axisOf(int channel)
{
    const bool right =
        (channel >= MeasurementChannels::Powers && channel < MeasurementChannels::Voltages) ||
        channel == MeasurementChannels::Frequency;
    return right ? QwtPlot::yRight : QwtPlot::yLeft;
}

void TrendView::setChannelShown(int channel, bool shown)
{
    // Changing the box emits toggled, which reaches applyShown() through the legend. A box already
    // in the wanted state emits nothing, so the curve is then set directly.
    if (legendBox->isChecked(channel) != shown)
        legendBox->setChecked(channel, shown);
    else
        applyShown(channel, shown);
}

void TrendView::applyShown(int channel, bool shown)
{
    curves.at(channel)->setVisible(shown);
    arrangePanes();
    refresh();
}

// A pane and an axis are there only for the units shown: a voltage never
// squeezes the currents, and an axis without a curve takes no room.
void TrendView::arrangePanes()
{
    // Two flags per pane, left then right: a power sets flag 0 * 2 + 1 = 1, the frequency 1 * 2 +
    // 1 = 3. With only a voltage shown just flag 2 is set, so the upper pane hides and the lower
    // one has its left axis alone.
    QVector<bool> axisUsed(PaneCount * 2, false);
    for (const TrendCurve *curve : qAsConst(curves))
        if (curve->isVisible())
            axisUsed[paneOf(curve->channel()) * 2 + (curve->yAxis() == QwtPlot::yRight)] = true;
    for (int p = 0; p < PaneCount; ++p) {
        const bool used = axisUsed.at(p * 2) || axisUsed.at(p * 2 + 1);
        // An upper pane without curves still gets its left axis, so that it does not stand there
        // with no value axis at all.
        for (int a = 0; a < 2; ++a)
            panes.at(p)->enableAxis(yAxes[a],
                                    axisUsed.at(p * 2 + a) || (p == PowerPane && !used && a == 0));
        // The upper pane stays while nothing is shown, to say so.
        panes.at(p)->setVisible(used || (p == PowerPane && !axisUsed.at(2) && !axisUsed.at(3)));
    }
}

void TrendView::followX(int source)
{
    // Replotting another pane below announces that pane's scale in turn; without this guard the
    // panes would call each other back.
    if (followingX)
        return;
    followingX = true;
    const QwtInterval x = panes.at(source)->axisInterval(QwtPlot::xBottom);
    bool moved = false;
    for (int p = 0; p < panes.size(); ++p) {
        // Each replot announces its scale again: only a change is followed.
        if (p == source || panes.at(p)->axisInterval(QwtPlot::xBottom) == x)
            continue;
        moved = true;
        panes.at(p)->setAxisScale(QwtPlot::xBottom, x.minValue(), x.maxValue());
        if (panes.at(p)->isVisible())
            panes.at(p)->replot();
    }
    if (moved)
        showDate();
    followingX = false;
}

// "2026-12-16", or "2026-12-16 – 2026-12-17" across midnight.
void TrendView::showDate()
{
    const QwtInterval x = panes.at(PowerPane)->axisInterval(QwtPlot::xBottom);
    const QDate from = QDateTime::fromMSecsSinceEpoch(qint64(x.minValue())).date();
    const QDate to = QDateTime::fromMSecsSinceEpoch(qint64(x.maxValue())).date();
    QString title = from.toString(Qt::ISODate);
    if (to != from)
        title += QStringLiteral(" \u2013 ") + to.toString(Qt::ISODate);
    // Comparing first leaves the axis widgets untouched while the date stays the same.
    for (QwtPlot *pane : qAsConst(panes))
        if (pane->axisTitle(QwtPlot::xBottom).text() != title)
            pane->setAxisTitle(QwtPlot::xBottom, title);
}

qint64 TrendView::historyBudget() const
{
    // The cast comes first so the whole product is computed in 64 bits. The first history's limit
    // stands for all of them, and there must be at least one history.
    return qint64(histories.size()) * histories.first().pointLimit() *
           ChannelHistory::bytesPerPoint();
}

void TrendView::addValues(const QVector<double> &values)
{
    addValuesAt(QDateTime::currentMSecsSinceEpoch(), values);
}

void TrendView::addValuesAt(qint64 ms, const QVector<double> &values)
{
    // A short list leaves the remaining channels without a point, and surplus values are ignored.
    // One time stamp serves the whole pass, so its values can share a row in the CSV export.
    // Nothing is drawn here.
    for (int i = 0; i < histories.size() && i < values.size(); ++i)
        histories[i].append(ms, values.at(i));
}

void TrendView::breakLines()
{
    // Read once, so the gap falls at the same time in every channel.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (ChannelHistory &h : histories)
        h.breakLine(now);
}

void TrendView::setPaused(bool paused)
{
    // When the button disagrees, checking it emits toggled and this method runs again with the two
    // in agreement; that second run does the work. A click on the button arrives here already in
    // agreement.
    if (pauseButton->isChecked() != paused) {
        pauseButton->setChecked(paused);
        return;
    }
    pauseButton->setText(paused ? tr("Resume") : tr("Pause"));
    pauseButton->setAccessibleName(pauseButton->text());
    // The refresh comes first, so the zoomers take the range that follows the present as their new
    // base and forget the earlier zoom steps. A hidden view is left to showEvent().
    if (!paused && isVisible()) {
        refresh();
        for (QwtPlotZoomer *zoomer : qAsConst(zoomers))
            zoomer->setZoomBase(false);
    }
}

// While paused the curves keep what they show; the histories still grow.
void TrendView::refresh()
{
    if (pauseButton->isChecked())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 from = now - windowMs();
    for (int i = 0; i < curves.size(); ++i) {
        // A hidden curve gives up its points once and is skipped after that; its history keeps
        // them for when it is shown again.
        if (curves.at(i)->isVisible())
            curves.at(i)->setHistory(histories.at(i), from);
        else if (curves.at(i)->dataSize() > 0)
            curves.at(i)->setSamples(QVector<QPointF>());
    }
    // Must follow the loop above, as isWaiting() looks at the points the curves hold now.
    waitingLabel->setVisible(isWaiting());
    // Both panes get the same range directly here, so a scale change announced meanwhile need not
    // be followed.
    followingX = true;
    for (QwtPlot *pane : qAsConst(panes))
        pane->setAxisScale(QwtPlot::xBottom, double(from), double(now));
    followingX = false;
    showDate();
    for (QwtPlot *pane : qAsConst(panes))
        if (pane->isVisible())
            pane->replot();
}

bool TrendView::isWaiting() const
{
    // Visible here means switched on in the legend, not seen on screen. With no channel switched
    // on the answer is true as well.
    for (const TrendCurve *curve : curves)
        if (curve->isVisible() && curve->dataSize() > 0)
            return false;
    return true;
}

QString TrendView::readoutAt(int pane, const QPoint &pos) const
{
    return readouts.at(pane)->textAt(pos);
}

void TrendView::setAutoscale(bool on)
{
    for (QwtPlot *pane : qAsConst(panes)) {
        for (int axis : yAxes) {
            if (on) {
                pane->setAxisAutoScale(axis, true);
            } else {
                // Setting a fixed scale ends autoscaling, so the axis freezes at what it shows:
                // one reading 0 to 20 stays there when a value reaches 25.
                const QwtInterval shown = pane->axisInterval(axis);
                pane->setAxisScale(axis, shown.minValue(), shown.maxValue());
            }
        }
        pane->replot();
    }
}

void TrendView::setWindowChoice(int /*index*/)
{
    // Resumes first, because refresh() does nothing while paused and the new window would not take
    // effect. The index is not needed, as windowMs() reads the combo box.
    setPaused(false);
    refresh();
    for (QwtPlotZoomer *zoomer : qAsConst(zoomers))
        zoomer->setZoomBase(false);
}

qint64 TrendView::windowMs() const
{
    // A combo box without a selection reports -1, which becomes row 0, one minute.
    const int i = std::max(0, windowBox->currentIndex());
    return windowChoices[i].ms;
}

bool TrendView::exportTo(const QString &path, QString *error) const
{
    TrendExport::Content content;
    // isHidden() looks at the pane's own state, where isVisible() would be false for both panes
    // whenever the view itself is off screen.
    for (QwtPlot *pane : panes)
        if (!pane->isHidden())
            content.panes.append(pane);
    // Lent by pointer, not copied: the content is a local that is used only during this call.
    content.histories = &histories;
    for (const TrendCurve *curve : curves)
        if (curve->isVisible())
            content.channels.append(curve->channel());
    const QwtInterval x = panes.at(PowerPane)->axisInterval(QwtPlot::xBottom);
    content.fromMs = qint64(x.minValue());
    content.toMs = qint64(x.maxValue());
    return TrendExport::write(path, content, error);
}

void TrendView::chooseExport()
{
    const QString proposed =
        QStringLiteral("trend-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export the trend"), proposed,
        tr("PNG pictures (*.png);;SVG pictures (*.svg);;CSV files (*.csv)"));
    // Cancelling the dialog gives an empty path; that is no error, so no message appears.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportTo(path, &error))
        QMessageBox::warning(this, tr("QX57RV Config - trend"),
                             tr("Cannot export the trend to %1: %2").arg(path, error));
}

void TrendView::showEvent(QShowEvent *event)
{
    // Refreshing at once draws what arrived while the view was hidden, instead of leaving old
    // curves up until the first tick.
    QWidget::showEvent(event);
    refresh();
    refreshTimer.start();
}

void TrendView::hideEvent(QHideEvent *event)
{
    // Only the drawing stops; addValuesAt() goes on filling the histories.
    QWidget::hideEvent(event);
    refreshTimer.stop();
}

bool TrendView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class returns false, so the wheel still reaches the
    // magnifier and zooms.
    if (event->type() == QEvent::Wheel) {
        for (QwtPlot *pane : qAsConst(panes))
            if (watched == pane->canvas())
                setPaused(true);
    }
    return QWidget::eventFilter(watched, event);
}
