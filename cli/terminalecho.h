#pragma once

// Switches the echo of the terminal on standard input off while a password
// is typed, and back on when it goes. Does nothing when standard input is
// not a terminal.
class TerminalEcho
{
public:
    TerminalEcho();
    ~TerminalEcho();
    TerminalEcho(const TerminalEcho &) = delete;
    TerminalEcho &operator=(const TerminalEcho &) = delete;

    // Standard input is a terminal a person can type at.
    static bool isTerminal();
    // Puts the echo back from a signal handler (async-signal-safe), for a
    // prompt that is interrupted while the echo is off.
    static void restoreFromSignal();

private:
    bool changed = false;
    unsigned long saved = 0;
};
