#pragma once

#include <QString>

// A file holding the next serial number of a series of boards, as decimal
// digits: read before a registration, counted on after a good one.
class SerialCounter
{
public:
    explicit SerialCounter(const QString &path) : path(path) {}

    // The number in the file; false (and `error` says why) if it cannot be
    // read or is not a number of up to nine digits.
    bool read(quint32 *number, QString *error) const;
    // Writes `number` + 1; false if the file cannot be written.
    bool advance(quint32 number, QString *error) const;

private:
    QString path;
};
