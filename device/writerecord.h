#pragma once

#include "device/boarddiff.h"
#include "device/boardrestorer.h"
#include "device/boardvalue.h"
#include "device/recordstore.h"

#include <QString>

// One operation of qx57rv-cli in the production records: started before
// its first frame goes out, so that a crash leaves "started, not finished"
// behind, given the board and the values before the write, and completed
// with what became of them.
class WriteRecord
{
public:
    WriteRecord(RecordStore &store, const QString &operation, const QString &port)
        : store(&store), operation(operation), port(port)
    {
    }
    // Where nothing is recorded (a window without records, in tests): every
    // step succeeds.
    static WriteRecord unrecorded() { return WriteRecord(); }

    bool start();
    // Started with the board as read and the values about to be sent, in one
    // write to the store.
    bool start(const QString &boardSerial, const BoardValues &values);
    qint64 id() const { return recordId; }
    // The operation ends early once this is true (SIGINT, SIGTERM): its
    // record is completed as interrupted, whatever the outcome says.
    void watch(const bool *interruption) { interrupted = interruption; }
    // values: name and raw value of each value about to be sent.
    bool plan(const QString &boardSerial, const BoardValues &values);
    bool finish(const QString &outcome, const QString &detail = QString());
    bool finish(const BoardRestorer::Result &result);

    // "written and verified", "written", "refused" (the board answered a
    // write with an exception) or "not sent".
    static QString outcomeOf(const BoardRestorer::Result &result);
    static QString detailOf(const BoardRestorer::Result &result);
    // The host name, or QX57RV_STATION where one host runs several stations.
    static QString stationName();
    static QString operatorName();
    // "name=value;" for each value, as the records keep and search them.
    static QString valuesText(const BoardValues &values);
    // The board's serial number among values read from it; empty if absent.
    static QString serialOf(const BoardValues &board);
    // What a restore writes, by name, with the values of the file.
    static BoardValues toSend(const QList<BoardDiff::Row> &rows);

private:
    WriteRecord() = default;

    RecordStore *store = nullptr;
    QString operation;
    QString port;
    qint64 recordId = -1;
    const bool *interrupted = nullptr;
};
