// TrendView in a build without Qwt: Debian ships Qwt for Qt 5 only, and a
// second plot library for Qt 6 alone would mean keeping the trend's code
// twice. The window disables its View entry and says why; this view keeps
// no points (its histories stay empty), so the polled values cost no memory.
#include "ui/trendview.h"

#include "device/measurementchannels.h"

#include <QLabel>
#include <QVBoxLayout>

TrendView::TrendView(QWidget *parent) : QWidget(parent), histories(MeasurementChannels::Count)
{
    auto *note = new QLabel(tr("The trend is not part of this build: it needs Qwt, which "
                               "is not available for the Qt version it was built with."));
    note->setWordWrap(true);
    note->setAccessibleName(note->text());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
}

bool TrendView::plotted()
{
    return false;
}

qint64 TrendView::historyBudget() const
{
    return 0;
}

void TrendView::setChannelShown(int /*channel*/, bool /*shown*/) {}

void TrendView::addValuesAt(qint64 /*ms*/, const QVector<double> & /*values*/) {}

void TrendView::addValues(const QVector<double> & /*values*/) {}

void TrendView::breakLines() {}

void TrendView::setPaused(bool /*paused*/) {}

void TrendView::refresh() {}

void TrendView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void TrendView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}

bool TrendView::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}
