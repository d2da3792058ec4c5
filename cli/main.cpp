/*
 * Turns the arguments into options, then either prints their text and exits or runs the command.
 * Several ports go through a PortFleet, anything else through a single CliRunner, and arrived() is
 * connected to interrupt() before run() starts.
 */
#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "cli/interruption.h"
#include "cli/portfleet.h"
#include "device/passwordcheck.h"
#include "protocol/logformat.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    // Must exist before Interruption, whose notifier or timer needs this thread's event
    // dispatcher.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx57rv-cli"));
    const CliOptions options(QCoreApplication::arguments());
    if (options.outcome() != CliOptions::Run) {
        // A refusal goes to stderr with UsageError, other text to stdout with Ok, so a script
        // reading stdout gets no refusals.
        std::FILE *out = options.outcome() == CliOptions::Refuse ? stderr : stdout;
        std::fputs(options.text().toLocal8Bit().constData(), out);
        return options.outcome() == CliOptions::Refuse ? CliOptions::UsageError : CliOptions::Ok;
    }
    installLogFormat();
    // The engine's own debug lines are for the window's log; QT_LOGGING_RULES
    // can still switch them on.
    QLoggingCategory::setFilterRules(QStringLiteral("qx57rv.*.debug=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    Interruption interruption;
    // Records takes the single runner even when several ports are given.
    if (options.ports.size() > 1 && options.command != CliOptions::Records) {
        PortFleet fleet(options, PasswordCheck::compiledDigest(), out, err);
        QObject::connect(&interruption, &Interruption::arrived, &interruption,
                         [&fleet] { fleet.interrupt(); });
        return fleet.run();
    }
    CliRunner runner(options, PasswordCheck::compiledDigest(), out, err);
    QObject::connect(&interruption, &Interruption::arrived, &interruption,
                     [&runner] { runner.interrupt(); });
    return runner.run();
}
