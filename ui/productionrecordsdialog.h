#pragma once

#include "device/recordstore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;

// The production records in a table, filtered as `qx57rv-cli records` is
// (serial number, since a date, station), and exported as the same CSV.
class ProductionRecordsDialog : public QDialog
{
    Q_OBJECT
public:
    ProductionRecordsDialog(RecordStore &store, QWidget *parent = nullptr);

    RecordStore::Filter filter() const;

public slots:
    // Reads the records that match the filter again.
    void refresh();
    // Writes the records that match the filter to `path`; false, with a
    // message shown, when it cannot.
    bool exportTo(const QString &path);

private slots:
    void exportCsv();

private:
    QLineEdit *addFilterField(const QString &label, const QString &hint);

    RecordStore &store;
    QLineEdit *serialEdit;
    QLineEdit *sinceEdit;
    QLineEdit *stationEdit;
    QTableWidget *table;
    QLabel *summary;
};
