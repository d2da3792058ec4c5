#include "cli/interruption.h"

#include <QTimer>
#include <csignal>

namespace {

volatile std::sig_atomic_t arrivedFlag = 0;

void handle(int)
{
    arrivedFlag = 1;
}

} // namespace

// The console's Ctrl-C arrives as SIGINT; a timer of the event loop looks
// for it, as there is no pipe to wake the loop.
Interruption::Interruption(QObject *parent) : QObject(parent)
{
    std::signal(SIGINT, &handle);
    std::signal(SIGTERM, &handle);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        if (arrivedFlag == 0)
            return;
        arrivedFlag = 0;
        emit arrived();
    });
    timer->start(50);
}

Interruption::~Interruption()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
