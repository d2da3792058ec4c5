#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <mutex>

class ModbusMaster;

// Records, in the tick thread where the engine emits them, the status text
// that ends each transaction together with the tab it ran on and the value
// lists the decoder published just before it.
class TransactionRecorder : public QObject
{
    Q_OBJECT
public:
    struct Transaction
    {
        qint64 ns = 0; // monotonic time the status was emitted
        QString status;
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
    // Status texts without their colour tags.
    static QString plainText(const QString &status);

private:
    void attachLists();
    void attachList(void (ModbusMaster::*signal)(QStringList), const QString &name);
    void attachNumber(void (ModbusMaster::*signal)(int), const QString &name);
    void takeList(const QString &name, const QStringList &list);
    void takeStatus(const QString &status);

    ModbusMaster &master;
    mutable std::mutex lock;
    QMap<QString, QStringList> pending;
    QVector<Transaction> log;
    Observer observer;
};
