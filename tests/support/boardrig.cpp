/*
 * Joins a running board to a ticking master and records what the master reports. Rig::start()
 * launches the board and sets the master up, and connectOn() then opens the connection. From there
 * results are seen from two sides: Recorder keeps the master's signals, and the request and write
 * lists are parsed from the board's verbose log.
 */
#include "support/boardrig.h"

#include "support/mastersignals.h"
#include "support/waits.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtCore/qtestsupport_core.h>

Recorder::Recorder(ModbusMaster &m)
{
    MasterSignals::connectValues(
        m, this, [this](const QString &name, const QStringList &values) { take(name, values); });
    connect(&m, &ModbusMaster::isOnline, this, [this](bool b) { online << b; });
    connect(&m, &ModbusMaster::modbusOKMessage, this, [this](QString s) { messages << s; });
    // The window shows a refusal in the same message box.
    connect(&m, &ModbusMaster::saveRefused, this, [this](QString s) { messages << s; });
    connect(&m, &Modbus::setModbusInfo, this, [this](QString s) { statuses << s; });
    connect(&m, &Modbus::transactionEnded, this, [this](const Outcome &o) { outcomes << o; });
}

void Recorder::take(const QString &name, const QStringList &values)
{
    // Each list signal replaces its list, so only the latest values are kept. A name missing from
    // the map yields a null pointer and falls through to the single values; one matched nowhere,
    // such as "O_Values", is dropped.
    const QMap<QString, QStringList *> lists = {
        {QStringLiteral("I_Values"), &currents},       {QStringLiteral("P_Values"), &powers},
        {QStringLiteral("V_Values"), &voltages},       {QStringLiteral("Freq_Values"), &frequency},
        {QStringLiteral("R_Values"), &sensitivities},  {QStringLiteral("K_Values"), &coefficients},
        {QStringLiteral("Reg_Values"), &registration},
    };
    if (QStringList *list = lists.value(name))
        *list = values;
    else if (name == QLatin1String("Mode_Value"))
        mode = values.value(0).toInt();
    else if (name == QLatin1String("defaultConfig"))
        runningMode = values.value(0).toInt();
    else if (name == QLatin1String("AvgTime_Value"))
        periods = values.value(0);
}

bool Rig::start(const QStringList &boardArguments, const QString &timeoutMs)
{
    if (!board.start(QStringList{"--verbose"} + boardArguments))
        return false;
    qputenv("QX57RV_COM4", board.linkPath().toLocal8Bit());
    master.setNewScanRate("40");
    master.setNewResponseTimeout(timeoutMs);
    return true;
}

void Rig::connectOn(int tab)
{
    master.tabChanged(tab);
    master.openConnection();
}

Rig::~Rig()
{
    // `seen` and `board` are destroyed before the base class destructor runs, so the ticks and the
    // connection must end here, while both still exist. The base's own stop() then returns at
    // once.
    stop();
}

QStringList Rig::boardRequests()
{
    static const QRegularExpression request(QStringLiteral("(fc \\d+ addr \\d+ count \\d+)"));
    QStringList requests;
    const QList<QByteArray> lines = board.standardError().split('\n');
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = request.match(QString::fromLatin1(line));
        if (match.hasMatch())
            requests << match.captured(1);
    }
    return requests;
}

QList<QList<int>> Rig::boardWrites(int address)
{
    // With address 40, a line containing "fc 16 addr 40 count 2 values 7 9:" gives the entry {7,
    // 9}. Reads have other function codes and never match.
    const QRegularExpression write(
        QStringLiteral("fc (?:6|16) addr %1 count \\d+ values? ([\\d ]+):").arg(address));
    QList<QList<int>> writes;
    const QList<QByteArray> lines = board.standardError().split('\n');
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = write.match(QString::fromLatin1(line));
        if (!match.hasMatch())
            continue;
        QList<int> registers;
        for (const QString &value : match.captured(1).split(' ', Qt::SkipEmptyParts))
            registers << value.toInt();
        writes << registers;
    }
    return writes;
}

bool Rig::servesMore(int more)
{
    // Counted on entry, so with 7 requests served and `more` at 3 it waits for 10. qWaitFor() runs
    // the event loop meanwhile, so queued signals reach the recorder during the wait.
    const int served = boardRequests().size();
    return QTest::qWaitFor([&] { return boardRequests().size() >= served + more; }, Waits::EventMs);
}

void Rig::serveQueued()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool Rig::endRun()
{
    serveQueued();
    return board.stop() == 0;
}

quint32 valueOf(const BoardValues &values, const QString &name)
{
    // The first entry of that name wins if there are several.
    for (const BoardValue &v : values)
        if (v.name == name)
            return v.raw;
    return 0xDEADBEEF;
}
