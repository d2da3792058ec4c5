/*
 * Keeps operation records, daily counters and reserved serial numbers in SQLite or PostgreSQL,
 * through one named Qt connection per object. open() has to succeed first: it connects and brings
 * the tables up to this program's schema version. start() then gives an operation its row, and
 * later calls update that row by its id. Steps that belong together run between begin() and
 * commit(), with rollback() on failure. Failures go through fail(), which keeps the text in error.
 * rows() reads the records back for writeCsv().
 */
#include "device/recordstore.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

// UTC in a fixed-width ISO form, so that comparing or sorting the stored text also orders it by
// time, whichever zone a station is in.
QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A field with a comma, quote or line feed is wrapped in quotes and its own quotes are doubled: a
// "b", c becomes "a ""b"", c". Other text passes unchanged.
QString csvField(QString text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + text.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Both engines: SQLite 3.35 and later and PostgreSQL know RETURNING and
// ON CONFLICT; only the self-counting key is spelt differently.
QStringList schemaOne(bool postgres)
{
    const QString key = postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                 : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    // The statements carry no IF NOT EXISTS: they run under migrate()'s lock, when the stored
    // version is below 1. The primary key of serials makes the database refuse a number reserved
    // twice.
    return {QStringLiteral("CREATE TABLE records (id %1, started TEXT NOT NULL, finished TEXT, "
                           "station TEXT NOT NULL, operator TEXT NOT NULL, version TEXT NOT "
                           "NULL, port TEXT NOT NULL, board_serial TEXT, operation TEXT NOT "
                           "NULL, values_sent TEXT, outcome TEXT NOT NULL, detail TEXT)")
                .arg(key),
            QStringLiteral("CREATE INDEX records_started ON records (started)"),
            QStringLiteral("CREATE TABLE serial_days (day TEXT PRIMARY KEY, last_counter "
                           "INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE serials (serial BIGINT PRIMARY KEY, record_id BIGINT "
                           "NOT NULL, station TEXT NOT NULL, reserved TEXT NOT NULL, state TEXT "
                           "NOT NULL)"),
            QStringLiteral("CREATE INDEX serials_record ON serials (record_id)")};
}

} // namespace

RecordStore::RecordStore(const QString &urlText) : url(urlText.isEmpty() ? defaultFile() : urlText)
{
    // Qt's connection names are shared by the whole process, so each object takes a number of its
    // own; a second store would otherwise replace the first one's connection.
    static QAtomicInt instances;
    connectionName = QStringLiteral("records-%1").arg(instances.fetchAndAddRelaxed(1));
}

