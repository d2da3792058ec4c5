#pragma once

#include "device/board.h"
#include "device/scanplan.h"

#include <QList>
#include <chrono>
#include <functional>

class ModbusMaster;

// Walks a scan plan with the master: connects at each step's address and
// line setting, waits for the engine's outcome of the running-mode read
// (the one read every tab sends), and reads the registration block of a
// board that answers. Only reads go out: no tab is selected while it runs.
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

    explicit BoardFinder(ModbusMaster &master) : master(master) {}

    // The engine's tick while a search runs, in the window as on the
    // command line.
    static constexpr std::chrono::microseconds SearchTick{500};

    // The tick the engine counts its waits in. Every wait of the search is
    // a whole number of these; nothing else here knows the tick.
    static qint64 engineTickUs() { return SearchTick.count(); }
    // What the tries from step `from` on take with this engine: the time
    // left of a search that has done `from` steps.
    static qint64 timeLeftUs(const ScanPlan &plan, int from);

    // The boards found; the master is disconnected afterwards, with every
    // setting the search changed (tab, pace, time-out, address, line) as
    // it was.
    QList<Found> run(const ScanPlan &plan, const Progress &progress = {},
                     const Report &report = {});

private:
    bool tryStep(Board &board, const ScanPlan::Step &step, qint64 tryUs, Found *found);
    bool waitForRunningMode(Board &board, const Board::Line &line, qint64 tryUs);
    void readRegistration(Board &board, qint64 tryUs, Found *found);

    ModbusMaster &master;
};
