#include "cli/passwordprompt.h"

#include "cli/terminalecho.h"
#include "device/passwordcheck.h"

#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

bool PasswordPrompt::granted() const
{
    const QString typed = qEnvironmentVariableIsSet("QX57RV_PASSWORD")
                              ? qEnvironmentVariable("QX57RV_PASSWORD")
                              : typedAtTerminal();
    if (PasswordCheck::matches(typed, digest))
        return true;
    QThread::sleep(2);
    return false;
}

QString PasswordPrompt::typedAtTerminal()
{
    if (!TerminalEcho::isTerminal())
        return QString();
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    std::string line;
    {
        const TerminalEcho noEcho;
        std::getline(std::cin, line);
    }
    std::fputs("\n", stderr);
    return QString::fromStdString(line);
}
