#pragma once

#include <QAction>

class ModbusMaster;
class QSettings;

// View > Measure on every tab: while checked, the measured values are read
// on every tab, so the trend and a recording go on while the user sets up
// or calibrates the board. Off, each tab polls only its own values. The
// choice is kept in the window's settings once they are given.
class EveryTabAction : public QAction
{
    Q_OBJECT
public:
    EveryTabAction(ModbusMaster *master, QObject *parent);

    // Takes the remembered choice and remembers every change from now on.
    void useSettings(QSettings *remembered);

private:
    void apply(bool on);

    ModbusMaster *master;
    QSettings *settings = nullptr;
};
