/*
 * Writes a board's values as JSON and reads them back, all or nothing. fromJson() checks the
 * envelope first (syntax, format version, board type), then readValues() checks each value against
 * the catalogue and the whole set for completeness. The first problem ends the reading, and
 * refuse() turns it into an empty file and a reason.
 */
#include "device/boardfile.h"

#include "device/boardcatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

constexpr char formatKey[] = "formatVersion";
constexpr char typeKey[] = "boardType";
constexpr char dateKey[] = "date";
constexpr char toolKey[] = "toolVersion";
constexpr char boardKey[] = "board";
constexpr char valuesKey[] = "values";
constexpr char nameKey[] = "name";
constexpr char registerKey[] = "register";
constexpr char rawKey[] = "raw";

// A JSON number that is a whole value of 0 to 2^32-1; anything else is not
// a register's content and is never cut to fit.
bool toRaw(const QJsonValue &json, quint32 *raw)
{
    if (!json.isDouble())
        return false;
    const double d = json.toDouble();
    // The range is tested before the cast below, as converting a double outside quint32's range is
    // undefined in C++. A double holds each 32-bit whole number exactly, so 4294967295 passes
    // unchanged while -1, 1.5 and 4294967296 are refused.
    if (d < 0 || d > 4294967295.0 || std::floor(d) != d)
        return false;
    *raw = static_cast<quint32>(d);
    return true;
}

// Gives the one failure result of fromJson(), which callers recognise by isEmpty(). A caller that
// does not want the reason may pass a null `error`.
BoardFile refuse(QString *error, const QString &why)
{
    if (error != nullptr)
        *error = why;
    return BoardFile();
}

// Returns the first problem found, or an empty text. `values` may already hold the items before
// the bad one, so it is of use only when the text is empty.
QString readValues(const QJsonArray &array, BoardValues *values)
{
    QSet<QString> seen;
    for (const QJsonValue &item : array) {
        const QJsonObject o = item.toObject();
        BoardValue v;
        v.name = o.value(key(nameKey)).toString();
        // A missing register becomes -1, not 0, because 0 is a real address: the currents start
        // there.
        v.address = o.value(key(registerKey)).toInt(-1);
        if (v.name.isEmpty() || !toRaw(o.value(key(rawKey)), &v.raw))
            return QStringLiteral("a value without a name or a whole raw number");
        QString problem = BoardCatalogue::checkValue(v);
        if (!problem.isEmpty())
            return problem;
        if (seen.contains(v.name))
            return QStringLiteral("%1 appears twice").arg(v.name);
        seen.insert(v.name);
        values->append(v);
    }
    // A file must cover the whole catalogue, since raw() answers 0 for an absent name and a
    // comparison would take that 0 for the file's content.
    for (const BoardCatalogue::Entry &e : BoardCatalogue::entries())
        if (!seen.contains(e.name))
            return QStringLiteral("%1 is missing").arg(e.name);
    return QString();
}

} // namespace

BoardFile::BoardFile(const BoardValues &values, const QDateTime &saved, const QString &toolVersion)
    : boardValues(values), savedAt(saved), tool(toolVersion)
{
}

// Searches by exact name. A result of 0 may be a stored 0 or a missing name; the two cannot be
// told apart here.
quint32 BoardFile::raw(const QString &name) const
{
    for (const BoardValue &v : boardValues)
        if (v.name == name)
            return v.raw;
    return 0;
}

QByteArray BoardFile::toJson() const
{
    QJsonArray values;
    // Raw values go out as double because an int would turn those above 2147483647 negative.
    for (const BoardValue &v : boardValues)
        values.append(QJsonObject{{key(nameKey), v.name},
                                  {key(registerKey), v.address},
                                  {key(rawKey), static_cast<double>(v.raw)}});
    // The identity repeats three of the values for someone reading the file; fromJson() takes them
    // from the value list and does not look at this object.
    const QJsonObject identity{
        {QStringLiteral("serialNumber"), static_cast<double>(raw(QStringLiteral("serial number")))},
        {QStringLiteral("firmwareVersion"),
         static_cast<double>(raw(QStringLiteral("firmware version")))},
        {QStringLiteral("configurationCode"),
         static_cast<double>(raw(QStringLiteral("configuration code")))}};
    // The date is stored in UTC with whole seconds, so a file read back has lost the milliseconds.
    const QJsonObject root{{key(formatKey), formatVersion},
                           {key(typeKey), boardType()},
                           {key(dateKey), savedAt.toUTC().toString(Qt::ISODate)},
                           {key(toolKey), tool},
                           {key(boardKey), identity},
                           {key(valuesKey), values}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

BoardFile BoardFile::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return refuse(error, QStringLiteral("not a board file (%1 at byte %2)")
                                 .arg(parse.errorString())
                                 .arg(parse.offset));
    const QJsonObject root = document.object();
    // Tested apart from the number itself, as toInt() would give 0 for a missing version and the
    // message would then speak of version 0. A fractional version such as 1.5 also gives 0 and is
    // refused below.
    if (!root.value(key(formatKey)).isDouble())
        return refuse(error, QStringLiteral("not a board file (no format version)"));
    const int version = root.value(key(formatKey)).toInt();
    if (version != formatVersion)
        return refuse(error, QStringLiteral("format version %1; this tool reads version %2")
                                 .arg(version)
                                 .arg(formatVersion));
    const QString type = root.value(key(typeKey)).toString();
    if (type != boardType())
        return refuse(
            error,
            QStringLiteral("saved from a board of type \"%1\", not %2").arg(type, boardType()));
    if (!root.value(key(valuesKey)).isArray())
        return refuse(error, QStringLiteral("not a board file (no values)"));
    BoardValues values;
    const QString problem = readValues(root.value(key(valuesKey)).toArray(), &values);
    if (!problem.isEmpty())
        return refuse(error, QStringLiteral("bad value: %1").arg(problem));
    // The date and tool version are informative only: a missing or unreadable date gives an
    // invalid QDateTime, not a refusal.
    return BoardFile(values,
                     QDateTime::fromString(root.value(key(dateKey)).toString(), Qt::ISODate),
                     root.value(key(toolKey)).toString());
}
