/*
 * Passes each write's record to a store that stays open between calls; begin(), boardIdentified()
 * and finish() drop it when it fails, so the next call opens it again. begin() comes first, and
 * its id ties the later calls to the record; -1 means the write has no record. Reserved serial
 * numbers are remembered so that finish() can settle their state.
 */
#include "device/recordjournal.h"

#include "device/writerecord.h"

#include "version.h"

#include <QDate>

RecordJournal::RecordJournal(const QString &location) : location(location) {}

RecordJournal::~RecordJournal() = default;

void RecordJournal::setLocation(const QString &url)
{
    if (url == location)
        return;
    location = url;
    opened.reset();
}

// The pointer stays valid until the store is dropped by lost(), a failed begin() or a new
// location. A store that fails to open is not kept.
RecordStore *RecordJournal::store(QString *error)
{
    if (opened)
        return opened.get();
    auto candidate = std::make_unique<RecordStore>(location);
    if (!candidate->open()) {
        *error = candidate->errorString();
        return nullptr;
    }
    opened = std::move(candidate);
    return opened.get();
}

void RecordJournal::lost(const QString &what)
{
    // Read before the reset, which destroys the store holding the text.
    const QString why = opened ? opened->errorString() : QString();
    // Opened afresh at the next write: a server that restarted is used again.
    opened.reset();
    if (failed)
        failed(what + QStringLiteral(": ") + why);
}

qint64 RecordJournal::begin(const Operation &operation, QString *refusal)
{
    RecordStore *records = store(refusal);
    if (records == nullptr)
        return -1;
    const qint64 id =
        records->start({WriteRecord::stationName(), WriteRecord::operatorName(),
                        QStringLiteral(QX57RV_VERSION), operation.port, operation.name},
                       operation.boardSerial, operation.values);
    if (id < 0) {
        *refusal = records->errorString();
        opened.reset();
        return -1;
    }
    // Zero marks an operation that registers no serial number.
    if (operation.registeredSerial != 0)
        registrations.insert(id, operation.registeredSerial);
    return id;
}

void RecordJournal::boardIdentified(qint64 id, const QString &boardSerial)
{
    QString error;
    RecordStore *records = store(&error);
    if (records == nullptr || !records->identify(id, boardSerial))
        lost(QStringLiteral("The board's serial number of record %1 was not recorded").arg(id));
}

void RecordJournal::finish(qint64 id, const QString &outcome, const QString &detail)
{
    QString error;
    RecordStore *records = store(&error);
    if (records == nullptr || !records->finish(id, outcome, detail)) {
        lost(QStringLiteral("Record %1 was not completed (%2)").arg(id).arg(outcome));
        return;
    }
    // take() gives 0 for a record that registers nothing, and 0 is never in reserved. A number
    // that was not reserved here is skipped too.
    const quint32 serial = registrations.take(id);
    if (!reserved.contains(serial))
        return;
    // A number that did not reach the board is never handed out again.
    const bool used = outcome == QLatin1String("written");
    if (!records->setSerialState(serial, used ? QStringLiteral("used")
                                              : QStringLiteral("reserved, not used")))
        lost(QStringLiteral("The state of serial number %1 was not recorded").arg(serial));
    // A number not written stays in the set, so a later registration with it can still mark it
    // used.
    if (used)
        reserved.remove(serial);
}

quint32 RecordJournal::reserveSerial(const QString &port, QString *error)
{
    RecordStore *records = store(error);
    if (records == nullptr)
        return 0;
    // The record comes first, since the reservation refers to its id.
    const qint64 id = records->start({WriteRecord::stationName(), WriteRecord::operatorName(),
                                      QStringLiteral(QX57RV_VERSION), port,
                                      QStringLiteral("serial reservation")});
    quint32 serial = 0;
    if (id < 0 || !records->reserveSerial(id, QDate::currentDate(), &serial)) {
        *error = records->errorString();
        if (id >= 0)
            records->finish(id, QStringLiteral("not sent"), *error);
        return 0;
    }
    // If this fails the number is not returned, though it stays taken in the database.
    if (!records->finish(id, QStringLiteral("reserved"), QString())) {
        *error = records->errorString();
        return 0;
    }
    reserved.insert(serial);
    return serial;
}
