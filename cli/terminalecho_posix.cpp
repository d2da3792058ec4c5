/*
 * Turns off only the ECHO flag of the terminal on standard input for an object's lifetime, and
 * shares the earlier mode with a signal handler through file-level variables.
 */
#include "cli/terminalecho.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// The mode to put back, kept where a signal handler can reach it.
termios modeBefore{};
volatile std::sig_atomic_t echoIsOff = 0;

} // namespace

bool TerminalEcho::isTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

TerminalEcho::TerminalEcho()
{
    termios mode{};
    if (!isTerminal() || tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    saved = mode.c_lflag;
    modeBefore = mode;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt do
    // not end up in the password.
    changed = tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
    echoIsOff = changed ? 1 : 0;
}

TerminalEcho::~TerminalEcho()
{
    termios mode{};
    if (!changed || tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    mode.c_lflag = static_cast<tcflag_t>(saved);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
    echoIsOff = 0;
}

void TerminalEcho::restoreFromSignal()
{
    if (echoIsOff == 0)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &modeBefore);
    echoIsOff = 0;
}
