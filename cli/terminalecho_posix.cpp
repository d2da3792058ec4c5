#include "cli/terminalecho.h"

#include <termios.h>
#include <unistd.h>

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
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    changed = tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

TerminalEcho::~TerminalEcho()
{
    termios mode{};
    if (!changed || tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    mode.c_lflag = static_cast<tcflag_t>(saved);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
}
