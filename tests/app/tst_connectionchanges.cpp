// Connection tab changes while connected, against the virtual board: the
// port, unit ID and line take effect at the next Reconnect, and until then
// the tab and the status bar say so.
#include "device/modbusmaster.h"
#include "support/boardrig.h"
#include "support/waits.h"
#include "ui/connectiontab.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The unit ID is the one setting here held in a line edit. The others are combo boxes, so both
// helpers below compare the tip with this constant to pick the widget type.
const QString SlaveIdTip = QStringLiteral("Slave ID Address");

// Finds a widget by its tooltip, which must match in full. The search covers nested children too,
// and the first match wins, so a tip has to be unique among widgets of type T below the parent.
template <typename T> T *childByTip(QWidget *parent, const QString &tip)
{
    for (T *child : parent->findChildren<T *>())
        if (child->toolTip() == tip)
            return child;
    // A tooltip reworded in the UI ends here, and the tips in this test then have to follow.
    return nullptr;
}

QString shown(ConnectionTab *page, const QString &tip)
{
    if (tip == SlaveIdTip)
        return childByTip<QLineEdit>(page, tip)->text();
    return childByTip<QComboBox>(page, tip)->currentText();
}

// As the user would: the unit ID typed and committed, a selector chosen.
void show(ConnectionTab *page, const QString &tip, const QString &value)
{
    if (tip == SlaveIdTip)
        page->selectSlaveId(value);
    else
        childByTip<QComboBox>(page, tip)->setCurrentText(value);
}

} // namespace

// Each data row changes one setting and takes it through the same path: changed before Connect,
// changed while connected, put back, changed again and applied by Reconnect. The expected texts
// assume a connection that opens as COM4, 19200-8-E-1, unit ID 1.
class tst_ConnectionChanges : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the test by the _data suffix and runs the test once per row.
    // The tip both names the setting and finds its widget; pending is the text before Reconnect,
    // connection and unit are the label texts after it.
    void changeWhileConnectedIsPendingUntilReconnect_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("unit");

        // A new unit ID leaves the line text alone: after Reconnect the connection label still
        // reads 19200-8-E-1 and only the unit label moves from 1 to 5.
        QTest::newRow("unit ID") << SlaveIdTip << "5"
                                 << "Unit ID 5: applies at Reconnect"
                                 << "COM4: 19200-8-E-1"
                                 << "Unit ID 5";
        // A line setting replaces its own part of the text and the pending message repeats the
        // whole line: 9600 turns 19200-8-E-1 into 9600-8-E-1.
        QTest::newRow("baud rate") << "Current baud rate"
                                   << "9600"
                                   << "9600-8-E-1: applies at Reconnect"
                                   << "COM4: 9600-8-E-1"
                                   << "Unit ID 1";
        QTest::newRow("parity") << "Current parity"
                                << "None"
                                << "19200-8-N-1: applies at Reconnect"
                                << "COM4: 19200-8-N-1"
                                << "Unit ID 1";
        QTest::newRow("data bits") << "Number of data bits"
                                   << "7"
                                   << "19200-7-E-1: applies at Reconnect"
                                   << "COM4: 19200-7-E-1"
                                   << "Unit ID 1";
        QTest::newRow("stop bits") << "Number of stopbits"
                                   << "2"
                                   << "19200-8-E-2: applies at Reconnect"
                                   << "COM4: 19200-8-E-2"
                                   << "Unit ID 1";
        // COM2 leads to the same virtual board here.
        QTest::newRow("port") << "Current communication port"
                              << "COM2"
                              << "COM2: applies at Reconnect"
                              << "COM2: 19200-8-E-1"
                              << "Unit ID 1";
    }

    void changeWhileConnectedIsPendingUntilReconnect()
    {
        QFETCH(QString, tip);
        QFETCH(QString, value);
        QFETCH(QString, pending);
        QFETCH(QString, connection);
        QFETCH(QString, unit);

        Rig rig;
        QVERIFY(rig.start());
        // The link path is read after the rig has started, and the variable has to be set before
        // Reconnect opens COM2 in the port row.
        qputenv("QX57RV_COM2", rig.board.linkPath().toLocal8Bit());
        MainWindow window(&rig.master, QByteArray(64, '0'));
        window.show();
        ConnectionTab *page = window.connectionPage();
        auto *status = childByTip<QLabel>(&window, "Settings changed since the connection opened");
        auto *connectionLabel = childByTip<QLabel>(&window, "Connection info");
        auto *unitLabel = childByTip<QLabel>(&window, "Unit ID polled");
        // Taken before the first change, so that restoring it gives the settings the connection is
        // opened with.
        const QString original = shown(page, tip);

        // Not connected: every change applies at Connect, nothing pends.
        show(page, tip, value);
        QCOMPARE(page->pendingChanges(), QString());
        show(page, tip, original);
        window.connectBoard();
        QCOMPARE(unitLabel->text(), QStringLiteral("Unit ID 1"));

        show(page, tip, value);
        QCOMPARE(page->pendingChanges(), pending);
        QCOMPARE(status->text(), pending);
        QCOMPARE(status->accessibleName(), pending);
        // The two labels describe the open connection, so they must keep the old values while the
        // tab already shows the new one.
        QCOMPARE(connectionLabel->text(), QStringLiteral("COM4: 19200-8-E-1"));
        QCOMPARE(unitLabel->text(), QStringLiteral("Unit ID 1"));

        // Back to what the connection uses: nothing pends.
        show(page, tip, original);
        // Pending is judged by comparing with the connection's values: an edit that was undone
        // must not leave the message behind.
        QCOMPARE(status->text(), QString());

        show(page, tip, value);
        QCOMPARE(status->text(), pending);
        page->reconnectButton->click();
        QCOMPARE(status->text(), QString());
        QCOMPARE(page->pendingChanges(), QString());
        // The pending texts must be gone as soon as the click returns, while the connection label
        // is given time to reach its new text.
        QTRY_COMPARE_WITH_TIMEOUT(connectionLabel->text(), connection, Waits::EventMs);
        QCOMPARE(unitLabel->text(), unit);
        window.disconnectBoard();
        QCOMPARE(unitLabel->text(), QString());
    }
};

// The class is declared in this source file, so its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(tst_ConnectionChanges)
#include "tst_connectionchanges.moc"
