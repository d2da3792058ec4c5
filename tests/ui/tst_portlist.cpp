// The Connection tab's port list: COM1 to COM4, then the devices present,
// each described as a person recognises it and opened by its stable name;
// the list follows plugging and unplugging, and the last choice is
// remembered for the next start.
#include "device/modbusmaster.h"
#include "support/ptypair.h"
#include "support/waits.h"
#include "ui/connectiontab.h"
#include "ui/portdescription.h"
#include "ui/portlister.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Makes PortFacts usable as a column type of description_data(), which QFETCH in description()
// reads back.
Q_DECLARE_METATYPE(PortFacts)

namespace {

// One and the same adapter throughout: just the node and the stable name vary, so a test can
// renumber it and keep its identity. An empty `stable` makes an adapter that has no by-id link.
PortFacts ftdi(const QString &node, const QString &stable)
{
    PortFacts facts;
    facts.systemLocation = node;
    facts.description = "FT232R USB UART";
    facts.manufacturer = "FTDI";
    facts.serialNumber = "A50285BI";
    // Labels print both ids as four lower-case hex digits, so 0x0403 keeps its leading zero and
    // the pair reads "USB 0403:6001".
    facts.vendorId = 0x0403;
    facts.productId = 0x6001;
    facts.stableName = stable;
    return facts;
}

// The tab's selector is recognised by its tool tip alone, so a new wording there has to be
// repeated here; with no match the result is null, which the tests dereference unchecked.
QComboBox *portSelector(ConnectionTab &tab)
{
    for (QComboBox *combo : tab.findChildren<QComboBox *>()) {
        if (combo->toolTip() == "Current communication port")
            return combo;
    }
    return nullptr;
}

QStringList itemTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// A device directory that a test changes the way udev does.
class FakeDevices
{
public:
    // The lambda reads `present` anew at each call, so the lister sees every later plug() and
    // unplug() without being told the list again.
    FakeDevices() : lister([this] { return present; }, {dir.path()}) {}
    void plug(const PortFacts &facts)
    {
        // The list changes before the directory does: a lister woken by the new file must already
        // find the new state.
        present << facts;
        touch();
    }
    void unplug()
    {
        // Removes every device, not just the last one plugged in, so after the next plug() the new
        // device is at index 0.
        present.clear();
        touch();
    }

    // Must stay declared before `lister`: members are initialised in this order, and the lister's
    // initialiser calls dir.path().
    QTemporaryDir dir;
    QList<PortFacts> present;
    PortLister lister;

private:
    void touch()
    {
        // A new name each time (node1, node2, ...), as only a new entry changes the directory;
        // reopening an existing file would not. Unplugging adds a file too, since any change
        // serves as the signal.
        QFile file(dir.filePath(QString("node%1").arg(++changes)));
        file.open(QIODevice::WriteOnly);
    }
    int changes = 0;
};

const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT
private slots:
    void description_data();
    void description();
    void stableNamesFollowLinks();
    void devicesFollowNumberedPorts();
    void listFollowsPlugging();
    void choiceIsRemembered_data();
    void choiceIsRemembered();
};

void TestPortList::description_data()
{
    QTest::addColumn<PortFacts>("facts");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("connectPath");

    QTest::newRow("USB adapter with a stable name")
        << ftdi("/dev/ttyUSB0", byId)
        << "/dev/ttyUSB0 - FT232R USB UART (FTDI, S/N A50285BI, USB 0403:6001)" << byId;
    // With no stable name the device node itself is what gets opened.
    QTest::newRow("USB adapter without one")
        << ftdi("/dev/ttyUSB1", QString())
        << "/dev/ttyUSB1 - FT232R USB UART (FTDI, S/N A50285BI, USB 0403:6001)"
        << "/dev/ttyUSB1";
    // With only a location known, the label is the bare node, without dash or brackets.
    PortFacts onboard;
    onboard.systemLocation = "/dev/ttyS0";
    QTest::newRow("on-board port, nothing known") << onboard << "/dev/ttyS0"
                                                  << "/dev/ttyS0";
    // Manufacturer and serial number are empty here and drop out of the brackets, leaving the USB
    // ids alone.
    PortFacts windows;
    windows.systemLocation = "COM7";
    windows.description = "USB Serial Port";
    windows.vendorId = 0x1a86;
    windows.productId = 0x7523;
    QTest::newRow("Windows port") << windows << "COM7 - USB Serial Port (USB 1a86:7523)"
                                  << "COM7";
}

void TestPortList::description()
{
    QFETCH(PortFacts, facts);
    QFETCH(QString, label);
    QFETCH(QString, connectPath);
    const PortDescription port(facts);
    QCOMPARE(port.label(), label);
    QCOMPARE(port.connectPath(), connectPath);
}

void TestPortList::stableNamesFollowLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("by-id"));
    QFile(dir.filePath("ttyUSB3")).open(QIODevice::WriteOnly);
    // Two entries that must not be listed: this ordinary file, and below it a link whose target
    // "gone" is never created.
    QFile(dir.filePath("by-id/not-a-link")).open(QIODevice::WriteOnly);
    const QString link = dir.filePath("by-id/usb-Maker_Adapter_1234-if00-port0");
    QVERIFY(QFile::link(dir.filePath("ttyUSB3"), link));
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("by-id/dangling")));

    const QMap<QString, QString> names = PortDescription::stableNames(dir.filePath("by-id"));
    QCOMPARE(names.size(), 1);
    // The map leads from the real device path to the link. The key is canonical because the
    // temporary directory may itself be reached through a symbolic link.
    QCOMPARE(names.value(QFileInfo(dir.filePath("ttyUSB3")).canonicalFilePath()), link);
}

