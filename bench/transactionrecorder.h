#pragma once

#include "protocol/outcome.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <mutex>

class ModbusMaster;

// Records, in the thread where the engine reports them, the outcome that
// ends each transaction together with the tab it ran on and the value lists
// the decoder published just before it.
class TransactionRecorder : public QObject
{
    Q_OBJECT
public:
    struct Transaction
    {
        qint64 ns = 0; // monotonic time the outcome was reported
        Outcome outcome;
        int function = 0; // the request's Modbus function code
        int tab = 0;
        QMap<QString, QStringList> lists; // by signal name, e.g. "I_Values"
    };
    // Called in the tick thread after each transaction is recorded.
    using Observer = std::function<void(const Transaction &)>;

    explicit TransactionRecorder(ModbusMaster &master);

    void setObserver(Observer observer);
    QVector<Transaction> transactions() const;
    // The same, handed over and forgotten, for runs too long to keep them.
    QVector<Transaction> takeTransactions();
    int count() const;

private:
    void takeList(const QString &name, const QStringList &list);
    void takeOutcome(const Outcome &outcome, int function);

    ModbusMaster &master;
    mutable std::mutex lock;
    QMap<QString, QStringList> pending;
    QVector<Transaction> log;
    Observer observer;
};
