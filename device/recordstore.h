#pragma once

#include "device/databaseurl.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTextStream>

// The production records of a station or of a whole line: one row per
// operation that writes to a board (started before its first frame,
// completed afterwards) and the serial numbers handed out, each reserved
// once. Behind it an SQLite file of the station, or a PostgreSQL database
// the stations of a line share. Every value goes in as a bound parameter.
class RecordStore
{
public:
    // The schema this build writes; older ones are migrated forward on
    // open, newer ones refused.
    static constexpr int schemaVersion = 1;

    // url: as DatabaseUrl takes it; empty for the station's own SQLite file.
    explicit RecordStore(const QString &url = QString());
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // The SQLite file used when no database is configured.
    static QString defaultFile();
    // Connects and brings the schema up to date; false (errorString() says
    // why) when it cannot, or the schema is newer than this build's.
    bool open();
    QString errorString() const { return error; }
    // Where the records are, without any password.
    QString location() const { return url.shown(); }

    struct Start
    {
        QString station, operatorName, toolVersion, port, operation;
    };
    // A new record, "started, not finished"; its id, or -1.
    qint64 start(const Start &entry);
    // The same with the board and the values already known: started and
    // planned in one transaction, one write to the disk.
    qint64 start(const Start &entry, const QString &boardSerial, const QString &valuesSent);
    // The board as read and the values about to be sent, before the write.
    bool plan(qint64 id, const QString &boardSerial, const QString &valuesSent);
    bool finish(qint64 id, const QString &outcome, const QString &detail);
    // The board's serial number, when it was read after the record began.
    bool identify(qint64 id, const QString &boardSerial);

    // Takes the next serial number of `day` (YYMMDD then a three-digit
    // counter) for the record `id`, in one transaction committed before it
    // returns. False when the day's 999 are used up or the store fails.
    bool reserveSerial(qint64 id, const QDate &day, quint32 *serial);
    // "used", or "reserved, not used" for a registration that failed.
    bool setSerialState(quint32 serial, const QString &state);

    struct Filter
    {
        QString serial, since, station;
    };
    // The matching records, oldest first, one field per column.
    bool rows(const Filter &filter, QList<QStringList> *rows);
    static QStringList columns();
    // The matching records as CSV, header line first.
    bool writeCsv(const Filter &filter, QTextStream &out);

private:
    bool fail(const QString &what, const QString &why);
    bool exec(const QString &sql, const QVariantList &values = {});
    static bool prepared(QSqlQuery &query, const QString &sql, const QVariantList &values);
    bool begin();
    bool commit();
    void rollback();
    bool migrate();
    bool migrateTo(int version);
    int storedVersion(bool *ok);

    DatabaseUrl url;
    QString connectionName;
    QString error;
};
