#pragma once

#include "device/recordjournal.h"

#include <QObject>
#include <QString>

class ModbusMaster;
class QAction;
class QSettings;
class QWidget;

// The window's side of the production records: where they are (the
// command line's --database, else QX57RV_DATABASE, else the window's own
// setting, else this station's file), the journal every write of the
// pages goes through first, File > Production records… and File > Records
// database….
class ProductionRecords : public QObject
{
    Q_OBJECT
public:
    ProductionRecords(QWidget *window, ModbusMaster *master);
    ~ProductionRecords() override;

    QAction *showAction() const { return show; }
    QAction *databaseAction() const { return choose; }
    RecordJournal &journal() { return records; }
    // Where the records are, as configured (a URL may carry a password:
    // never show it; location() of a RecordStore leaves it out).
    QString location() const;
    // --database: wins over everything else for this run.
    void setCommandLineLocation(const QString &url);
    // The window's remembered setting (records/database).
    void useSettings(QSettings *remembered);

signals:
    // A write went out but its record could not be completed.
    void recordLost(const QString &message);

public slots:
    void showRecords();
    void chooseDatabase();
    // Reserves the next serial number and hands it to `offer`, or says why not.
    void reserveSerial(const std::function<void(quint32)> &offer);

private:
    void apply();
    void warn(const QString &title, const QString &text);

    QWidget *window;
    ModbusMaster *master;
    RecordJournal records;
    QAction *show;
    QAction *choose;
    QSettings *settings = nullptr;
    QString commandLine;
    QString environment = qEnvironmentVariable("QX57RV_DATABASE");
};
