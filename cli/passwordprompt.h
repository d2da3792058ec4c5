#pragma once

#include <QByteArray>
#include <QString>

// Asks for the calibration password before a write: from the environment
// variable QX57RV_PASSWORD when it is set (for scripts), otherwise typed at
// the terminal without echo. The text is never printed or logged.
class PasswordPrompt
{
public:
    explicit PasswordPrompt(const QByteArray &digest) : digest(digest) {}

    enum Answer { Granted, Wrong, NotGiven };
    // Whether the password given matches. A wrong one is answered only
    // after a pause, so that a script cannot try many in a short time.
    Answer ask() const;
    // For the user: why nothing is written, or an empty text when granted.
    static QString refusal(Answer answer);

private:
    // The line typed; `ended` false when none was (interrupted, end of input).
    static QString typedAtTerminal(bool *ended);

    QByteArray digest;
};
