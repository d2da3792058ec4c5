/*
 * Queues three records of a run and compares them by position, one transaction at a time. The
 * add() overloads only append; checkArrived() passes each complete triple to checkOne(), which
 * tests the outcome, the origin of the reply bytes, the reply itself and the published lists. The
 * byte position in the board's stream, the recent replies and the value model carry over from one
 * transaction to the next, so records must be added in the order they occurred, with none left
 * out.
 */
#include "soakchecker.h"

#include "support/replyoracle.h"

#include <algorithm>

namespace {

constexpr int slave = 1;
constexpr int keptFailureTexts = 20;
// Replies remembered for naming the one a transaction got instead of its own.
constexpr int keptReplies = 16;
// A reply this much sooner than the time-out is surely in time; later than
// the time-out surely not. In between the tick phase decides.
constexpr int surelyInTimeMs = 300;

// Joins two bytes, high byte first: 0x01 0x90 gives 400. The casts keep a byte of 0x80 or more
// from being sign-extended. The caller makes sure that `at + 1` lies inside the array.
int word(const QByteArray &b, int at)
{
    return static_cast<quint8>(b.at(at)) << 8 | static_cast<quint8>(b.at(at + 1));
}

} // namespace

SoakChecker::SoakChecker(const QMap<ReadKey, int> &reads, const QMap<int, int> &registerCounts,
                         int responseTimeoutMs)
    : reads(reads), model(registerCounts), timeoutMs(responseTimeoutMs)
{
}

void SoakChecker::add(const QVector<WireLog::Exchange> &x)
{
    exchanges += x;
}

void SoakChecker::add(const QVector<TransactionRecorder::Transaction> &t)
{
    transactions += t;
}

void SoakChecker::add(const QList<BoardFaultLog::Entry> &e)
{
    entries += e;
}

void SoakChecker::checkArrived()
{
    // The shortest queue sets how many triples are complete. With 5 exchanges, 4 transactions and
    // 6 entries, 4 are checked, and the rest wait at the front of their queues for the next call.
    const int n = std::min({exchanges.size(), transactions.size(), entries.size()});
    for (int i = 0; i < n; ++i)
        checkOne(exchanges.at(i), transactions.at(i), entries.at(i));
    exchanges.remove(0, n);
    transactions.remove(0, n);
    entries.erase(entries.begin(), entries.begin() + n);
}

void SoakChecker::checkOne(const WireLog::Exchange &x, const TransactionRecorder::Transaction &t,
                           const BoardFaultLog::Entry &b)
{
    ++checkedCount;
    ++outcomes[nameOf(t.outcome.kind, t.outcome.exceptionCode)];
    countFaults(b);
    // The position is advanced before any early return, because each later reply is located by the
    // sum of all lengths before it. After replies of 25 and 7 bytes, the next one starts at 32.
    const qint64 own = boardStream;
    boardStream += b.sent.size();
    recentReplies.append({b, own});
    if (recentReplies.size() > keptReplies)
        recentReplies.removeFirst();
    const QString where = QStringLiteral("transaction %1 (tab %2, fc %3 addr %4 count %5): ")
                              .arg(checkedCount)
                              .arg(t.tab)
                              .arg(b.function)
                              .arg(b.address)
                              .arg(b.count);
    // The size test comes first, as word() reads up to byte 5: address in bytes 2 and 3, count in
    // bytes 4 and 5. The board's sequence must equal the running count, which starts at 1, so a
    // lost or extra log entry shows up here.
    if (x.request.size() < 6 || b.function != 3 || word(x.request, 2) != b.address ||
        word(x.request, 4) != b.count || b.sequence != checkedCount) {
        fail(where + "the board's log and the wire disagree; the records are out of step");
        return;
    }
    const QString foreign = foreignReply(x, own);
    const QString got = foreign.isEmpty() ? QString() : "; " + foreign;
    const QList<Expected> expected = expectedOutcomes(b);
    // One match is enough, since a late reply may have two permitted outcomes.
    if (std::none_of(expected.begin(), expected.end(),
                     [&](const Expected &e) { return matches(t.outcome, e); })) {
        QStringList names;
        for (const Expected &e : expected)
            names << nameOf(e.kind, e.exceptionCode);
        fail(where + "outcome " + nameOf(t.outcome.kind, t.outcome.exceptionCode) + ", expected " +
             names.join(" or ") + got);
    }
    // A failed transaction must publish nothing and leaves the model alone, so the values of
    // earlier good replies stay the expected ones.
    if (!t.outcome.ok()) {
        if (!t.lists.isEmpty())
            fail(where + "values published without a good reply" + got);
        return;
    }
    if (!foreign.isEmpty()) {
        fail(where + "\"Read OK\" on a reply to another request: " + foreign);
        return;
    }
    // The logged bytes need only be the beginning of what the tap saw; validity is judged on
    // everything the tap saw.
    if (!replyValid(x, b.count) || !x.reply.startsWith(b.sent)) {
        fail(where + "a reply that is wrong on the wire was accepted");
        return;
    }
    // The values are those of the board's own reply to this request.
    model.store(reads.value({t.tab, {b.address, b.count}}, -1), b.sent.mid(3, 2 * b.count));
    // Comes after the store, so the lists are compared with values that include this reply. Its
    // data follows three header bytes: a count of 10 takes 20 bytes from offset 3.
    checkLists(t);
}

