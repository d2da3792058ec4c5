/*
 * Passes each toggle of a checkable action to the master through apply(), which also stores it
 * once useSettings() has supplied the settings.
 */
#include "ui/everytabaction.h"

#include "device/modbusmaster.h"

#include <QSettings>

namespace {
const char *const Key = "view/measureOnEveryTab";
}

EveryTabAction::EveryTabAction(ModbusMaster *master, QObject *parent)
    : QAction(tr("&Measure on every tab"), parent), master(master)
{
    setCheckable(true);
    setObjectName(QStringLiteral("measureOnEveryTab"));
    setStatusTip(tr("Read the measured values on every tab, for the trend and the recording"));
    connect(this, &QAction::toggled, this, &EveryTabAction::apply);
}

void EveryTabAction::useSettings(QSettings *remembered)
{
    // Cleared so that setChecked() does not write the value just read back. A stored false leaves
    // an unchecked action as it is and sends the master nothing.
    settings = nullptr;
    setChecked(remembered->value(QLatin1String(Key), false).toBool());
    settings = remembered;
}

void EveryTabAction::apply(bool on)
{
    master->measureOnEveryTab(on);
    if (settings != nullptr)
        settings->setValue(QLatin1String(Key), on);
}
