/*
 * Funnels the master's differently typed value signals into one callback that takes a name and a
 * list of texts. connectValues() makes one connection per signal, through a helper for lists and
 * another for numbers. Receivers such as Recorder::take() tell the signals apart by name alone, so
 * the texts here must match theirs exactly.
 */
#include "support/mastersignals.h"

#include "device/modbusmaster.h"

namespace MasterSignals {

namespace {

void connectList(ModbusMaster &master, void (ModbusMaster::*signal)(QStringList),
                 const QString &name, QObject *receiver, const Sink &sink, Qt::ConnectionType type)
{
    // The lambda holds its own copies of the sink and the name, so the caller's may go once this
    // returns. Whatever the sink refers to must last as long as the connection, which ends with
    // `receiver`.
    QObject::connect(
        &master, signal, receiver, [sink, name](const QStringList &list) { sink(name, list); },
        type);
}

void connectNumber(ModbusMaster &master, void (ModbusMaster::*signal)(int), const QString &name,
                   QObject *receiver, const Sink &sink, Qt::ConnectionType type)
{
    // A value of 3 reaches the sink as the list {"3"}.
    QObject::connect(
        &master, signal, receiver,
        [sink, name](int value) { sink(name, {QString::number(value)}); }, type);
}

} // namespace

void connectValues(ModbusMaster &master, QObject *receiver, const Sink &sink,
                   Qt::ConnectionType type)
{
    // Connecting the same receiver twice delivers every value twice, since Qt cannot recognise a
    // repeated lambda connection.
    connectList(master, &ModbusMaster::I_Values, QStringLiteral("I_Values"), receiver, sink, type);
    connectList(master, &ModbusMaster::P_Values, QStringLiteral("P_Values"), receiver, sink, type);
    connectList(master, &ModbusMaster::V_Values, QStringLiteral("V_Values"), receiver, sink, type);
    connectList(master, &ModbusMaster::Freq_Values, QStringLiteral("Freq_Values"), receiver, sink,
                type);
    connectList(master, &ModbusMaster::O_Values, QStringLiteral("O_Values"), receiver, sink, type);
    connectList(master, &ModbusMaster::K_Values, QStringLiteral("K_Values"), receiver, sink, type);
    connectList(master, &ModbusMaster::Vc_Values, QStringLiteral("Vc_Values"), receiver, sink,
                type);
    connectList(master, &ModbusMaster::R_Values, QStringLiteral("R_Values"), receiver, sink, type);
    connectList(master, &ModbusMaster::Reg_Values, QStringLiteral("Reg_Values"), receiver, sink,
                type);
    connectNumber(master, &ModbusMaster::Mode_Value, QStringLiteral("Mode_Value"), receiver, sink,
                  type);
    connectNumber(master, &ModbusMaster::defaultConfig, QStringLiteral("defaultConfig"), receiver,
                  sink, type);
    // Connected directly because its argument is a single text, which fits neither helper.
    QObject::connect(
        &master, &ModbusMaster::AvgTime_Value, receiver,
        [sink](const QString &text) { sink(QStringLiteral("AvgTime_Value"), {text}); }, type);
}

} // namespace MasterSignals