// Empty when the bytes that came after the request (the ones the tool reads
// as its answer) start with the board's reply to it, or when none came;
// otherwise names the request whose reply they start with.
QString SoakChecker::foreignReply(const WireLog::Exchange &x, qint64 own) const
{
    if (x.reply.isEmpty() || x.replyFrom == own)
        return QString();
    for (const SentReply &r : recentReplies) {
        // The range excludes its end: 25 bytes from position 100 cover 100 to 124. An entry that
        // sent nothing therefore matches no position.
        if (x.replyFrom >= r.from && x.replyFrom < r.from + r.entry.sent.size()) {
            return QStringLiteral("the bytes it got after its request began with the board's reply "
                                  "to request #%1 (fc %2 addr %3 count %4%5), not with its own")
                .arg(r.entry.sequence)
                .arg(r.entry.function)
                .arg(r.entry.address)
                .arg(r.entry.count)
                .arg(r.entry.lateMs > 0 ? QStringLiteral(", %1 ms late").arg(r.entry.lateMs)
                                        : QString());
        }
    }
    // Reached when no remembered reply covers the position, for instance because it has already
    // been dropped from the list.
    return QStringLiteral("the bytes it got after its request began at byte %1 of what the board "
                          "sent, its own reply at byte %2")
        .arg(x.replyFrom)
        .arg(own);
}

// The outcomes the faults the board applied call for.
QList<SoakChecker::Expected> SoakChecker::expectedOutcomes(const BoardFaultLog::Entry &b) const
{
    const Expected timeout{Outcome::Timeout, 0};
    // These faults outrank the others: a dropped reply with a bad CRC still counts as a time-out.
    if (b.drop || b.garbage || b.wrongSlave || b.lateMs >= timeoutMs)
        return {timeout};
    const Expected answer = b.badCrc               ? Expected{Outcome::Crc, 0}
                            : b.exceptionCode != 0 ? Expected{Outcome::Exception, b.exceptionCode}
                                                   : Expected{Outcome::Ok, 0};
    // With a time-out of 1000 ms, a delay up to 300 ms must give the answer, 301 to 999 ms may
    // give either outcome, and 1000 ms or more has already returned above.
    if (b.lateMs > surelyInTimeMs)
        return {answer, timeout};
    return {answer};
}

// No reply in time and a reply that is not the request's own both leave the
// request unanswered: the engine ends both alike, as a time-out.
bool SoakChecker::matches(const Outcome &outcome, const Expected &expected)
{
    if (expected.kind == Outcome::Timeout)
        return outcome.kind == Outcome::Timeout || outcome.kind == Outcome::Mismatch;
    // The code is compared for exceptions only; for other kinds it carries no meaning here.
    return outcome.kind == expected.kind &&
           (expected.kind != Outcome::Exception || outcome.exceptionCode == expected.exceptionCode);
}

// The names are also the keys of the outcome counts, so each exception code is counted separately.
QString SoakChecker::nameOf(Outcome::Kind kind, int exceptionCode)
{
    switch (kind) {
    case Outcome::Ok:
        return QStringLiteral("ok");
    case Outcome::Timeout:
        return QStringLiteral("time-out");
    case Outcome::Exception:
        return QStringLiteral("exception %1").arg(exceptionCode);
    case Outcome::Crc:
        return QStringLiteral("CRC error");
    case Outcome::Mismatch:
        return QStringLiteral("reply not its own");
    default:
        return QStringLiteral("kind %1").arg(int(kind));
    }
}

bool SoakChecker::replyValid(const WireLog::Exchange &x, int count) const
{
    // Time from the request to the last reply byte, cut to whole milliseconds: 999.9 ms counts as
    // 999 and still passes a limit of 1000.
    const qint64 ms = (x.replyLastNs - x.requestNs) / 1000000;
    return ReplyOracle::validReadReply(x.reply, slave, count) && ms < timeoutMs;
}

void SoakChecker::checkLists(const TransactionRecorder::Transaction &t)
{
    if (t.lists.isEmpty())
        fail(QStringLiteral("transaction %1: a good read published nothing").arg(checkedCount));
    for (auto it = t.lists.begin(); it != t.lists.end(); ++it) {
        QStringList wanted;
        // A false result means the model expects no such list on this tab, so `wanted` is used
        // only in the other branch.
        if (!model.expected(it.key(), t.tab, &wanted)) {
            fail(QStringLiteral("transaction %1: %2 published on tab %3")
                     .arg(checkedCount)
                     .arg(it.key())
                     .arg(t.tab));
        } else if (wanted != it.value()) {
            fail(QStringLiteral("transaction %1: %2 shows %3, the latest good replies carried %4")
                     .arg(checkedCount)
                     .arg(it.key(), it.value().join(' '), wanted.join(' ')));
        }
    }
}

// Adds 0 or 1 for each kind. Adding 0 still creates the key, so a fault that never struck is
// listed with a count of 0, which the final report relies on. One entry can raise several counts.
void SoakChecker::countFaults(const BoardFaultLog::Entry &b)
{
    faults[QStringLiteral("drop")] += b.drop;
    faults[QStringLiteral("garbage")] += b.garbage;
    faults[QStringLiteral("wrong slave")] += b.wrongSlave;
    faults[QStringLiteral("bad CRC")] += b.badCrc;
    faults[QStringLiteral("exception")] += b.exceptionCode != 0;
    faults[QStringLiteral("late")] += b.lateMs > 0;
    faults[QStringLiteral("split")] += b.split;
}

void SoakChecker::fail(const QString &text)
{
    // Counts every failure, even once the list of texts is full.
    ++failures;
    if (failureTexts.size() < keptFailureTexts)
        failureTexts.append(text);
}
