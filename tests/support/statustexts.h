#pragma once

#include <QString>

// The master's status texts as the user sees them, written out here rather
// than taken from the code under test.
namespace StatusTexts {

inline const QString readOk = QStringLiteral("<font color='Blue'>Read OK</font>");
inline const QString writeOk = QStringLiteral("<font color='Blue'>Write OK</font>");
inline const QString restartMessage =
    QStringLiteral("Data has been succesfully saved. The QX57 board is now restarting...");

inline QString red(const QString &text)
{
    return "<font color='Red'>" + text + "</font>";
}

} // namespace StatusTexts
