#pragma once

#include "device/scanplan.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// The command line of qx57rv-cli: a command, its argument and the options.
// Needs a QCoreApplication for the program name in the help text.
class CliOptions
{
    Q_DECLARE_TR_FUNCTIONS(CliOptions)
public:
    enum Outcome { Run, ShowText, Refuse };
    enum Command { Scan, Read, Save, Restore, Register, Records };
    // Exit codes, one per outcome.
    enum ExitCode {
        Ok = 0,
        BoardError = 1,
        UsageError = 2,
        PortError = 3,
        PasswordRefused = 4,
        RecordsError = 5
    };

    // arguments: the program name first, as QCoreApplication::arguments().
    explicit CliOptions(const QStringList &arguments);

    Outcome outcome() const { return result; }
    // The help or version text (ShowText), or why the line was refused.
    QString text() const { return message; }

    Command command = Read;
    QString file; // save, restore
    QString port = QStringLiteral("COM1");
    // Every --port and --ports given, in order; port is the first. With more
    // than one the command runs on each at once.
    QStringList ports{QStringLiteral("COM1")};
    int slave = 1;
    unsigned baudRate = 19200;
    QString parity = QStringLiteral("Even");
    int timeoutMs = 300;
    // Extra quiet time after each reply, beyond the line's own silence.
    int gapMs = 0;
    // read
    int everyMs = 0;
    int count = 0; // 0: once without --every, endless with it
    // restore
    bool dryRun = false;
    bool withRegistration = false;
    bool allowOtherSerial = false;
    bool force = false;
    bool stopAtFirst = false;
    // scan
    int firstSlave = 1;
    int lastSlave = 247;
    QList<unsigned> scanBaudRates;
    QStringList scanParities;
    // What a board is given to answer at each address after the wire time:
    // --timeout when given. It was the time per address before the wire time
    // was counted; a station that raised it for a slow board still gives that
    // board at least as long.
    int scanAllowanceMs = ScanPlan::defaultAllowanceMs;
    // The tries of a scan, in order, with the time each is given.
    ScanPlan scanPlan() const
    {
        return ScanPlan(firstSlave, lastSlave, scanBaudRates, scanParities, scanAllowanceMs);
    }
    // register
    QString serial, firmware, code, counterFile;
    bool serialFromRecords = false;
    // records, and every write: where the production records are (empty:
    // QX57RV_DATABASE, or the station's own SQLite file)
    QString database;
    QString since, station; // records filters; serial above filters too

private:
    void parse(const QStringList &arguments);
    bool refuse(const QString &why);
    bool readCommand(const QStringList &positional);
    bool readLine(const QString &slaveValue, const QString &baudValue, const QString &parityValue);
    bool readPorts(const QStringList &values);
    static bool toNumber(const QString &text, int lowest, int highest, int *number);
    static QString parityName(const QString &text);
    bool checkRegister();
    bool checkRecordsFilter();

    Outcome result = Run;
    QString message;
};
