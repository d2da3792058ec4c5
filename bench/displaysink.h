#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class ModbusMaster;

// Stands in for the window: receives, in the main thread and through queued
// calls as the pages do, what the pages and the status bar would
// show, and keeps the latest of each.
class DisplaySink : public QObject
{
    Q_OBJECT
public:
    explicit DisplaySink(ModbusMaster &master);

    long deliveries() const { return received; }

private:
    void show(QStringList *label, const QStringList &list);

    QMap<QString, QStringList> values; // by signal name, as the pages keep them per label
    QString status;
    bool online = false;
    long received = 0;
};
