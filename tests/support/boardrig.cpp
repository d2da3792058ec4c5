#include "support/boardrig.h"

#include <QRegularExpression>

Recorder::Recorder(ModbusMaster &m)
{
    connect(&m, &ModbusMaster::I_Values, this, [this](QStringList l) { currents = l; });
    connect(&m, &ModbusMaster::P_Values, this, [this](QStringList l) { powers = l; });
    connect(&m, &ModbusMaster::V_Values, this, [this](QStringList l) { voltages = l; });
    connect(&m, &ModbusMaster::Freq_Values, this, [this](QStringList l) { frequency = l; });
    connect(&m, &ModbusMaster::R_Values, this, [this](QStringList l) { sensitivities = l; });
    connect(&m, &ModbusMaster::K_Values, this, [this](QStringList l) { coefficients = l; });
    connect(&m, &ModbusMaster::Reg_Values, this, [this](QStringList l) { registration = l; });
    connect(&m, &ModbusMaster::Mode_Value, this, [this](int i) { mode = i; });
    connect(&m, &ModbusMaster::AvgTime_Value, this, [this](QString s) { periods = s; });
    connect(&m, &ModbusMaster::defaultConfig, this, [this](int i) { runningMode = i; });
    connect(&m, &ModbusMaster::isOnline, this, [this](bool b) { online << b; });
    connect(&m, &ModbusMaster::modbusOKMessage, this, [this](QString s) { messages << s; });
    // The window shows a refusal in the same message box.
    connect(&m, &ModbusMaster::saveRefused, this, [this](QString s) { messages << s; });
    connect(&m, &Modbus::setModbusInfo, this, [this](QString s) { statuses << s; });
}

bool Rig::start(const QStringList &boardArguments, const QString &timeoutMs)
{
    if (!board.start(QStringList{"--verbose"} + boardArguments))
        return false;
    qputenv("QX57RV_COM4", board.linkPath().toLocal8Bit());
    master.setNewScanRate("40");
    master.setNewResponseTimeout(timeoutMs);
    timer.start();
    return true;
}

void Rig::connectOn(int tab)
{
    master.tabChanged(tab);
    master.openConnection();
}

Rig::~Rig()
{
    timer.requestStop();
    timer.wait();
    master.closeConnection();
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
