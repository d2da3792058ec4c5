#pragma once

#include "device/boardvalue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A board's whole readable configuration as a JSON document: format
// version, date, tool version, the board's identity, and every value of the
// catalogue by name with its register and raw content.
class BoardFile
{
public:
    static constexpr int formatVersion = 1;
    static QString boardType() { return QStringLiteral("QX57-RV"); }

    BoardFile() = default;
    BoardFile(const BoardValues &values, const QDateTime &saved, const QString &toolVersion);

    QByteArray toJson() const;
    // The file in `json`, or, if it is malformed, of another format version,
    // from another board type or holds a value the board cannot hold, an
    // empty file and the reason in `error`.
    static BoardFile fromJson(const QByteArray &json, QString *error);

    bool isEmpty() const { return boardValues.isEmpty(); }
    const BoardValues &values() const { return boardValues; }
    QDateTime saved() const { return savedAt; }
    QString toolVersion() const { return tool; }
    // The value of this name; 0 if the file has none.
    quint32 raw(const QString &name) const;

private:
    BoardValues boardValues;
    QDateTime savedAt;
    QString tool;
};
