#pragma once

#include "device/modbusmaster.h"

#include <QSignalSpy>

#include <memory>
#include <vector>

// Whether a tab has been given the board's values: each of the master's
// value signals that fill the tab's page has come at least once since the
// helper was made (or cleared). Made before the page is shown or connected,
// it is connected after the page's own slots, so the page holds the values
// by the time the helper sees them.
class TabFilled
{
public:
    TabFilled(ModbusMaster &master, int tab);

    // Waits until every one of the tab's value signals has come, far longer
    // than the board needs; false if one never came (or the tab has none).
    bool wait();
    // Forgets what came: the next wait() is for values read from now on.
    void clear();

private:
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};
