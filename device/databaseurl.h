#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QUrl>

// Where the production records live: a PostgreSQL URL
// (postgresql://user@host:port/db, or ?host=/socket/dir for a Unix socket)
// or an SQLite file (a path, or sqlite:///path). The password, if the URL
// carries one, is only ever handed to the driver: every text meant for a
// person comes from shown(), which leaves it out.
class DatabaseUrl
{
public:
    explicit DatabaseUrl(const QString &text);

    bool isValid() const { return error.isEmpty(); }
    QString errorString() const { return error; }
    bool isPostgres() const { return postgres; }
    // The URL without its password, for messages and logs.
    QString shown() const;
    // Sets driver settings on a database made with driverName().
    void configure(QSqlDatabase &db) const;
    QString driverName() const
    {
        return postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    }
    // Removes the password from a text (a driver message may repeat the
    // connection string).
    QString withoutPassword(QString text) const;

private:
    QUrl url;
    QString file;
    QString error;
    bool postgres = false;
};