void TestPortList::devicesFollowNumberedPorts()
{
    const QList<PortFacts> present{ftdi("/dev/ttyUSB0", byId)};
    // No directories to watch, so the list stays as it is. The lambda holds `present` by
    // reference, which is why that is declared first and outlives the lister.
    PortLister lister([&] { return present; }, {});
    ModbusMaster master;
    ConnectionTab tab(&master, nullptr);
    tab.setPortLister(&lister);
    QComboBox *ports = portSelector(tab);

    QCOMPARE(ports->accessibleName(), QString("Port"));
    QCOMPARE(itemTexts(ports).mid(0, 4), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
    QCOMPARE(ports->currentText(), QString("COM4"));
    QCOMPARE(ports->count(), 6); // a separator, then the adapter
    QCOMPARE(ports->itemText(5), PortDescription(present.at(0)).label());

    // Indexes 0 to 3 are COM1 to COM4 and 4 is the separator, so the adapter is 5.
    ports->setCurrentIndex(5);
    QCOMPARE(QString::fromStdString(master.lineSettings().portPath), byId);
    QCOMPARE(master.connectionText(), byId + ": 19200-8-E-1");
    ports->setCurrentText("COM2");
    // Going back to a numbered port must empty the path, or the adapter chosen before would still
    // be set beside number 2.
    QCOMPARE(master.lineSettings().portPath, std::string());
    QCOMPARE(master.lineSettings().portNumber, 2);
}

void TestPortList::listFollowsPlugging()
{
    FakeDevices devices;
    QVERIFY(devices.dir.isValid());
    ModbusMaster master;
    ConnectionTab tab(&master, nullptr);
    tab.setPortLister(&devices.lister);
    QComboBox *ports = portSelector(tab);
    // With no device present there is no separator either.
    QCOMPARE(ports->count(), 4);

    const PortFacts adapter = ftdi("/dev/ttyUSB0", byId);
    devices.plug(adapter);
    // The change arrives through the event loop, hence the waiting comparison; 6 is four numbered
    // ports, the separator and the adapter.
    QTRY_COMPARE_WITH_TIMEOUT(ports->count(), 6, Waits::EventMs);
    ports->setCurrentIndex(5);
    QCOMPARE(QString::fromStdString(master.lineSettings().portPath), byId);

    // Pulled out: the choice stays, as the link keeps trying it.
    devices.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(ports->itemText(ports->count() - 1), byId + " (not present)",
                              Waits::EventMs);
    // The "(not present)" suffix is in the text only; the item's data remains the bare path.
    QCOMPARE(ports->currentData().toString(), byId);
    QCOMPARE(QString::fromStdString(master.lineSettings().portPath), byId);

    // Back, renumbered: found by its stable name.
    devices.plug(ftdi("/dev/ttyUSB1", byId));
    QTRY_COMPARE_WITH_TIMEOUT(ports->currentText(), PortDescription(devices.present.at(0)).label(),
                              Waits::EventMs);
    // Still 6: the "(not present)" entry was replaced by the adapter, not kept beside it.
    QCOMPARE(ports->count(), 6);
    QCOMPARE(QString::fromStdString(master.lineSettings().portPath), byId);
}

// The last three columns are what the second start must show. A choice by path leaves the port
// number at 4, the one selected when nothing is remembered.
void TestPortList::choiceIsRemembered_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QString>("portPath");
    QTest::addColumn<QString>("shown");

    QTest::newRow("numbered port") << "COM2" << 2 << ""
                                   << "COM2";
    QTest::newRow("listed adapter")
        << byId << 4 << byId << PortDescription(ftdi("/dev/ttyUSB0", byId)).label();
    QTest::newRow("adapter not plugged in")
        << "/dev/serial/by-id/usb-Other_1-if00" << 4 << "/dev/serial/by-id/usb-Other_1-if00"
        << "/dev/serial/by-id/usb-Other_1-if00 (not present)";
}

// Two starts of the program are played by two pairs of master and tab sharing one settings object.
// The inner block destroys the first pair before the second exists, and the second never calls
// selectPort(), so what it shows comes from the settings.
void TestPortList::choiceIsRemembered()
{
    QFETCH(QString, choice);
    QFETCH(int, portNumber);
    QFETCH(QString, portPath);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An explicit file in the temporary directory keeps the test away from the user's own
    // settings.
    QSettings settings(dir.filePath("qx57rv-config.conf"), QSettings::IniFormat);
    const QList<PortFacts> present{ftdi("/dev/ttyUSB0", byId)};
    PortLister lister([&] { return present; }, {});
    {
        ModbusMaster master;
        ConnectionTab tab(&master, nullptr);
        tab.setPortLister(&lister);
        tab.usePortMemory(&settings);
        QCOMPARE(portSelector(tab)->currentText(), QString("COM4")); // nothing remembered yet
        tab.selectPort(choice);
    }

    ModbusMaster master;
    ConnectionTab tab(&master, nullptr);
    tab.setPortLister(&lister);
    tab.usePortMemory(&settings);
    QCOMPARE(portSelector(tab)->currentText(), shown);
    QCOMPARE(master.lineSettings().portNumber, portNumber);
    QCOMPARE(QString::fromStdString(master.lineSettings().portPath), portPath);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
