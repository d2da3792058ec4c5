#pragma once

#include "device/recordstore.h"
#include "device/writejournal.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

// The window's writes in the production records. The store is opened at
// the first write, and again after it failed, so that a database that
// comes back is used without a restart; while it cannot be written, every
// write is refused.
class RecordJournal : public WriteJournal
{
public:
    explicit RecordJournal(const QString &location = QString());
    ~RecordJournal() override;

    // Empty for the station's own SQLite file. Takes effect at the next write.
    void setLocation(const QString &url);
    // The store, open; nullptr (and why in `error`) when it cannot be.
    RecordStore *store(QString *error);
    // Told when a record that was started cannot be completed: the write
    // has gone out, and only a person can note what became of it.
    void onFailure(std::function<void(const QString &)> tell) { failed = std::move(tell); }

    qint64 begin(const Operation &operation, QString *refusal) override;
    void boardIdentified(qint64 id, const QString &boardSerial) override;
    void finish(qint64 id, const QString &outcome, const QString &detail) override;

    // The next serial number of today, reserved in a record of its own for
    // the registration the user is about to make; 0 (and why) when none.
    quint32 reserveSerial(const QString &port, QString *error);

private:
    void lost(const QString &what);

    QString location;
    std::unique_ptr<RecordStore> opened;
    std::function<void(const QString &)> failed;
    // Numbers reserved here, and the registrations writing one of them.
    QSet<quint32> reserved;
    QHash<qint64, quint32> registrations;
};
