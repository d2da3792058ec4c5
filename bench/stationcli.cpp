// qx57rv-stationcli: qx57rv-cli as a station runs it, several ports and
// interruption included, but with the test kit's calibration password
// instead of the one compiled into the program, so that a bench can
// register boards without the lab's password. See README.md
// (bench/stationload).
#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "cli/interruption.h"
#include "cli/portfleet.h"
#include "support/testpassword.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx57rv-cli"));
    const CliOptions options(QCoreApplication::arguments());
    if (options.outcome() != CliOptions::Run) {
        std::fputs(options.text().toLocal8Bit().constData(), stderr);
        return options.outcome() == CliOptions::Refuse ? CliOptions::UsageError : CliOptions::Ok;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("qx57rv.*.debug=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    Interruption interruption;
    // As qx57rv-cli: a fleet of runners for several ports, one runner
    // otherwise.
    if (options.ports.size() > 1 && options.command != CliOptions::Records) {
        PortFleet fleet(options, TestPassword::digest(), out, err);
        QObject::connect(&interruption, &Interruption::arrived, &interruption,
                         [&fleet] { fleet.interrupt(); });
        return fleet.run();
    }
    CliRunner runner(options, TestPassword::digest(), out, err);
    QObject::connect(&interruption, &Interruption::arrived, &interruption,
                     [&runner] { runner.interrupt(); });
    return runner.run();
}
