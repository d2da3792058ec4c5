/*
 * Hashes the typed text's UTF-8 bytes with SHA-256; toHex() gives lower case, so the given digest
 * is lowered before comparing.
 */
#include "device/passwordcheck.h"

#include "passwordsetting.h"

#include <QCryptographicHash>

QByteArray PasswordCheck::compiledDigest()
{
    return QByteArray(QX57RV_PASSWORD_SHA256);
}

bool PasswordCheck::matches(const QString &typed, const QByteArray &digest)
{
    if (typed.isEmpty())
        return false;
    return QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256).toHex() ==
           digest.toLower();
}
