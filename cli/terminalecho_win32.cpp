/*
 * Hides typed characters by clearing ENABLE_ECHO_INPUT in the console's input mode, and puts the
 * whole earlier mode back on destruction.
 */
#include "cli/terminalecho.h"

#include <windows.h>

bool TerminalEcho::isTerminal()
{
    DWORD mode = 0;
    // GetConsoleMode fails on a pipe or file, so redirected input counts as no terminal.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

TerminalEcho::TerminalEcho()
{
    DWORD mode = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(input, &mode) == 0)
        return;
    saved = mode;
    changed = SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

TerminalEcho::~TerminalEcho()
{
    if (changed)
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(saved));
}

// The console's mode is the process's own and ends with it.
void TerminalEcho::restoreFromSignal() {}
