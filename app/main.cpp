#include "app/commandline.h"
#include "device/modbusmaster.h"
#include "protocol/logformat.h"
#include "protocol/shutdown.h"
#include "protocol/timer.h"
#include "ui/connectiontab.h"
#include "ui/everytabaction.h"
#include "ui/mainwindow.h"
#include "ui/productionrecords.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>

namespace {

// Read before any window exists, so that --help, --version and a refused
// option work without a display.
CommandLine readCommandLine(int argc, char **argv)
{
    QCoreApplication probe(argc, argv);
    return CommandLine(QCoreApplication::arguments());
}

// The command line's choices go through the Connection tab, so that the
// page shows what the master uses.
void applyStartOptions(ConnectionTab &page, const StartOptions &options)
{
    if (!options.port.isEmpty())
        page.selectPort(options.port);
    if (!options.slaveId.isEmpty())
        page.selectSlaveId(options.slaveId);
    if (!options.baudRate.isEmpty())
        page.selectBaudRate(options.baudRate);
    if (!options.parity.isEmpty())
        page.selectParity(options.parity);
}

// The window repaints a few small labels several times a second. With X's
// shared-memory images every repaint first waits for the X server to be
// done with the last one, a round trip that wakes two threads; sending the
// few pixels down the socket costs less. A user's own setting stands.
void sendImagesThroughTheSocket()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace

int main(int argc, char **argv)
{
    const CommandLine commandLine = readCommandLine(argc, argv);
    if (commandLine.outcome() != CommandLine::Run) {
        std::FILE *out = commandLine.outcome() == CommandLine::Refuse ? stderr : stdout;
        std::fputs(commandLine.text().toLocal8Bit().constData(), out);
        return commandLine.exitCode();
    }

    installLogFormat();
    sendImagesThroughTheSocket();
    QApplication app(argc, argv);
    // The master and its tick thread live until the process ends; they are
    // never deleted, and the static pointers keep them reachable to the end.
    static ModbusMaster *const master = new ModbusMaster;
    static Timer *const timer = new Timer(master);
    timer->start();

    MainWindow window(master);
    // ~/.config/qx57rv-config/qx57rv-config.ini: the port chosen last. A
    // port given on the command line (the demo's, a script's) is used for
    // this run only and leaves the remembered one alone.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "qx57rv-config",
                       "qx57rv-config");
    if (commandLine.options().port.isEmpty())
        window.connectionPage()->usePortMemory(&settings);
    applyStartOptions(*window.connectionPage(), commandLine.options());
    window.records()->useSettings(&settings);
    window.everyTabChoice()->useSettings(&settings);
    if (!commandLine.options().database.isEmpty())
        window.records()->setCommandLineLocation(commandLine.options().database);
    window.show();
    if (commandLine.options().connect)
        window.connectBoard();
    window.loginAdmin();
    const int exitCode = app.exec();

    // Before the window and the application object go: nothing may tick the
    // engine or hold the port past this point.
    shutDown(*timer, *master);
    return exitCode;
}
