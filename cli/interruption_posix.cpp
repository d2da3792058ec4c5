/*
 * A signal handler writes one byte to a pipe, and a QSocketNotifier on the read end wakes the
 * event loop, which drains the pipe and emits arrived(). The pipe is opened before the handlers
 * are installed and closed after the default actions are back, so handle() has a descriptor to
 * write to.
 */
#include "cli/interruption.h"

#include "cli/terminalecho.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

void handle(int)
{
    TerminalEcho::restoreFromSignal();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
}

void install(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a prompt waiting for a line returns
    for (int sig : {SIGINT, SIGTERM})
        sigaction(sig, &action, nullptr);
}

} // namespace

Interruption::Interruption(QObject *parent) : QObject(parent)
{
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The read end is non-blocking, so this ends once the pipe is empty; signals that pile up
        // before it give one arrived().
        while (read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        emit arrived();
    });
    install(&handle);
}

Interruption::~Interruption()
{
    install(SIG_DFL);
    for (int &fd : pipeFds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}
