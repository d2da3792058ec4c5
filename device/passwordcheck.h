#pragma once

#include <QByteArray>
#include <QString>

// The calibration password, shared by the window's login and the command
// line's writes: only its SHA-256 digest is compiled in, and a typed text
// is compared by its digest.
class PasswordCheck
{
public:
    // The compiled-in digest (lower-case hex).
    static QByteArray compiledDigest();
    // True if `typed` is not empty and its SHA-256 digest equals `digest`
    // (hex, either case).
    static bool matches(const QString &typed, const QByteArray &digest);
};
