/*
 * Turns the termination signals into a flag and a readable pipe. The constructor makes the pipe
 * before it installs the handler, which writes to it, and the destructor restores the default
 * actions before it closes the pipe.
 */
#include "stopsignal.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

volatile std::sig_atomic_t StopSignal::flag = 0;
int StopSignal::pipeFds[2] = {-1, -1};

StopSignal::StopSignal()
{
    // Non-blocking, so the handler cannot hang on a full pipe.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot create the stop pipe");
    }
    struct sigaction action = {};
    action.sa_handler = &StopSignal::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns with EINTR
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

StopSignal::~StopSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
}

void StopSignal::handle(int signal)
{
    flag = signal;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(pipeFds[1], &byte, 1);
}
