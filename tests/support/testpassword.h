#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// The calibration password of the tests: the window and the command line
// under test are given its digest, so the shipped password need not appear
// in any source.
namespace TestPassword {

inline QString text()
{
    return QStringLiteral("40417");
}

inline QByteArray digest()
{
    return QCryptographicHash::hash(text().toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace TestPassword
