/*
 * Keeps the monitor's frames in a bounded queue and serves them to Qt views as table cells.
 * append() turns a batch into rows through rowFor(), which measures reply times with the request
 * time left in requestMs by earlier frames, then trims the oldest rows. Display, tool tips and the
 * text for copy and save share cell(), so they agree. clear() resets rows, request time and drop
 * count together.
 */
#include "ui/busmonitormodel.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <vector>

BusMonitorModel::BusMonitorModel(int capacity, QObject *parent)
    : QAbstractTableModel(parent), capacity(capacity)
{
}

int BusMonitorModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children: the model is flat.
    return parent.isValid() ? 0 : int(rows.size());
}

int BusMonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BusMonitorModel::data(const QModelIndex &index, int role) const
{
    // The row is checked here because it indexes the queue; a column outside the list falls
    // through to an empty string in cell().
    if (!index.isValid() || index.row() >= int(rows.size()))
        return QVariant();
    const Row &row = rows[size_t(index.row())];
    const FrameRecord &f = row.frame;
    switch (role) {
    case Qt::DisplayRole:
        return cell(row, index.column());
    case Qt::ToolTipRole:
        return toolTip(row, index.column());
    case ErrorRole:
        // A string, because the monitor filters with the fixed string "1". The answer is the same
        // in any column, so the filter's key column does not matter.
        return f.isError() ? QStringLiteral("1") : QStringLiteral("0");
    case Qt::ForegroundRole:
        if (index.column() != OutcomeColumn)
            return QVariant();
        if (f.outcome == FrameRecord::Ok)
            return QBrush(QColor(Qt::darkGreen));
        if (f.outcome == FrameRecord::TimedOut)
            return QBrush(QColor(0xc0, 0x60, 0x00));
        if (f.outcome == FrameRecord::Failed || f.outcome == FrameRecord::NotSent)
            return QBrush(QColor(Qt::red));
        // Other outcomes, such as Abandoned, keep the view's own text colour.
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant BusMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case DirectionColumn:
        return tr("Dir");
    case SlaveColumn:
        return tr("Slave");
    case FunctionColumn:
        return tr("Function");
    case RegistersColumn:
        return tr("Registers");
    case BytesColumn:
        return tr("Bytes");
    case ReplyTimeColumn:
        return tr("Reply [ms]");
    case OutcomeColumn:
        return tr("Outcome");
    default:
        return QVariant();
    }
}

// The oldest rows go first, in one removal, so a view keeps its place.
void BusMonitorModel::append(const QVector<FrameRecord> &incoming)
{
    if (incoming.isEmpty())
        return;
    // A batch larger than the list loses its own oldest frames: with a capacity of 10000, a batch
    // of 10050 gives skip 50 and adding 10000.
    const int skip = std::max(0, int(incoming.size()) - capacity);
    droppedCount += skip;
    const int adding = int(incoming.size()) - skip;
    std::vector<Row> added;
    added.reserve(size_t(incoming.size()));
    for (const FrameRecord &f : incoming)
        added.push_back(rowFor(f));
    // With 9990 rows held and 30 coming, excess is 20: rows 0 to 19 go, and the list ends at
    // 10000.
    const int excess = int(rows.size()) + adding - capacity;
    if (excess > 0) {
        beginRemoveRows(QModelIndex(), 0, excess - 1);
        rows.erase(rows.begin(), rows.begin() + excess);
        endRemoveRows();
        droppedCount += excess;
    }
    // Taken after the removal, which shifts the positions: 9980 in the same example.
    const int first = int(rows.size());
    beginInsertRows(QModelIndex(), first, first + adding - 1);
    rows.insert(rows.end(), added.begin() + skip, added.end());
    endInsertRows();
}

void BusMonitorModel::clear()
{
    beginResetModel();
    rows.clear();
    // A reply that arrives after clearing must not be timed from a request no longer listed.
    requestMs = -1;
    droppedCount = 0;
    endResetModel();
}

// The row is the model's own, not the filtered view's, and must exist: it is not checked. Columns
// follow the enum, so the bytes come before the reply time here even though the table shows them
// last.
QString BusMonitorModel::text(int row) const
{
    QStringList columns;
    for (int c = 0; c < ColumnCount; ++c)
        columns.append(cell(rows[size_t(row)], c));
    return columns.join(QLatin1Char('\t'));
}

QString BusMonitorModel::outcomeText(const FrameRecord &frame)
{
    switch (frame.outcome) {
    case FrameRecord::Ok:
        return tr("ok");
    case FrameRecord::TimedOut:
        return tr("time-out");
    case FrameRecord::Failed:
        return frame.text;
    case FrameRecord::Abandoned:
        return tr("abandoned");
    case FrameRecord::NotSent:
        return tr("not sent: %1").arg(frame.text);
    default:
        return QString();
    }
}

// Every frame is seen here in order, so each reply finds its request's time
// even when the request itself is about to be dropped from a full list.
BusMonitorModel::Row BusMonitorModel::rowFor(const FrameRecord &frame)
{
    Row row{frame, -1};
    if (frame.sent) {
        // A request that did not go out clears the start, so no later reply is timed from it. A
        // reply leaves it standing: a second one is timed from the same request.
        requestMs = frame.outcome == FrameRecord::Sent ? frame.ms : -1;
    } else if (requestMs >= 0 &&
               (frame.outcome == FrameRecord::Ok || frame.outcome == FrameRecord::Failed)) {
        // A request at 5000 and a reply at 5042 give 42. A clock set back in between would give a
        // negative number, which reads as "no time", so it becomes 0.
        row.replyMs = int(std::max<qint64>(0, frame.ms - requestMs));
    }
    return row;
}

// The whole frame, however narrow its column; and the texts a narrow
// column may elide.
QVariant BusMonitorModel::toolTip(const Row &row, int column) const
{
    if (column == BytesColumn && !row.frame.bytes.isEmpty())
        return tr("%n byte(s): %1", "", int(row.frame.bytes.size())).arg(cell(row, BytesColumn));
    if (column == FunctionColumn || column == OutcomeColumn) {
        const QString text = cell(row, column);
        // An invalid value, unlike an empty string, tells the view there is no tip.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return QVariant();
}

QString BusMonitorModel::functionText(int function)
{
    switch (function) {
    case 3:
        return tr("3 Read holding registers");
    case 6:
        return tr("6 Write single register");
    case 16:
        return tr("16 Write multiple registers");
    default:
        return QString::number(function);
    }
}

QString BusMonitorModel::cell(const Row &row, int column) const
{
    const FrameRecord &f = row.frame;
    switch (column) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(f.ms).toString(QStringLiteral("HH:mm:ss.zzz"));
    case DirectionColumn:
        return f.sent ? QStringLiteral("TX") : QStringLiteral("RX");
    case SlaveColumn:
        return QString::number(f.slave);
    case FunctionColumn:
        return functionText(f.function);
    case RegistersColumn:
        // The last register is inclusive: address 100 with count 4 shows "100-103".
        return f.count > 1 ? QStringLiteral("%1-%2").arg(f.address).arg(f.address + f.count - 1)
                           : QString::number(f.address);
    case BytesColumn:
        return QString::fromLatin1(f.bytes.toHex(' ').toUpper());
    case ReplyTimeColumn:
        return row.replyMs >= 0 ? QString::number(row.replyMs) : QString();
    case OutcomeColumn:
        return outcomeText(f);
    default:
        return QString();
    }
}
