#pragma once

#include "device/scanplan.h"

#include <QList>
#include <functional>

class ModbusMaster;

// Walks a scan plan with the master: connects at each step's address and
// line setting, waits a short time for the running-mode flag (the one read
// every tab sends), and reads the registration block of a board that
// answers. Only reads go out: no tab is selected while it runs.
class BoardFinder
{
public:
    struct Found
    {
        ScanPlan::Step step;
        quint32 serialNumber = 0;
        quint32 configurationCode = 0;
    };
    // Called after each step with the steps done and the total; returning
    // false cancels the search.
    using Progress = std::function<bool(int done, int total)>;
    // Called for each board as soon as it is found.
    using Report = std::function<void(const Found &board)>;

    BoardFinder(ModbusMaster &master, int perAddressMs) : master(master), perAddressMs(perAddressMs)
    {
    }

    // The boards found; the master is disconnected afterwards, with every
    // setting the search changed (tab, pace, address, line) as it was.
    QList<Found> run(const ScanPlan &plan, const Progress &progress = {},
                     const Report &report = {});

private:
    bool tryStep(const ScanPlan::Step &step, Found *found);

    ModbusMaster &master;
    int perAddressMs;
};
