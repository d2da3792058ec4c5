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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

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
    table->setWordWrap(false);
    table->installEventFilter(this);
    arrangeColumns();
    followScrolling();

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
    // A field rather than a label: a new text in a label lays the whole
    // window out again, which cost more than the rest of the monitor.
    auto *countersName = new QLabel(tr("Counters:"));
    countersField = new QLineEdit;
    countersField->setReadOnly(true);
    countersField->setFrame(false);
    countersField->setAccessibleName(countersName->text());
    countersName->setBuddy(countersField);
    QPalette plain = countersField->palette();
    plain.setColor(QPalette::Base, plain.color(QPalette::Window));
    countersField->setPalette(plain);
    QPushButton *resetButton = button(tr("Reset"));
    resetButton->setToolTip(tr("Start the counters from zero"));
    connect(resetButton, &QPushButton::clicked, this, &BusMonitor::resetCounters);
    showCounters();

    auto *controls = new QHBoxLayout;
    controls->addWidget(pauseButton);
    controls->addWidget(clearButton);
    controls->addWidget(errorsOnlyBox);
    controls->addWidget(copyButton);
    controls->addWidget(saveButton);
    controls->addWidget(droppedLabel, 1);
    auto *counterRow = new QHBoxLayout;
    counterRow->addWidget(countersName);
    counterRow->addWidget(countersField, 1);
    counterRow->addWidget(resetButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(counterRow);
    layout->addWidget(table, 1);

    drainTimer.setInterval(250);
    connect(&drainTimer, &QTimer::timeout, this, &BusMonitor::drain);
    // The counters are read by a person: once a second is enough, and each
    // new text lays the monitor out again.
    countersTimer.setInterval(1000);
    connect(&countersTimer, &QTimer::timeout, this, [this] {
        if (countersChanged)
            showCounters();
    });
}

// The bytes are what wiring work reads: they come last and take whatever
// width is left, so they are never cut short while a narrow column is wide.
void BusMonitor::arrangeColumns()
{
    const int order[] = {BusMonitorModel::TimeColumn,      BusMonitorModel::DirectionColumn,
                         BusMonitorModel::SlaveColumn,     BusMonitorModel::FunctionColumn,
                         BusMonitorModel::RegistersColumn, BusMonitorModel::OutcomeColumn,
                         BusMonitorModel::ReplyTimeColumn, BusMonitorModel::BytesColumn};
    QHeaderView *header = table->horizontalHeader();
    for (int visual = 0; visual < int(std::size(order)); ++visual)
        header->moveSection(header->visualIndex(order[visual]), visual);
    const QFontMetrics metrics = table->fontMetrics();
    const auto fit = [&](int column, const QString &widest) {
        table->setColumnWidth(column, metrics.horizontalAdvance(widest) + 16);
    };
    fit(BusMonitorModel::TimeColumn, QStringLiteral("00:00:00.000"));
    fit(BusMonitorModel::DirectionColumn, tr("Dir"));
    fit(BusMonitorModel::SlaveColumn, tr("Slave"));
    // The reads fill the list; a longer name is elided, whole in its tip.
    fit(BusMonitorModel::FunctionColumn, BusMonitorModel::functionText(3));
    fit(BusMonitorModel::RegistersColumn, QStringLiteral("9999-9999"));
    fit(BusMonitorModel::OutcomeColumn, QStringLiteral("Response timout!"));
    fit(BusMonitorModel::ReplyTimeColumn, tr("Reply [ms]"));
    header->setStretchLastSection(true);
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
    for (const FrameRecord &f : taken)
        tally.count(f);
    countersChanged = true;
    model->append(taken);
    if (followNewest)
        showNewest();
}

// The list follows the newest row until the user scrolls away from it, and
// again once they scroll back to the end. Only the user's scrolling decides:
// new rows, a filter or a resize move the scroll bar too, and must not.
void BusMonitor::followScrolling()
{
    QScrollBar *bar = table->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        if (!movingView)
            followNewest = bar->value() == bar->maximum();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (followNewest)
            showNewest();
    });
}

void BusMonitor::showNewest()
{
    movingView = true;
    table->scrollToBottom();
    movingView = false;
}

void BusMonitor::resetCounters()
{
    tally.reset();
    showCounters();
}

void BusMonitor::showCounters()
{
    countersChanged = false;
    countersField->setText(tally.text());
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

// A new filter rebuilds the shown rows and leaves the view at the top: a
// view that followed the newest row goes on following it, one the user had
// scrolled away keeps the row in hand in sight.
void BusMonitor::setErrorsOnly(bool on)
{
    movingView = true;
    filter->setFilterFixedString(on ? QStringLiteral("1") : QString());
    movingView = false;
    if (followNewest)
        showNewest();
    else if (table->currentIndex().isValid())
        table->scrollTo(table->currentIndex());
}

QString BusMonitor::shownText() const
{
    QStringList lines;
    for (int row = 0; row < filter->rowCount(); ++row)
        lines.append(model->text(filter->mapToSource(filter->index(row, 0)).row()));
    return lines.join(QLatin1Char('\n'));
}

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
    countersTimer.start();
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
    countersTimer.stop();
}

// The window's Connect owns Ctrl+C; in the list, the copy key copies the
// rows. Claiming the key at the override stage keeps it from becoming a
// shortcut anywhere else while the list has the focus.
bool BusMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            copySelection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
