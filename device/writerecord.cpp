/*
 * Carries one operation through the record store: start() keeps the id that plan() and finish()
 * then pass on, so it has to succeed before them. The results are the store's own. The static
 * helpers turn restore results and value lists into the text the records hold.
 */
#include "device/writerecord.h"

#include "version.h"

#include <QSysInfo>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

bool WriteRecord::start()
{
    if (store == nullptr)
        return true;
    recordId = store->start(
        {stationName(), operatorName(), QStringLiteral(QX57RV_VERSION), port, operation});
    // A failed start leaves -1 as the id, so the caller has to look at this result before going
    // on.
    return recordId >= 0;
}

bool WriteRecord::start(const QString &boardSerial, const BoardValues &values)
{
    if (store == nullptr)
        return true;
    recordId = store->start(
        {stationName(), operatorName(), QStringLiteral(QX57RV_VERSION), port, operation},
        boardSerial, valuesText(values));
    return recordId >= 0;
}

bool WriteRecord::plan(const QString &boardSerial, const BoardValues &values)
{
    if (store == nullptr)
        return true;
    return store->plan(recordId, boardSerial, valuesText(values));
}

bool WriteRecord::finish(const QString &outcome, const QString &detail)
{
    if (store == nullptr)
        return true;
    // The flag is read through the pointer only now, so it must outlive the record. Outcome
    // "written" with detail "not read back completely" is then stored as "interrupted" with
    // "written: not read back completely".
    if (interrupted != nullptr && *interrupted)
        return store->finish(recordId, QStringLiteral("interrupted"),
                             detail.isEmpty() ? outcome : outcome + QStringLiteral(": ") + detail);
    return store->finish(recordId, outcome, detail);
}

bool WriteRecord::finish(const BoardRestorer::Result &result)
{
    return finish(outcomeOf(result), detailOf(result));
}

QString WriteRecord::outcomeOf(const BoardRestorer::Result &result)
{
    if (result.ok())
        return result.written.isEmpty() ? QStringLiteral("not sent")
                                        : QStringLiteral("written and verified");
    // Tested before the refusal, because a restore that has already changed something on the board
    // must not be recorded as merely refused. One value in notVerified is enough for "written",
    // even with refusedByBoard set.
    if (!result.written.isEmpty() || !result.notVerified.isEmpty() ||
        !result.mismatches.isEmpty() || result.readFailed)
        return QStringLiteral("written");
    if (result.refusedByBoard)
        return QStringLiteral("refused");
    return QStringLiteral("not sent");
}

QString WriteRecord::detailOf(const BoardRestorer::Result &result)
{
    // With A and B written and C not verified, a failed restore gives "verified: A, B; not
    // verified: C".
    QStringList parts;
    // A restore that ended well names nothing; one that did not says which
    // of its values the read-back found right all the same.
    if (!result.ok() && !result.written.isEmpty())
        parts << QStringLiteral("verified: ") + result.written.join(QStringLiteral(", "));
    if (!result.notWritten.isEmpty())
        parts << QStringLiteral("not written: ") + result.notWritten.join(QStringLiteral(", "));
    if (!result.notVerified.isEmpty())
        parts << QStringLiteral("not verified: ") + result.notVerified.join(QStringLiteral(", "));
    if (!result.mismatches.isEmpty())
        parts << QStringLiteral("does not match: ") + result.mismatches.join(QStringLiteral(", "));
    if (!result.refused.isEmpty())
        parts << QStringLiteral("refused: ") + result.refused.join(QStringLiteral(", "));
    if (!result.stopped.isEmpty())
        parts << QStringLiteral("stopped: ") + result.stopped;
    if (result.readFailed)
        parts << QStringLiteral("not read back completely");
    return parts.join(QStringLiteral("; "));
}

QString WriteRecord::stationName()
{
    // A variable that is set but empty counts as not set.
    const QString named = qEnvironmentVariable("QX57RV_STATION");
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

QString WriteRecord::operatorName()
{
#ifndef Q_OS_WIN
    // The account itself, not what the environment claims.
    passwd entry{};
    passwd *account = nullptr;
    char buffer[4096];
    // getpwuid_r() returns 0 with a null account when the user has no entry, hence both tests. The
    // name points into the local buffer, so it is copied into a QString before returning. On
    // failure, or if the entry does not fit the buffer, the environment decides.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &account) == 0 &&
        account != nullptr)
        return QString::fromLocal8Bit(account->pw_name);
#endif
    // USER is looked at only when USERNAME is not set at all.
    return qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
}

QString WriteRecord::valuesText(const BoardValues &values)
{
    QString text;
    // The semicolon closes every entry, the last one included, so a search for "x=12;" does not
    // hit "x=123;".
    for (const BoardValue &v : values)
        text += QStringLiteral("%1=%2;").arg(v.name).arg(v.raw);
    return text;
}

QString WriteRecord::serialOf(const BoardValues &board)
{
    // The name must match exactly, in the same spelling TypedReads::registration() looks up; the
    // first match is taken.
    for (const BoardValue &v : board)
        if (v.name == QLatin1String("serial number"))
            return QString::number(v.raw);
    return QString();
}

BoardValues WriteRecord::toSend(const QList<BoardDiff::Row> &rows)
{
    BoardValues sent;
    // Rows with any other action are passed over, so the record lists just what the restore is to
    // write. The middle field stays 0, as valuesText() uses only the name and the raw value.
    for (const BoardDiff::Row &row : rows)
        if (row.action == BoardDiff::Write)
            sent.append({row.name, 0, row.inFile});
    return sent;
}
