#pragma once

#include "boardfaultlog.h"
#include "transactionrecorder.h"
#include "valuemodel.h"
#include "wirelog.h"

#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVector>

// Checks a run against the faulty board transaction by transaction. Three
// records of the same run arrive in pieces and are matched in order: the
// board's log of the faults it applied, the wire tap's exchanges, and the
// tool's outcomes with the values it published. For each transaction: the
// outcome must be the one the faults call for, only a reply that is
// correct on the wire may be accepted, and only the board's reply to that
// very request: the bytes the board sent are traced, by the lengths it
// logged, to the request each of them answered, so a late reply taken for
// the next request's answer shows. The published values must be the ones
// of the latest accepted replies.
class SoakChecker
{
public:
    // Poll index of a read, by (tab, (address, count)).
    using ReadKey = QPair<int, QPair<int, int>>;

    SoakChecker(const QMap<ReadKey, int> &reads, const QMap<int, int> &registerCounts,
                int responseTimeoutMs);

    void add(const QVector<WireLog::Exchange> &exchanges);
    void add(const QVector<TransactionRecorder::Transaction> &transactions);
    void add(const QList<BoardFaultLog::Entry> &entries);
    // Checks every transaction for which all three records have arrived.
    void checkArrived();

    int checked() const { return checkedCount; }
    int failureCount() const { return failures; }
    QStringList firstFailures() const { return failureTexts; }
    // How many transactions ended in each kind of outcome, by its name.
    QMap<QString, int> outcomeCounts() const { return outcomes; }
    QMap<QString, int> faultCounts() const { return faults; }

private:
    // An outcome a transaction may end in: its kind and, for an exception,
    // the code.
    struct Expected
    {
        Outcome::Kind kind;
        int exceptionCode;
    };

    // A reply the board sent: which request it answered and where it lies
    // in the stream of bytes the board sent.
    struct SentReply
    {
        BoardFaultLog::Entry entry;
        qint64 from = 0;
    };

    void checkOne(const WireLog::Exchange &x, const TransactionRecorder::Transaction &t,
                  const BoardFaultLog::Entry &b);
    QString foreignReply(const WireLog::Exchange &x, qint64 own) const;
    QList<Expected> expectedOutcomes(const BoardFaultLog::Entry &b) const;
    static bool matches(const Outcome &outcome, const Expected &expected);
    static QString nameOf(Outcome::Kind kind, int exceptionCode);
    bool replyValid(const WireLog::Exchange &x, int count) const;
    void checkLists(const TransactionRecorder::Transaction &t);
    void countFaults(const BoardFaultLog::Entry &b);
    void fail(const QString &text);

    QMap<ReadKey, int> reads;
    ValueModel model;
    int timeoutMs;
    QVector<WireLog::Exchange> exchanges;
    QVector<TransactionRecorder::Transaction> transactions;
    QList<BoardFaultLog::Entry> entries;
    // Bytes the board sent for the requests checked so far: where the reply
    // to the next one starts in the board's stream.
    qint64 boardStream = 0;
    QList<SentReply> recentReplies;
    int checkedCount = 0;
    int failures = 0;
    QStringList failureTexts;
    QMap<QString, int> outcomes;
    QMap<QString, int> faults;
};
