#include "ui/busmonitor.h"

#include "protocol/frametap.h"
#include "ui/busmonitormodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

BusMonitor::BusMonitor(FrameTap *tap, QWidget *parent)
    : QWidget(parent), tap(tap), model(new BusMonitorModel(10000, this)),
      filter(new QSortFilterProxyModel(this))
{
    filter->setSourceModel(model);
    filter->setFilterRole(BusMonitorModel::ErrorRole);
    filter->setFilterKeyColumn(BusMonitorModel::OutcomeColumn);

    table = new QTableView;
    table->setAccessibleName(tr("Frames"));
    table->setModel(filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);

    pauseButton = button(tr("Pause"));
    pauseButton->setCheckable(true);
    connect(pauseButton, &QPushButton::toggled, this, &BusMonitor::setPaused);
    QPushButton *clearButton = button(tr("Clear"));
    connect(clearButton, &QPushButton::clicked, this, &BusMonitor::clear);
    errorsOnlyBox = new QCheckBox(tr("Errors only"));
    errorsOnlyBox->setAccessibleName(tr("Errors only"));
    connect(errorsOnlyBox, &QCheckBox::toggled, this, &BusMonitor::setErrorsOnly);
    QPushButton *copyButton = button(tr("Copy"));
    connect(copyButton, &QPushButton::clicked, this, &BusMonitor::copySelection);
    QPushButton *saveButton = button(tr("Save..."));
    connect(saveButton, &QPushButton::clicked, this, &BusMonitor::saveToFile);
    droppedLabel = new QLabel;

    auto *controls = new QHBoxLayout;
    controls->addWidget(pauseButton);
    controls->addWidget(clearButton);
    controls->addWidget(errorsOnlyBox);
    controls->addWidget(copyButton);
    controls->addWidget(saveButton);
    controls->addWidget(droppedLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(table, 1);

    drainTimer.setInterval(250);
    connect(&drainTimer, &QTimer::timeout, this, &BusMonitor::drain);
}

QPushButton *BusMonitor::button(const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setAccessibleName(text);
    return b;
}

void BusMonitor::drain()
{
    if (pauseButton->isChecked())
        return;
    qint64 dropped = 0;
    const QVector<FrameRecord> taken = tap->take(&dropped);
    if (dropped > 0) {
        tapDropped += dropped;
        showDropped();
    }
    if (taken.isEmpty())
        return;
    QScrollBar *bar = table->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    model->append(taken);
    if (atEnd)
        table->scrollToBottom();
}

void BusMonitor::clear()
{
    model->clear();
    tapDropped = 0;
    showDropped();
}

void BusMonitor::showDropped()
{
    droppedLabel->setText(tapDropped > 0 ? tr("%n frame(s) dropped: the monitor fell behind", "",
                                              int(std::min<qint64>(tapDropped, 1000000000)))
                                         : QString());
}

// Paused, the list stands still; the tap keeps the frames meanwhile (the
// oldest dropped beyond its bound) and they appear on resuming.
void BusMonitor::setPaused(bool paused)
{
    pauseButton->setText(paused ? tr("Resume") : tr("Pause"));
    pauseButton->setAccessibleName(pauseButton->text());
    if (!paused)
        drain();
}

void BusMonitor::setErrorsOnly(bool on)
{
    filter->setFilterFixedString(on ? QStringLiteral("1") : QString());
}

QString BusMonitor::shownText() const
{
    QStringList lines;
    for (int row = 0; row < filter->rowCount(); ++row)
        lines.append(model->text(filter->mapToSource(filter->index(row, 0)).row()));
    return lines.join(QLatin1Char('\n'));
}

// The selected rows, or every row shown when none is selected.
void BusMonitor::copySelection()
{
    QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        QApplication::clipboard()->setText(shownText());
        return;
    }
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const QModelIndex &index : qAsConst(rows))
        lines.append(model->text(filter->mapToSource(index).row()));
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

bool BusMonitor::save(const QString &path, QString *error) const
{
    QFile file(path);
    const QByteArray text = shownText().toUtf8() + '\n';
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) &&
        file.write(text) == text.size() && file.flush())
        return true;
    *error = file.errorString();
    return false;
}

void BusMonitor::saveToFile()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save frames"), QString(),
                                                      tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!save(path, &error))
        QMessageBox::warning(this, tr("QX57RV Config - bus monitor"),
                             tr("Cannot save the frames to %1: %2").arg(path, error));
}

void BusMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    tap->setEnabled(true);
    drainTimer.start();
}

// A minimized window still lists every frame: only closing the monitor
// switches the tap off.
void BusMonitor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    tap->setEnabled(false);
    drainTimer.stop();
}
