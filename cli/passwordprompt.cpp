#include "cli/passwordprompt.h"

#include "cli/terminalecho.h"
#include "device/passwordcheck.h"

#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

PasswordPrompt::Answer PasswordPrompt::ask() const
{
    const bool fromEnvironment = qEnvironmentVariableIsSet("QX57RV_PASSWORD");
    // No variable and no terminal to type it at: nothing was given, which
    // is no wrong password and needs no pause.
    if (!fromEnvironment && !TerminalEcho::isTerminal())
        return NotGiven;
    bool typedOut = true;
    const QString typed =
        fromEnvironment ? qEnvironmentVariable("QX57RV_PASSWORD") : typedAtTerminal(&typedOut);
    // Ctrl-C or the end of input at the prompt: nothing was given.
    if (!typedOut)
        return NotGiven;
    if (PasswordCheck::matches(typed, digest))
        return Granted;
    QThread::sleep(2);
    return Wrong;
}

QString PasswordPrompt::refusal(Answer answer)
{
    switch (answer) {
    case Wrong:
        return QStringLiteral("Wrong password: nothing written.");
    case NotGiven:
        return QStringLiteral("No password given (set QX57RV_PASSWORD or run on a terminal): "
                              "nothing written.");
    default:
        return QString();
    }
}

QString PasswordPrompt::typedAtTerminal(bool *ended)
{
    if (!TerminalEcho::isTerminal())
        return QString();
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    std::string line;
    {
        const TerminalEcho noEcho;
        *ended = static_cast<bool>(std::getline(std::cin, line));
    }
    std::fputs("\n", stderr);
    return QString::fromStdString(line);
}
