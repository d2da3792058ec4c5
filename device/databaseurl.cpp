/*
 * Sorts a database text into a PostgreSQL URL or an SQLite path and turns it into driver settings.
 * The constructor parses once and keeps the kind, the parts and an error text. The configure step
 * uses those parts without checking them again, so validity has to be asked first.
 */
#include "device/databaseurl.h"

#include <QUrlQuery>

DatabaseUrl::DatabaseUrl(const QString &text)
{
    if (text.startsWith(QLatin1String("postgresql://")) ||
        text.startsWith(QLatin1String("postgres://"))) {
        postgres = true;
        url = QUrl(text, QUrl::StrictMode);
        const bool socket = QUrlQuery(url).hasQueryItem(QStringLiteral("host"));
        // A path of "/" alone has size 1 and names no database. An empty host passes only when the
        // query supplies one.
        if (!url.isValid() || (url.host().isEmpty() && !socket) || url.path().size() < 2)
            error = QStringLiteral("%1 is not a database URL of the form "
                                   "postgresql://user@host:port/database")
                        .arg(shown());
        return;
    }
    if (text.startsWith(QLatin1String("sqlite://"))) {
        url = QUrl(text);
        file = url.path();
    } else {
        file = text;
    }
    if (file.isEmpty())
        error = QStringLiteral("no SQLite file named in %1").arg(text);
}

QString DatabaseUrl::shown() const
{
    if (!postgres)
        return file;
    return url.toDisplayString(QUrl::RemovePassword);
}

void DatabaseUrl::configure(QSqlDatabase &db) const
{
    if (!postgres) {
        db.setDatabaseName(file);
        // Stations on one file wait for each other's short transactions
        // instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        return;
    }
    const QUrlQuery query(url);
    db.setHostName(query.hasQueryItem(QStringLiteral("host"))
                       ? query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                       : url.host());
    // QUrl reports -1 when no port is given, and the driver's default then stays.
    if (url.port() > 0)
        db.setPort(url.port());
    db.setUserName(url.userName(QUrl::FullyDecoded));
    // Without one here, libpq takes PGPASSWORD or ~/.pgpass itself.
    if (!url.password().isEmpty())
        db.setPassword(url.password(QUrl::FullyDecoded));
    // The URL path "/records" becomes the database name "records".
    db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
}

QString DatabaseUrl::withoutPassword(QString text) const
{
    const QString password = url.password(QUrl::FullyDecoded);
    if (!password.isEmpty()) {
        text.replace(password, QStringLiteral("***"));
        text.replace(url.password(QUrl::FullyEncoded), QStringLiteral("***"));
    }
    return text;
}
