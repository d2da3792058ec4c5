#pragma once

#include "device/boardvalue.h"
#include "device/modbusmaster.h"
#include "protocol/outcome.h"
#include "support/boardprocess.h"
#include "support/masterrig.h"
#include "support/waits.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Lives in the test's thread, so the master's signals from the tick thread
// arrive queued, as they do in the window.
class Recorder : public QObject
{
    Q_OBJECT
public:
    explicit Recorder(ModbusMaster &m);

    QStringList currents, powers, voltages, frequency, sensitivities, coefficients, registration;
    QStringList messages, statuses;
    // Each transaction's outcome, for the checks that decide on its kind.
    QList<Outcome> outcomes;
    QList<bool> online;
    int mode = -1;
    int runningMode = -1;
    QString periods;

private:
    void take(const QString &name, const QStringList &values);
};

// Board, master and tick thread, stopped in order whatever the test does.
class Rig : public MasterRig
{
public:
    // The master's reply time-out is long unless a test of time-outs gives
    // its own: the board answers in milliseconds, but on a busy machine a
    // reply may take far longer, and a test that wants it must not see it
    // time out.
    bool start(const QStringList &boardArguments = {},
               const QString &timeoutMs = QString::number(Waits::ReplyTimeoutMs));
    void connectOn(int tab);
    ~Rig();

    // The requests the board has served so far, one "fc F addr A count C"
    // line each, in order (the board runs with --verbose).
    QStringList boardRequests();
    // The registers of every block write the board served at `address`, in
    // order, and of every single write there as one-entry lists.
    QList<QList<int>> boardWrites(int address);
    // Waits until the board has served `more` requests beyond those it has
    // served so far; false if it never did. The board keeps answering the
    // polls, and a write the master has queued goes out ahead of them: once
    // they are served, a write that was asked for is on the board's list,
    // and one that is not never was.
    bool servesMore(int more);
    // Serves every value and status the master has queued for this thread
    // so far: after a Disconnect, all that its connection will ever send.
    static void serveQueued();
    // After a Disconnect: serves what the master queued before it, then
    // stops the board, whose log is complete once it has exited. False if
    // the board did not exit by itself.
    bool endRun();

    BoardProcess board;
    Recorder seen{master};
};

// The raw value of this name in a board's values; 0xDEADBEEF, which no
// test writes, when it is missing.
quint32 valueOf(const BoardValues &values, const QString &name);
