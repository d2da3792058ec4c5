#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ModbusMaster;

// The master's value signals, written out once for the tests and the
// measurements: each is passed on under its signal's name ("I_Values",
// "Mode_Value", ...) with its values as texts, a number or a single text as
// a list of one.
namespace MasterSignals {

using Sink = std::function<void(const QString &name, const QStringList &values)>;

// Connects every value signal of `master` to `sink`, called in `receiver`'s
// thread as `type` says.
void connectValues(ModbusMaster &master, QObject *receiver, const Sink &sink,
                   Qt::ConnectionType type = Qt::AutoConnection);

} // namespace MasterSignals
