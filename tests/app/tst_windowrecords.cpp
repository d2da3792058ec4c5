// The window's writes in the production records, with a real SQLite file:
// a page's Save leaves its record, a database that cannot be reached stops
// the write before the board sees it, and the Register Data page offers a
// serial number reserved in the records.
#include "device/recordstore.h"
#include "support/boardrig.h"
#include "support/modalanswerer.h"
#include "support/waits.h"
#include "ui/mainwindow.h"
#include "ui/productionrecords.h"
#include "ui/registertab.h"
#include "ui/settingstab.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The window with every tab open (as after the calibration login), its
// records in `location`; message boxes are closed and their texts kept.
struct Bench
{
    Bench(Rig &rig, const QString &location) : window(&rig.master)
    {
        window.records()->setCommandLineLocation(location);
        tabs = window.findChild<QTabWidget *>();
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabEnabled(i, true);
        settings = window.findChild<SettingsTab *>();
        registration = window.findChild<RegisterTab *>();
        window.show();
    }

    void connectOn(int tab)
    {
        tabs->setCurrentIndex(tab);
        window.connectBoard();
    }

    MainWindow window;
    QStringList shown;
    ModalAnswerer answerer{ModalAnswerer::confirmAndRecord(&shown), false};
    QTabWidget *tabs = nullptr;
    SettingsTab *settings = nullptr;
    RegisterTab *registration = nullptr;
};

// The records as rows of named fields.
QList<QMap<QString, QString>> recordsIn(const QString &location)
{
    RecordStore store(location);
    QList<QStringList> rows;
    if (!store.open() || !store.rows({}, &rows))
        return {};
    QList<QMap<QString, QString>> named;
    for (const QStringList &row : qAsConst(rows)) {
        QMap<QString, QString> fields;
        for (int i = 0; i < row.size(); ++i)
            fields.insert(RecordStore::columns().at(i), row.at(i));
        named.append(fields);
    }
    return named;
}

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

class TestWindowRecords : public QObject
{
    Q_OBJECT

private slots:
    void saveOfAPageIsRecorded()
    {
        QTemporaryDir dir;
        const QString location = dir.filePath("records.sqlite");
        Rig rig;
        QVERIFY(rig.start({"--serial", "231004055"}));
        Bench bench(rig, location);
        bench.connectOn(1);
        QTRY_COMPARE_WITH_TIMEOUT(bench.settings->modeSelector->currentText(), QString("AC"),
                                  Waits::EventMs);
        typeInto(bench.settings->newSensFields[4], "150");
        QTest::mouseClick(bench.settings->saveSensitivityButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(939).isEmpty(), Waits::EventMs);

        QList<QMap<QString, QString>> records;
        QTRY_VERIFY_WITH_TIMEOUT((records = recordsIn(location)).size() == 1 &&
                                     records.at(0).value("outcome") == QLatin1String("written"),
                                 Waits::EventMs);
        const QMap<QString, QString> &r = records.at(0);
        QCOMPARE(r.value("operation"), QString("Save Sensitivity"));
        QCOMPARE(r.value("board serial"), QString("231004055"));
        QVERIFY2(r.value("values sent").contains("sensitivity 5=150;"),
                 qPrintable(r.value("values sent")));
        QVERIFY(!r.value("finished").isEmpty());
        // The rig connects on COM4; the record names the port as the user picked it.
        QCOMPARE(r.value("port"), QString("COM4"));
    }

    // The window goes on polling and showing values; only the write is
    // refused, with a message, and the board never receives it.
    void unreachableRecordsStopTheWrite()
    {
        QTemporaryDir dir;
        Rig rig;
        QVERIFY(rig.start());
        Bench bench(rig, "postgresql://nobody@/records?host=" + dir.filePath("no-server"));
        bench.connectOn(1);
        QTRY_COMPARE_WITH_TIMEOUT(bench.settings->modeSelector->currentText(), QString("AC"),
                                  Waits::EventMs);
        typeInto(bench.settings->newSensFields[4], "150");
        QTest::mouseClick(bench.settings->saveSensitivityButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bench.shown.size(), 1, Waits::EventMs);
        QVERIFY2(bench.shown.at(0).contains("production records cannot be written"),
                 qPrintable(bench.shown.at(0)));
        QVERIFY2(!bench.shown.at(0).contains("password"), qPrintable(bench.shown.at(0)));
        const int requests = rig.boardRequests().size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boardRequests().size() > requests + 6, Waits::EventMs);
        QVERIFY(rig.boardWrites(939).isEmpty());
    }

    // The number shown before the Save is the number written, reserved
    // once, and marked used once the board has it.
    void registerPageOffersTheNextSerialNumber()
    {
        QTemporaryDir dir;
        const QString location = dir.filePath("records.sqlite");
        Rig rig;
        QVERIFY(rig.start());
        Bench bench(rig, location);
        bench.connectOn(3);
        RegisterTab *page = bench.registration;
        QTRY_VERIFY_WITH_TIMEOUT(page->filled, Waits::EventMs);
        QVERIFY(page->nextSerialButton->isEnabled());
        QCOMPARE(page->nextSerialButton->accessibleName(), page->nextSerialButton->text());

        QTest::mouseClick(page->nextSerialButton, Qt::LeftButton);
        const QString today = QDate::currentDate().toString("yyMMdd");
        QCOMPARE(page->serialDateEdit->text(), today);
        QCOMPARE(page->serialSequenceEdit->text(), QString("001"));
        QTest::mouseClick(page->nextSerialButton, Qt::LeftButton);
        QCOMPARE(page->serialSequenceEdit->text(), QString("002"));

        QTest::mouseClick(page->saveButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.boardWrites(909).isEmpty(), Waits::EventMs);
        const quint32 serial = (today + "002").toUInt();
        QCOMPARE(rig.boardWrites(909).constFirst().mid(0, 2),
                 (QList<int>{int(serial >> 16), int(serial & 0xFFFF)}));

        QList<QMap<QString, QString>> records;
        QTRY_VERIFY_WITH_TIMEOUT((records = recordsIn(location)).size() == 3 &&
                                     records.at(2).value("outcome") == QLatin1String("written"),
                                 Waits::EventMs);
        QCOMPARE(records.at(0).value("serial state"), QString("reserved"));
        QCOMPARE(records.at(1).value("serial reserved"), QString::number(serial));
        QTRY_COMPARE_WITH_TIMEOUT(recordsIn(location).at(1).value("serial state"), QString("used"),
                                  Waits::EventMs);
        QCOMPARE(records.at(2).value("operation"), QString("Save register data"));
        QCOMPARE(records.at(2).value("board serial"), QString("231004017"));
    }
};

QTEST_MAIN(TestWindowRecords)
#include "tst_windowrecords.moc"
