#include "app/shutdown.h"
#include "app/timer.h"
#include "device/modbusmaster.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The master and its tick thread live until the process ends; they are
    // never deleted, and the static pointers keep them reachable to the end.
    static ModbusMaster *const master = new ModbusMaster;
    static Timer *const timer = new Timer(master);
    timer->start();

    MainWindow window(master);
    window.show();
    window.loginAdmin();
    const int exitCode = app.exec();

    // Before the window and the application object go: nothing may tick the
    // engine or hold the port past this point.
    shutDown(*timer, *master);
    return exitCode;
}
