#include "transactionrecorder.h"

#include "device/modbusmaster.h"
#include "wiretap.h"

#include <QRegularExpression>

TransactionRecorder::TransactionRecorder(ModbusMaster &master) : master(master)
{
    connect(
        &master, &Modbus::setModbusInfo, this, [this](const QString &s) { takeStatus(s); },
        Qt::DirectConnection);
    attachLists();
}

void TransactionRecorder::attachLists()
{
    attachList(&ModbusMaster::I_Values, QStringLiteral("I_Values"));
    attachList(&ModbusMaster::P_Values, QStringLiteral("P_Values"));
    attachList(&ModbusMaster::V_Values, QStringLiteral("V_Values"));
    attachList(&ModbusMaster::Freq_Values, QStringLiteral("Freq_Values"));
    attachList(&ModbusMaster::O_Values, QStringLiteral("O_Values"));
    attachList(&ModbusMaster::K_Values, QStringLiteral("K_Values"));
    attachList(&ModbusMaster::Vc_Values, QStringLiteral("Vc_Values"));
    attachList(&ModbusMaster::R_Values, QStringLiteral("R_Values"));
    attachList(&ModbusMaster::Reg_Values, QStringLiteral("Reg_Values"));
    attachNumber(&ModbusMaster::Mode_Value, QStringLiteral("Mode_Value"));
    attachNumber(&ModbusMaster::defaultConfig, QStringLiteral("defaultConfig"));
    connect(
        &master, &ModbusMaster::AvgTime_Value, this,
        [this](const QString &s) { takeList(QStringLiteral("AvgTime_Value"), {s}); },
        Qt::DirectConnection);
}

void TransactionRecorder::attachList(void (ModbusMaster::*signal)(QStringList), const QString &name)
{
    connect(
        &master, signal, this, [this, name](const QStringList &list) { takeList(name, list); },
        Qt::DirectConnection);
}

void TransactionRecorder::attachNumber(void (ModbusMaster::*signal)(int), const QString &name)
{
    connect(
        &master, signal, this,
        [this, name](int value) { takeList(name, {QString::number(value)}); },
        Qt::DirectConnection);
}

void TransactionRecorder::setObserver(Observer o)
{
    std::lock_guard<std::mutex> guard(lock);
    observer = std::move(o);
}

QVector<TransactionRecorder::Transaction> TransactionRecorder::transactions() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

QVector<TransactionRecorder::Transaction> TransactionRecorder::takeTransactions()
{
    std::lock_guard<std::mutex> guard(lock);
    QVector<Transaction> out;
    out.swap(log);
    return out;
}

int TransactionRecorder::count() const
{
    std::lock_guard<std::mutex> guard(lock);
    return log.size();
}

QString TransactionRecorder::plainText(const QString &status)
{
    QString text = status;
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

void TransactionRecorder::takeList(const QString &name, const QStringList &list)
{
    std::lock_guard<std::mutex> guard(lock);
    pending.insert(name, list);
}

void TransactionRecorder::takeStatus(const QString &status)
{
    Transaction t{WireTap::nowNs(), plainText(status), master.currentTab.load(), {}};
    Observer current;
    {
        std::lock_guard<std::mutex> guard(lock);
        t.lists.swap(pending);
        log.append(t);
        current = observer;
    }
    if (current)
        current(t);
}
