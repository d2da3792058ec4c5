#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The combinations a board search tries: every slave address of a range at
// every chosen line setting, line setting by line setting, so the port is
// set up again only when the line changes.
class ScanPlan
{
public:
    struct Step
    {
        int slave = 1;
        unsigned baudRate = 19200;
        QString parity; // "None", "Odd", "Even", as the Connection tab names them
    };

    // The rates and parities the board can be set to.
    static QList<unsigned> supportedBaudRates() { return {9600, 19200, 38400, 57600}; }
    static QStringList supportedParities()
    {
        return {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")};
    }

    // Empty lists mean every supported rate or parity; rates and parities
    // the board does not support, and addresses outside 1..247, are left out.
    ScanPlan(int firstSlave, int lastSlave, const QList<unsigned> &baudRates = {},
             const QStringList &parities = {});

    const QList<Step> &steps() const { return planned; }

private:
    QList<Step> planned;
};
