#include "cli/serialcounter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

bool SerialCounter::read(quint32 *number, QString *error) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cannot read the counter file %1: %2").arg(path, file.errorString());
        return false;
    }
    const QString text = QString::fromLatin1(file.readAll()).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch()) {
        *error = QStringLiteral("the counter file %1 does not hold a number of up to nine digits")
                     .arg(path);
        return false;
    }
    *number = text.toUInt();
    return true;
}

bool SerialCounter::advance(quint32 number, QString *error) const
{
    // Written whole or not at all: a counter cut short would repeat numbers.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(number + 1) + '\n') < 0 ||
        !file.commit()) {
        *error =
            QStringLiteral("cannot write the counter file %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
