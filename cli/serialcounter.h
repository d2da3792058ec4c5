#pragma once

#include <QString>

// A file holding the next serial number of a series of boards, as decimal
// digits, for a station without a record database. Several stations may
// share it: a number is taken under a lock and the file counted on and
// flushed to the disk before the board is written, so a number may be
// skipped (a failed registration, a power cut) but never handed out twice.
class SerialCounter
{
public:
    explicit SerialCounter(const QString &path) : path(path) {}

    // Takes the number in the file and leaves the next one there, synced;
    // false (and `error` says why) if the file cannot be read, holds no
    // number of up to nine digits, is used up, or cannot be updated.
    bool take(quint32 *number, QString *error) const;

private:
    bool fail(QString *error, const QString &what) const;

    QString path;
};
