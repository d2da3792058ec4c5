#include "ui/trendview.h"

#include "device/measurementchannels.h"
#include "ui/trendcurve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>

namespace {

struct WindowChoice
{
    const char *text;
    qint64 ms;
};

const WindowChoice windowChoices[] = {
    {QT_TRANSLATE_NOOP("TrendView", "1 min"), 60LL * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "10 min"), 10LL * 60 * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "1 h"), 60LL * 60 * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "6 h"), 6LL * 60 * 60 * 1000},
    {QT_TRANSLATE_NOOP("TrendView", "24 h"), 24LL * 60 * 60 * 1000},
};

} // namespace

TrendView::TrendView(QWidget *parent) : QWidget(parent), histories(MeasurementChannels::Count)
{
    createControls();
    createPlot();
    createCurves();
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
    windowBox->setCurrentIndex(1);
    connect(windowBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TrendView::setWindowChoice);

    auto *controls = new QHBoxLayout;
    controls->addWidget(pauseButton);
    controls->addWidget(autoscaleBox);
    controls->addWidget(windowLabel);
    controls->addWidget(windowBox);
    controls->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
}

void TrendView::createPlot()
{
    plot = new QwtPlot;
    plot->setAccessibleName(tr("Trend"));
    plot->setCanvasBackground(Qt::white);
    plot->setAxisScaleDraw(QwtPlot::xBottom, new QwtDateScaleDraw(Qt::LocalTime));
    plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::LocalTime));
    auto *grid = new QwtPlotGrid;
    grid->setMajorPen(QColor(0xdd, 0xdd, 0xdd), 0, Qt::DotLine);
    grid->attach(plot);

    auto *legend = new QwtLegend;
    legend->setDefaultItemMode(QwtLegendData::Checkable);
    plot->insertLegend(legend, QwtPlot::RightLegend);
    connect(legend, &QwtLegend::checked, this, &TrendView::legendChecked);

    zoomer = new QwtPlotZoomer(plot->canvas());
    connect(zoomer, &QwtPlotZoomer::zoomed, this, [this] { setPaused(true); });
    panner = new QwtPlotPanner(plot->canvas());
    panner->setMouseButton(Qt::MiddleButton);
    connect(panner, &QwtPlotPanner::panned, this, [this] { setPaused(true); });
    new QwtPlotMagnifier(plot->canvas());
    plot->canvas()->installEventFilter(this);

    static_cast<QVBoxLayout *>(layout())->addWidget(plot, 1);
}

void TrendView::createCurves()
{
    for (int i = 0; i < MeasurementChannels::Count; ++i) {
        auto *curve = new TrendCurve(MeasurementChannels::label(i));
        curve->setPen(QColor::fromHsv((i * 360 / 12 + (i / 12) * 15) % 360, 220, 200), 1.5);
        curve->attach(plot);
        curves.append(curve);
    }
    for (int i = 0; i < curves.size(); ++i)
        setChannelShown(i, i < 12);
    auto *legend = static_cast<QwtLegend *>(plot->legend());
    for (TrendCurve *curve : qAsConst(curves)) {
        QWidget *label = legend->legendWidget(plot->itemToInfo(curve));
        if (label != nullptr)
            label->setAccessibleName(curve->title().text());
    }
}

void TrendView::setChannelShown(int channel, bool shown)
{
    TrendCurve *curve = curves.at(channel);
    curve->setVisible(shown);
    auto *legend = static_cast<QwtLegend *>(plot->legend());
    auto *label = qobject_cast<QwtLegendLabel *>(legend->legendWidget(plot->itemToInfo(curve)));
    if (label != nullptr)
        label->setChecked(shown);
}

void TrendView::legendChecked(const QVariant &itemInfo, bool on, int /*index*/)
{
    QwtPlotItem *item = plot->infoToItem(itemInfo);
    if (item == nullptr)
        return;
    item->setVisible(on);
    refresh();
}

qint64 TrendView::historyBudget() const
{
    return qint64(histories.size()) * histories.first().pointLimit() *
           ChannelHistory::bytesPerPoint();
}

void TrendView::addValues(const QVector<double> &values)
{
    addValuesAt(QDateTime::currentMSecsSinceEpoch(), values);
}

void TrendView::addValuesAt(qint64 ms, const QVector<double> &values)
{
    for (int i = 0; i < histories.size() && i < values.size(); ++i)
        histories[i].append(ms, values.at(i));
}

void TrendView::breakLines()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (ChannelHistory &h : histories)
        h.breakLine(now);
}

void TrendView::setPaused(bool paused)
{
    if (pauseButton->isChecked() != paused) {
        pauseButton->setChecked(paused);
        return;
    }
    pauseButton->setText(paused ? tr("Resume") : tr("Pause"));
    pauseButton->setAccessibleName(pauseButton->text());
    if (!paused && isVisible()) {
        refresh();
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
        if (curves.at(i)->isVisible())
            curves.at(i)->setHistory(histories.at(i), from);
        else if (curves.at(i)->dataSize() > 0)
            curves.at(i)->setSamples(QVector<QPointF>());
    }
    plot->setAxisScale(QwtPlot::xBottom, double(from), double(now));
    plot->replot();
}

void TrendView::setAutoscale(bool on)
{
    if (on) {
        plot->setAxisAutoScale(QwtPlot::yLeft, true);
    } else {
        const QwtInterval shown = plot->axisInterval(QwtPlot::yLeft);
        plot->setAxisScale(QwtPlot::yLeft, shown.minValue(), shown.maxValue());
    }
    plot->replot();
}

void TrendView::setWindowChoice(int /*index*/)
{
    setPaused(false);
    refresh();
    zoomer->setZoomBase(false);
}

qint64 TrendView::windowMs() const
{
    const int i = std::max(0, windowBox->currentIndex());
    return windowChoices[i].ms;
}

void TrendView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    refreshTimer.start();
}

void TrendView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    refreshTimer.stop();
}

bool TrendView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == plot->canvas() && event->type() == QEvent::Wheel)
        setPaused(true);
    return QWidget::eventFilter(watched, event);
}