RecordStore::~RecordStore()
{
    // open() may have returned before adding a connection. The handle used for closing is a
    // temporary, gone before removeDatabase() runs.
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

QString RecordStore::defaultFile()
{
    // One folder for the window and the command line, so both see the
    // same records.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/qx57rv/records.sqlite");
}

bool RecordStore::fail(const QString &what, const QString &why)
{
    // The password is stripped from the finished text, as the driver's message could repeat it
    // too.
    error = url.withoutPassword(
        QStringLiteral("the records in %1: %2: %3").arg(url.shown(), what, why.trimmed()));
    return false;
}

bool RecordStore::open()
{
    if (!url.isValid())
        return fail(QStringLiteral("cannot be used"), url.errorString());
    if (!QSqlDatabase::isDriverAvailable(url.driverName()))
        return fail(QStringLiteral("cannot be opened"),
                    QStringLiteral("the Qt SQL driver %1 is not installed").arg(url.driverName()));
    if (!url.isPostgres()) {
        const QFileInfo file(url.shown());
        if (!QDir().mkpath(file.absolutePath()))
            return fail(QStringLiteral("cannot be opened"),
                        QStringLiteral("cannot make the folder %1").arg(file.absolutePath()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(url.driverName(), connectionName);
    url.configure(db);
    if (!db.open())
        return fail(QStringLiteral("cannot be opened"), db.lastError().text());
    if (migrate())
        return true;
    // Refused whole: nothing may be written to records it cannot read.
    db.close();
    return false;
}

bool RecordStore::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // PostgreSQL prepares only queries and changes of rows: transaction
    // and table statements, which take no values, go out as they are.
    const bool ok = values.isEmpty() ? query.exec(sql) : prepared(query, sql, values);
    if (!ok)
        return fail(QStringLiteral("cannot be written"), query.lastError().text());
    return true;
}

bool RecordStore::prepared(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

bool RecordStore::begin()
{
    // SQLite: take the write lock at once, so that two stations never both
    // read the same counter before either writes it.
    return exec(url.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

bool RecordStore::commit()
{
    if (exec(QStringLiteral("COMMIT")))
        return true;
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail.
    rollback();
    return false;
}

void RecordStore::rollback()
{
    // exec() overwrites error when the ROLLBACK itself fails; the caller needs the reason that led
    // here.
    const QString kept = error;
    exec(QStringLiteral("ROLLBACK"));
    error = kept;
}

int RecordStore::storedVersion(bool *ok)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    *ok = query.exec(QStringLiteral("SELECT version FROM schema_version"));
    if (!*ok) {
        fail(QStringLiteral("cannot be read"), query.lastError().text());
        return 0;
    }
    // A table just created has no row: that counts as version 0, before the first step.
    return query.next() ? query.value(0).toInt() : 0;
}

// Everything from the version check to storing the new version is one transaction. Both engines
// roll back table statements as well, so a failed step leaves the database as it was.
bool RecordStore::migrate()
{
    // The server's notices ("already exists, skipping") are not for the
    // station's terminal.
    if (url.isPostgres() && !exec(QStringLiteral("SET client_min_messages TO warning")))
        return false;
    if (!begin())
        return false;
    // Two stations opening a new database at once: the second waits until
    // the first has made the tables.
    if (url.isPostgres() && !exec(QStringLiteral("SELECT pg_advisory_xact_lock(5757001)"))) {
        rollback();
        return false;
    }
    bool ok = exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER "
                                  "NOT NULL)"));
    const int version = ok ? storedVersion(&ok) : 0;
    if (!ok) {
        rollback();
        return false;
    }
    if (version > schemaVersion) {
        rollback();
        return fail(QStringLiteral("are refused"),
                    QStringLiteral("they have schema version %1, and this program knows only up "
                                   "to %2; use a newer qx57rv-cli")
                        .arg(version)
                        .arg(schemaVersion));
    }
    for (int next = version + 1; next <= schemaVersion; ++next) {
        if (!migrateTo(next)) {
            rollback();
            return false;
        }
    }
    // The table holds a single row: inserted for a new database and updated in place later, since
    // storedVersion() reads just the first row.
    if (version < schemaVersion &&
        !(version == 0
              ? exec(QStringLiteral("INSERT INTO schema_version VALUES (?)"), {schemaVersion})
              : exec(QStringLiteral("UPDATE schema_version SET version = ?"), {schemaVersion}))) {
        rollback();
        return false;
    }
    return commit();
}

bool RecordStore::migrateTo(int version)
{
    // A step stops at its first failed statement and leaves the rollback to migrate().
    if (version == 1) {
        const QStringList statements = schemaOne(url.isPostgres());
        for (const QString &sql : statements)
            if (!exec(sql))
                return false;
    }
    return true;
}

// Called outside a transaction, the insert commits by itself, so the row stays even if what
// follows fails. Its outcome reads 'started, not finished' until finish() replaces it.
qint64 RecordStore::start(const Start &entry)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QStringLiteral(
        "INSERT INTO records (started, station, operator, version, port, operation, outcome) "
        "VALUES (?, ?, ?, ?, ?, ?, 'started, not finished') RETURNING id"));
    for (const QString &v :
         {now(), entry.station, entry.operatorName, entry.toolVersion, entry.port, entry.operation})
        query.addBindValue(v);
    if (!query.exec() || !query.next()) {
        fail(QStringLiteral("cannot be written"), query.lastError().text());
        return -1;
    }
    return query.value(0).toLongLong();
}

// The row and its planned values are stored together or not at all. The id is returned after the
// commit, so a caller holding one knows that the record exists.
qint64 RecordStore::start(const Start &entry, const QString &boardSerial, const QString &valuesSent)
{
    if (!begin())
        return -1;
    const qint64 id = start(entry);
    if (id < 0 || !plan(id, boardSerial, valuesSent)) {
        rollback();
        return -1;
    }
    return commit() ? id : -1;
}

bool RecordStore::plan(qint64 id, const QString &boardSerial, const QString &valuesSent)
{
    return exec(QStringLiteral("UPDATE records SET board_serial = ?, values_sent = ? WHERE id = ?"),
                {boardSerial, valuesSent, id});
}

bool RecordStore::finish(qint64 id, const QString &outcome, const QString &detail)
{
    return exec(
        QStringLiteral("UPDATE records SET finished = ?, outcome = ?, detail = ? WHERE id = ?"),
        {now(), outcome, detail, id});
}

bool RecordStore::identify(qint64 id, const QString &boardSerial)
{
    return exec(QStringLiteral("UPDATE records SET board_serial = ? WHERE id = ?"),
                {boardSerial, id});
}

// The id must name a stored record, as the station is copied from it. The number is usable only
// when this returns true: serial is set before the commit that makes it final.
bool RecordStore::reserveSerial(qint64 id, const QDate &day, quint32 *serial)
{
    const QString dayText = day.toString(QStringLiteral("yyMMdd"));
    if (!begin())
        return false;
    // The day's row is locked by the upsert until the commit: a second
    // station waits, then counts on from this one's number.
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    // The first number of a day inserts counter 1; each later one adds 1 to the stored counter and
    // reads it back in the same statement.
    query.prepare(QStringLiteral("INSERT INTO serial_days (day, last_counter) VALUES (?, 1) "
                                 "ON CONFLICT (day) DO UPDATE SET last_counter = "
                                 "serial_days.last_counter + 1 RETURNING last_counter"));
    query.addBindValue(dayText);
    if (!query.exec() || !query.next()) {
        fail(QStringLiteral("cannot be written"), query.lastError().text());
        rollback();
        return false;
    }
    const int counter = query.value(0).toInt();
    // The statement must be done with before the transaction ends: SQLite refuses a COMMIT while a
    // writing statement is still unfinished.
    query.finish();
    // The number has three digits for the counter. Rolling back also undoes the increment, so the
    // stored counter stays at 999.
    if (counter > 999) {
        rollback();
        return fail(QStringLiteral("have no serial number left"),
                    QStringLiteral("all 999 of %1 are taken").arg(dayText));
    }
    *serial = dayText.toUInt() * 1000 + quint32(counter);
    // For day text 240507 and counter 12 the number is 240507 times 1000 plus 12, that is
    // 240507012. It is stored in the same transaction as the counter.
    if (!exec(QStringLiteral("INSERT INTO serials (serial, record_id, station, reserved, state) "
                             "SELECT ?, ?, station, ?, 'reserved' FROM records WHERE id = ?"),
              {qint64(*serial), id, now(), id})) {
        rollback();
        return false;
    }
    return commit();
}

bool RecordStore::setSerialState(quint32 serial, const QString &state)
{
    return exec(QStringLiteral("UPDATE serials SET state = ? WHERE serial = ?"),
                {state, qint64(serial)});
}

// Appends to the given list without clearing it, and adds nothing if the query fails. The filters
// that are set must all match; empty ones are left out.
bool RecordStore::rows(const Filter &filter, QList<QStringList> *rows)
{
    // Fixed fragments only; the values themselves are bound.
    QString sql = QStringLiteral(
        "SELECT r.id, r.started, r.finished, r.station, r.operator, r.version, r.port, "
        "r.board_serial, r.operation, s.serial, s.state, r.values_sent, r.outcome, r.detail "
        "FROM records r LEFT JOIN serials s ON s.record_id = r.id WHERE 1 = 1");
    // Binding goes by position, so each filter appends its values in the order of its question
    // marks.
    QVariantList values;
    if (!filter.serial.isEmpty()) {
        // The board as it was, the number reserved for it, or the number
        // given to it by hand or from a counter file.
        sql += QStringLiteral(" AND (r.board_serial = ? OR s.serial = ? OR r.values_sent LIKE ?)");
        // Text that is no number converts to 0, which no reservation yields. The closing semicolon
        // in the pattern keeps 240507 from matching serial number=240507012.
        values << filter.serial << filter.serial.toLongLong()
               << QStringLiteral("%serial number=%1;%").arg(filter.serial);
    }
    if (!filter.since.isEmpty()) {
        sql += QStringLiteral(" AND r.started >= ?");
        values << filter.since;
    }
    if (!filter.station.isEmpty()) {
        sql += QStringLiteral(" AND r.station = ?");
        values << filter.station;
    }
    sql += QStringLiteral(" ORDER BY r.id");
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &v : qAsConst(values))
        query.addBindValue(v);
    if (!query.exec())
        return fail(QStringLiteral("cannot be read"), query.lastError().text());
    // Fields are taken by position: columns() and the SELECT list above must keep the same order
    // and count. A NULL reads as an empty text.
    const int count = columns().size();
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < count; ++i)
            fields << query.value(i).toString();
        rows->append(fields);
    }
    return true;
}

QStringList RecordStore::columns()
{
    return {QStringLiteral("id"),           QStringLiteral("started"),
            QStringLiteral("finished"),     QStringLiteral("station"),
            QStringLiteral("operator"),     QStringLiteral("version"),
            QStringLiteral("port"),         QStringLiteral("board serial"),
            QStringLiteral("operation"),    QStringLiteral("serial reserved"),
            QStringLiteral("serial state"), QStringLiteral("values sent"),
            QStringLiteral("outcome"),      QStringLiteral("detail")};
}

bool RecordStore::writeCsv(const Filter &filter, QTextStream &out)
{
    QList<QStringList> found;
    // All rows are read before the header goes out, so a failed query leaves the output untouched.
    if (!rows(filter, &found))
        return false;
    out << columns().join(QLatin1Char(',')) << '\n';
    for (const QStringList &row : qAsConst(found)) {
        QStringList fields;
        for (const QString &field : row)
            fields << csvField(field);
        out << fields.join(QLatin1Char(',')) << '\n';
    }
    out.flush();
    return true;
}
