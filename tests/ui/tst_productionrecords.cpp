// The production records dialog over a real SQLite file: the table shows
// the records the filters select, and the export writes exactly the CSV
// the command line prints for the same filters.
#include "device/recordstore.h"
#include "ui/productionrecordsdialog.h"

#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// One finished operation of `station`, with the board it found.
void addRecord(RecordStore &store, const QString &station, const QString &serial)
{
    // The id returned by start() ties the plan and the finish to this record; a negative one
    // counts as failure.
    const qint64 id = store.start({station, "tester", "0.6", "COM4", "restore"});
    QVERIFY(id >= 0);
    QVERIFY(store.plan(id, serial, "periods=64;"));
    QVERIFY(store.finish(id, "written and verified", QString()));
}

// Matches the whole accessible name, colon included ("Station:"), and gives null when no field has
// it.
QLineEdit *field(QDialog &dialog, const QString &name)
{
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
        if (edit->accessibleName() == name)
            return edit;
    return nullptr;
}

} // namespace

class tst_ProductionRecords : public QObject
{
    Q_OBJECT
private slots:
    // Row counts follow from the three records added below: one of line-1 and two of line-2. An
    // empty field name means that nothing is typed.
    void filtersSelectTheRowsAndTheExportMatchesTheCommandLine_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        QTest::newRow("no filter") << QString() << QString() << 3;
        QTest::newRow("station") << "Station:"
                                 << "line-2" << 2;
        QTest::newRow("serial number") << "Serial number:"
                                       << "231004017" << 1;
        // The records are made during the run, so a start date of tomorrow leaves none, and the
        // export is then a header alone.
        QTest::newRow("since tomorrow")
            << "Since:" << QDate::currentDate().addDays(1).toString(Qt::ISODate) << 0;
    }
    void filtersSelectTheRowsAndTheExportMatchesTheCommandLine()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, rows);
        QTemporaryDir dir;
        // Declared after `dir`, so the store is destroyed before the directory holding its file is
        // removed.
        RecordStore store(dir.filePath("records.sqlite"));
        QVERIFY2(store.open(), qPrintable(store.errorString()));
        addRecord(store, "line-1", "231004017");
        addRecord(store, "line-2", "231004018");
        addRecord(store, "line-2", "231004019");

        ProductionRecordsDialog dialog(store);
        auto *table = dialog.findChild<QTableWidget *>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        if (!field.isEmpty()) {
            // The fetched string `field` hides the helper of the same name, hence the `::`.
            QLineEdit *edit = ::field(dialog, field);
            QVERIFY(edit);
            edit->setText(value);
            // Setting the text from code does not emit editingFinished, so the table is reread
            // explicitly.
            dialog.refresh();
        }
        QCOMPARE(table->rowCount(), rows);

        const QString path = dir.filePath("export.csv");
        QVERIFY(dialog.exportTo(path));
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QString expected;
        QTextStream stream(&expected);
        QVERIFY(store.writeCsv(dialog.filter(), stream));
        QCOMPARE(QString::fromUtf8(exported.readAll()), expected);
        // One line per record plus the header: the station filter gives 2 + 1 = 3 line ends.
        QCOMPARE(expected.count('\n'), rows + 1);
    }
};

QTEST_MAIN(tst_ProductionRecords)
#include "tst_productionrecords.moc"
