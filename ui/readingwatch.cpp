#include "ui/readingwatch.h"

#include "device/modbusmaster.h"
#include "ui/valuelabel.h"

#include <QWidget>

ReadingWatch::ReadingWatch(QWidget *page, ModbusMaster *master) : QObject(page), page(page)
{
    connect(master, &ModbusMaster::isOnline, this, &ReadingWatch::boardAnswers);
    connect(master, &ModbusMaster::portFailed, this, [this] { setStale(true); });
    // The page empties its labels for a new connection: nothing is left to
    // be stale.
    connect(master, &ModbusMaster::readingsCleared, this, [this] { stale = false; });
}

void ReadingWatch::boardAnswers(bool online)
{
    setStale(!online);
}

void ReadingWatch::setStale(bool on)
{
    if (on == stale)
        return;
    stale = on;
    ValueLabel::setStaleIn(page, on);
}
