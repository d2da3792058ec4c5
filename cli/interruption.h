#pragma once

#include <QObject>

// SIGINT and SIGTERM (Ctrl-C at the terminal, a station's supervisor ending
// a command): turned into a signal of the event loop, so that the command can
// end cleanly, its port released and the terminal's echo back on. The
// terminal is put back in the handler itself, since a password prompt blocks
// the event loop.
class Interruption : public QObject
{
    Q_OBJECT
public:
    explicit Interruption(QObject *parent = nullptr);
    ~Interruption() override;
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    // The exit status of a command that was interrupted.
    static constexpr int ExitCode = 130;

signals:
    void arrived();
};
