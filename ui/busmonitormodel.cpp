#include "ui/busmonitormodel.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QStringList>

#include <algorithm>

BusMonitorModel::BusMonitorModel(int capacity, QObject *parent)
    : QAbstractTableModel(parent), capacity(capacity)
{
}

int BusMonitorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(frames.size());
}

int BusMonitorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BusMonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(frames.size()))
        return QVariant();
    const FrameRecord &f = frames[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return cell(f, index.column());
    case ErrorRole:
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
    const int skip = std::max(0, int(incoming.size()) - capacity);
    droppedCount += skip;
    const int adding = int(incoming.size()) - skip;
    const int excess = int(frames.size()) + adding - capacity;
    if (excess > 0) {
        beginRemoveRows(QModelIndex(), 0, excess - 1);
        frames.erase(frames.begin(), frames.begin() + excess);
        endRemoveRows();
        droppedCount += excess;
    }
    const int first = int(frames.size());
    beginInsertRows(QModelIndex(), first, first + adding - 1);
    frames.insert(frames.end(), incoming.begin() + skip, incoming.end());
    endInsertRows();
}

void BusMonitorModel::clear()
{
    beginResetModel();
    frames.clear();
    droppedCount = 0;
    endResetModel();
}

QString BusMonitorModel::text(int row) const
{
    QStringList columns;
    for (int c = 0; c < ColumnCount; ++c)
        columns.append(cell(frames[size_t(row)], c));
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

QString BusMonitorModel::cell(const FrameRecord &f, int column) const
{
    switch (column) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(f.ms).toString(QStringLiteral("HH:mm:ss.zzz"));
    case DirectionColumn:
        return f.sent ? QStringLiteral("TX") : QStringLiteral("RX");
    case SlaveColumn:
        return QString::number(f.slave);
    case FunctionColumn:
        return QString::number(f.function);
    case RegistersColumn:
        return f.count > 1 ? QStringLiteral("%1-%2").arg(f.address).arg(f.address + f.count - 1)
                           : QString::number(f.address);
    case BytesColumn:
        return QString::fromLatin1(f.bytes.toHex(' ').toUpper());
    case OutcomeColumn:
        return outcomeText(f);
    default:
        return QString();
    }
}
