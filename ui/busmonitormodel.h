#pragma once

#include "protocol/framerecord.h"

#include <QAbstractTableModel>
#include <QVector>
#include <deque>

// The bus monitor's list: the last `capacity` frames, oldest first; older
// ones are dropped as new ones come. Texts are made only for the rows shown.
class BusMonitorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        DirectionColumn,
        SlaveColumn,
        FunctionColumn,
        RegistersColumn,
        BytesColumn,
        OutcomeColumn,
        ColumnCount
    };
    // "1" for a failed, timed-out or unsent frame, "0" otherwise: the errors-only
    // filter.
    static constexpr int ErrorRole = Qt::UserRole + 1;

    explicit BusMonitorModel(int capacity = 10000, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void append(const QVector<FrameRecord> &incoming);
    void clear();
    const FrameRecord &frame(int row) const { return frames[size_t(row)]; }
    // Frames dropped because the list was full, since the last clear.
    qint64 dropped() const { return droppedCount; }
    // One line per row, columns separated by tabs, for copy and save.
    QString text(int row) const;

    static QString outcomeText(const FrameRecord &frame);

private:
    QString cell(const FrameRecord &frame, int column) const;

    const int capacity;
    std::deque<FrameRecord> frames;
    qint64 droppedCount = 0;
};
