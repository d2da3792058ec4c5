/*
 * Runs each port in its own thread, with a CliRunner built on a copy of the options that names
 * that port. Meanwhile the calling thread waits and processes events, which is how interrupt()
 * gets called. Runner pointers are shared through `runners` under `lock`, output meets in the two
 * sinks, and the exit codes are reduced to the worst.
 */
#include "cli/portfleet.h"

#include "cli/clirunner.h"
#include "cli/interruption.h"
#include "cli/passwordprompt.h"
#include "cli/prefixedlines.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

PortFleet::PortFleet(const CliOptions &options, const QByteArray &passwordDigest, QTextStream &out,
                     QTextStream &err)
    : options(options), passwordDigest(passwordDigest), err(err), outSink(out), errSink(err),
      runners(options.ports.size(), nullptr)
{
}

int PortFleet::worst(const QVector<int> &codes)
{
    return codes.isEmpty() ? int(CliOptions::Ok) : *std::max_element(codes.begin(), codes.end());
}

bool PortFleet::needsPassword() const
{
    return options.command == CliOptions::Register ||
           (options.command == CliOptions::Restore && !options.dryRun);
}

int PortFleet::run()
{
    // Asked here, in the thread of the terminal, and once for the station.
    if (needsPassword()) {
        const PasswordPrompt::Answer answer = PasswordPrompt(passwordDigest).ask();
        if (answer != PasswordPrompt::Granted) {
            err << PasswordPrompt::refusal(answer) << '\n';
            err.flush();
            return CliOptions::PasswordRefused;
        }
    }
    // Sized before the threads start; each thread writes its own element, and worst() reads them
    // after every wait has succeeded.
    QVector<int> codes(options.ports.size(), CliOptions::Ok);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < options.ports.size(); ++i) {
        threads.emplace_back(QThread::create([this, i, &codes] { codes[i] = runPort(i); }));
        threads.back()->start();
    }
    // This thread's events carry the interruption meanwhile.
    for (const auto &thread : threads) {
        // wait() gives up after 5 ms, so a pending interruption is handled between tries instead
        // of after the thread ends.
        while (!thread->wait(5))
            QCoreApplication::processEvents();
    }
    return worst(codes);
}

int PortFleet::runPort(int index)
{
    CliOptions own = options;
    own.port = options.ports.at(index);
    PrefixedLines outLines(outSink, own.port);
    PrefixedLines errLines(errSink, own.port);
    QTextStream out(&outLines);
    QTextStream err(&errLines);
    int code = CliOptions::Ok;
    {
        CliRunner runner(own, passwordDigest, out, err);
        runner.grantPassword();
        {
            QMutexLocker locker(&lock);
            runners[index] = &runner;
            // An interrupt() that came earlier found a null pointer here; the flag, read under the
            // same lock, passes it on.
            if (interrupted)
                runner.interrupt();
        }
        code = runner.run();
        QMutexLocker locker(&lock);
        // Cleared under the lock before the runner is destroyed, so interrupt() cannot call one
        // that is gone.
        runners[index] = nullptr;
    }
    out.flush();
    err.flush();
    return code;
}

void PortFleet::interrupt()
{
    QMutexLocker locker(&lock);
    interrupted = true;
    for (CliRunner *runner : qAsConst(runners))
        if (runner != nullptr)
            runner->interrupt();
}
