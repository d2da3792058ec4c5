#pragma once

#include "protocol/framerecord.h"

#include <QAbstractTableModel>
#include <QVector>
#include <deque>

// The bus monitor's list: the last `capacity` frames, oldest first; older
// ones are dropped as new ones come. Texts are made only for the rows shown.
// A reply carries the time it took, from its request going out.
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
        ReplyTimeColumn,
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
    const FrameRecord &frame(int row) const { return rows[size_t(row)].frame; }
    // Frames dropped because the list was full, since the last clear.
    qint64 dropped() const { return droppedCount; }
    // One line per row, columns separated by tabs, for copy and save.
    QString text(int row) const;

    static QString outcomeText(const FrameRecord &frame);
    // "3 Read holding registers"; an exception reply's function is its
    // request's.
    static QString functionText(int function);
    // Milliseconds from the request going out to its reply's last byte; -1
    // for a request, a time-out or a frame whose request is not listed.
    int replyTime(int row) const { return rows[size_t(row)].replyMs; }

private:
    struct Row
    {
        FrameRecord frame;
        int replyMs = -1;
    };

    QString cell(const Row &row, int column) const;
    QVariant toolTip(const Row &row, int column) const;
    Row rowFor(const FrameRecord &frame);

    const int capacity;
    std::deque<Row> rows;
    // When the last request listed went out: the start of its reply time.
    qint64 requestMs = -1;
    qint64 droppedCount = 0;
};
