/*
 * Shows two groups of serial settings: those the PC uses to reach the board, and those to be
 * written into the board itself. PC selectors pass each change to the master at once and text
 * fields when editing finishes, while an open connection is compared with what is shown to produce
 * the pending text. Board settings arrive through Comm_Values and fill the second group, except
 * where the user has made a choice. That group is staged in the master and written only after a
 * confirmation. The widgets have to exist before the watch functions connect to them.
 */
#include "ui/connectiontab.h"
#include "ui/mapvalidator.h"

#include "device/modbusmaster.h"
#include "ui/fieldguard.h"
#include "ui/portlister.h"
#include "ui/writeconfirmation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Offered by both the PC and the board selector, so useNewBoardSettings() finds each board rate on
// the PC side too. The texts go to the master as they stand.
const QStringList &baudRates()
{
    static const QStringList list{"9600", "19200", "38400", "57600"};
    return list;
}

// The order matters: showBoardSettings() uses the board's parity number as an index into this
// list, so 0 is None, 1 is Odd and 2 is Even.
const QStringList &parities()
{
    static const QStringList list{"None", "Odd", "Even"};
    return list;
}

const QStringList &stopBitsChoices()
{
    static const QStringList list{"1", "2"};
    return list;
}

// These are the first items of the port selector, in this order. portIndexOf() returns a position
// in this list as a position in the selector, and fillPortDevices() keeps this many items when it
// refills.
const QStringList &numberedPorts()
{
    static const QStringList list{"COM1", "COM2", "COM3", "COM4"};
    return list;
}

// Holds either a numbered port's name or a device's path; selectPort() accepts both.
const char *const PortKey = "connection/port";

// One row of a group: its label, its field and, for the times, the unit.
void addRow(QGridLayout *grid, int row, const QString &label, QWidget *field,
            const QString &unit = QString(), Qt::Alignment unitAlignment = Qt::Alignment())
{
    auto *caption = new QLabel(label);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit), row, 2, unitAlignment);
}
} // namespace

ConnectionTab::ConnectionTab(ModbusMaster *master, QWidget *parent)
    : QWidget(parent), master(master)
{
    // The validators belong to the tab and are shared: this one by both unit ID fields, the delay
    // validator by both delay fields.
    addressValidator = MapValidator::whole(QStringLiteral("unit ID"), this);
    // The upper limit is the largest number that fits the five characters allowed in the time
    // fields.
    timeValidator = new QIntValidator(0, 99999, this);
    delayValidator = MapValidator::whole(QStringLiteral("delay before"), this);

    auto *layout = new QGridLayout;
    layout->addWidget(createPcGroup(), 0, 0);
    layout->addWidget(createBoardGroup(), 0, 1);
    setLayout(layout);
    watchBoardFields();
    setPortLister(new PortLister(this));
    watchPcFields();
}

// The PC-side fields take effect at the next Connect or Reconnect; while a
// connection is open, a change there is shown as pending, never silently.
void ConnectionTab::watchPcFields()
{
    // Connected after choosePortAt(), so the master has the new port before the pending text is
    // worked out.
    connect(portCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConnectionTab::showPendingChanges);
    // textChanged follows each keystroke and also setText(), so the pending text shows an ID that
    // has not been committed yet. The scan rate and response timeout are not watched, since
    // shownChoice() does not include them.
    connect(slaveIdEdit, &QLineEdit::textChanged, this, &ConnectionTab::showPendingChanges);
    for (QComboBox *selector : {baudRateCombo, dataBitsCombo, parityCombo, stopBitsCombo})
        connect(selector, &QComboBox::currentTextChanged, this, &ConnectionTab::showPendingChanges);
}

// Reads the widgets and not the master, so a unit ID still being typed counts as shown.
LineChoice ConnectionTab::shownChoice() const
{
    LineChoice shown;
    const QString path = portCombo->currentData().toString();
    // A listed device is identified by its path, because its label is only for display; a numbered
    // port has no data and is identified by its text.
    shown.port = path.isEmpty() ? portCombo->currentText() : path;
    shown.unitId = slaveIdEdit->text();
    shown.baudRate = baudRateCombo->currentText();
    shown.dataBits = dataBitsCombo->currentText();
    shown.parity = parityCombo->currentText();
    shown.stopBits = stopBitsCombo->currentText();
    return shown;
}

// Empty while no connection is open and when nothing differs. Connected at 19200, choosing 9600
// gives a text, and going back to 19200 makes it empty again.
QString ConnectionTab::pendingChanges() const
{
    if (!connectionOpen)
        return QString();
    const QString changes = connectedChoice.changesTo(shownChoice());
    return changes.isEmpty() ? QString() : tr("%1: applies at Reconnect").arg(changes);
}

// Runs after every watched change, but updates the label and emits only when the text differs, so
// listeners are not told the same thing twice.
void ConnectionTab::showPendingChanges()
{
    const QString text = pendingChanges();
    if (text == pendingLabel->text())
        return;
    pendingLabel->setText(text);
    pendingLabel->setAccessibleName(text);
    emit pendingChangesChanged(text);
}

void ConnectionTab::watchBoardFields()
{
    guard = new FieldGuard(this);
    // The guard gets each field's caption and range, which saveCommSettings() relies on when it
    // asks for a problem to report.
    guard->watch(newUnitIdEdit, tr("Unit ID:"), MapValidator::range(QStringLiteral("unit ID")));
    guard->watch(delayBeforeEdit, tr("Delay Before:"),
                 MapValidator::range(QStringLiteral("delay before")));
    guard->watch(delayAfterEdit, tr("Delay After:"),
                 MapValidator::range(QStringLiteral("delay after")));
    // textEdited comes only from the user's typing, not from setText(). Values filled in by
    // followField() therefore do not mark a field as touched, and it goes on following the board.
    for (QLineEdit *field : {newUnitIdEdit, delayBeforeEdit, delayAfterEdit})
        connect(field, &QLineEdit::textEdited, this, [this, field] { touched.insert(field); });
    // activated is likewise emitted only for a choice by the user, even if the same item is chosen
    // again. currentTextChanged would also fire when followSelector() sets the board's value.
    for (QComboBox *selector : {newBaudRateCombo, newParityCombo, newStopBitsCombo})
        connect(selector, QOverload<int>::of(&QComboBox::activated), this,
                [this, selector] { touched.insert(selector); });
    connect(master, &ModbusMaster::Comm_Values, this, &ConnectionTab::showBoardSettings);
    connect(master, &ModbusMaster::readingsCleared, this, &ConnectionTab::startFollowingTheBoard);
}

// Brings the untouched board fields in line with the settings the board reports. Entry 4 of the
// list is not used here.
void ConnectionTab::showBoardSettings(const QStringList &list)
{
    // Entries up to index 6 are read below, so a shorter list is ignored as a whole instead of
    // being shown in part.
    if (list.size() < 7)
        return;
    followField(newUnitIdEdit, list.at(0), &ConnectionTab::setNewUnitID);
    followSelector(newBaudRateCombo, list.at(1));
    // The board sends parity as a number: "2" becomes "Even". A number beyond the list, such as
    // "7", gives an empty string, which the selector does not offer, so it stays as it is.
    followSelector(newParityCombo, parities().value(list.at(2).toInt()));
    followSelector(newStopBitsCombo, list.at(3));
    followField(delayBeforeEdit, list.at(5), &ConnectionTab::setNewDelayBefore);
    followField(delayAfterEdit, list.at(6), &ConnectionTab::setNewDelayAfter);
}

// The fields commit to the master on editingFinished, which setText does
// not emit: the commit is made here, so that the master stages what shows.
void ConnectionTab::followField(QLineEdit *field, const QString &value,
                                void (ConnectionTab::*commit)())
{
    // A touched field keeps the user's text until the readings are cleared. An equal value returns
    // early, so repeated reports do not commit the same value again.
    if (touched.contains(field) || field->text() == value)
        return;
    field->setText(value);
    (this->*commit)();
}

// A value the selector does not offer leaves it as it is.
void ConnectionTab::followSelector(QComboBox *selector, const QString &value)
{
    // No explicit commit is needed, unlike in followField(): setCurrentText() emits
    // currentTextChanged on a change, and that is connected to the master.
    if (!touched.contains(selector) && selector->findText(value) >= 0)
        selector->setCurrentText(value);
}

// Switches the tab between its open and closed states. A new board field has to be added to this
// list as well as to the one in createBoardFields(), which disables them at the start.
void ConnectionTab::setConnected(bool connected)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             newUnitIdEdit, newBaudRateCombo, newParityCombo, newStopBitsCombo, delayBeforeEdit,
             delayAfterEdit, saveCommButton, disconnectButton, reconnectButton})
        w->setEnabled(connected);
    connectButton->setEnabled(!connected);
    connectionOpen = connected;
    // The snapshot comes from the master and not from the fields, so a unit ID that was typed but
    // not committed shows up as a pending change.
    if (connected)
        connectedChoice = LineChoice::of(*master);
    // Has to come last, because pendingChanges() reads both the open flag and the snapshot.
    showPendingChanges();
}

// Forgets which fields the user changed, so the next Comm_Values fills in all of them again.
void ConnectionTab::startFollowingTheBoard()
{
    touched.clear();
}

// Checks, asks, writes and then optionally copies the settings to the PC side. A refusal or a
// declined question ends it before anything is written.
void ConnectionTab::saveCommSettings()
{
    // Only the text fields need checking, since the selectors offer nothing but fixed choices.
    const QString refusal = guard->problem({newUnitIdEdit, delayBeforeEdit, delayAfterEdit});
    if (!refusal.isEmpty()) {
        emit saveRefused(refusal);
        return;
    }
    WriteConfirmation box(window(), tr("Save Comm Data"), commConfirmationText(), tr("Write"));
    QCheckBox *useThem = box.addOption(tr("Use them for the next Connect"), true);
    if (!box.ask())
        return;
    // The call carries no values: the master was given them earlier by the setNew functions and
    // the board selectors.
    master->saveCommSettings();
    // After the write: the open connection already holds its own settings,
    // so the write still goes to the board as it is now.
    if (useThem->isChecked())
        useNewBoardSettings();
}

// All six values go into a single arg() call, which replaces the markers in one pass, so their
// order has to match %1 to %6.
QString ConnectionTab::commConfirmationText() const
{
    return tr("Write these communication settings to the board?\n\n"
              "Unit ID: %1\nBaud rate: %2\nParity: %3\nStop bits: %4\n"
              "Delay before: %5 usec\nDelay after: %6 usec\n\n"
              "The board answers with the new unit ID and line settings once it has them: "
              "this tool then reaches it only after a Connect with the same settings.")
        .arg(newUnitIdEdit->text(), newBaudRateCombo->currentText(), newParityCombo->currentText(),
             newStopBitsCombo->currentText(), delayBeforeEdit->text(), delayAfterEdit->text());
}

// Copies the board group to the PC group through the same functions as any other selection, so the
// master gets the values too. With a connection still open, the differences then appear as pending
// until Reconnect. Data bits stay as they are, because the board group has no such setting.
void ConnectionTab::useNewBoardSettings()
{
    selectSlaveId(newUnitIdEdit->text());
    selectBaudRate(newBaudRateCombo->currentText());
    selectParity(newParityCombo->currentText());
    stopBitsCombo->setCurrentText(newStopBitsCombo->currentText());
}

// A field that holds the focus reports editingFinished while the children
// are destroyed, when this object is no longer a ConnectionTab: such a last
// commit must not reach the slots.
ConnectionTab::~ConnectionTab()
{
    // The search is recursive, which is needed because the fields are children of the group boxes
    // and not of the tab itself. The disconnect also removes the lambdas that use this tab as
    // their context.
    const QList<QLineEdit *> fields = findChildren<QLineEdit *>();
    for (QLineEdit *field : fields)
        disconnect(field, nullptr, this, nullptr);
}

// The fields and buttons are created first because the layout below places them. They get their
// parent only when the group box takes the layout.
QGroupBox *ConnectionTab::createPcGroup()
{
    createPcFields();
    createConnectionButtons();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(connectButton);
    buttons->addWidget(reconnectButton);
    buttons->addWidget(disconnectButton);

    auto *grid = new QGridLayout;
    addRow(grid, 0, tr("Port:"), portCombo);
    addRow(grid, 1, tr("Unit ID:"), slaveIdEdit);
    addRow(grid, 2, tr("Baud Rate:"), baudRateCombo);
    addRow(grid, 3, tr("Data Bits:"), dataBitsCombo);
    addRow(grid, 4, tr("Parity:"), parityCombo);
    addRow(grid, 5, tr("Stop Bits:"), stopBitsCombo);
    addRow(grid, 6, tr("Scan Rate:"), scanRateEdit, tr("ms"), Qt::AlignLeft);
    addRow(grid, 7, tr("Response Timeout:"), responseTimeoutEdit, tr("ms"), Qt::AlignLeft);
    grid->addLayout(buttons, 8, 0, 1, 3, Qt::AlignHCenter);
    pendingLabel = new QLabel;
    // Wrapping lets a long list of changes grow downwards instead of widening the group.
    pendingLabel->setWordWrap(true);
    grid->addWidget(pendingLabel, 9, 0, 1, 3);
    // The empty row below takes the spare height and keeps the others together at the top.
    grid->setRowStretch(10, 1);

    auto *group = new QGroupBox(tr("PC Connection Setup"));
    group->setLayout(grid);
    return group;
}

void ConnectionTab::createPcFields()
{
    slaveIdEdit = createField("1", tr("Slave ID Address"), addressValidator, 3, 40);
    // With a validator set, editingFinished is emitted only for acceptable input, so a half-typed
    // ID does not reach the master this way.
    connect(slaveIdEdit, &QLineEdit::editingFinished, this, &ConnectionTab::setNewSlaveID);

    portCombo = createSelector(numberedPorts(), "COM4", tr("Current communication port"));
    portCombo->setAccessibleName(tr("Port"));
    portCombo->setFocus();
    baudRateCombo = createSelector(baudRates(), "19200", tr("Current baud rate"));
    dataBitsCombo = createSelector({"7", "8"}, "8", tr("Number of data bits"));
    parityCombo = createSelector(parities(), "Even", tr("Current parity"));
    stopBitsCombo = createSelector(stopBitsChoices(), "1", tr("Number of stopbits"));
    connectPcSelectors();

    scanRateEdit = createField("200", tr("Scan rate: period of modbus polls (in milliseconds)"),
                               timeValidator, 5, 80);
    connect(scanRateEdit, &QLineEdit::editingFinished, this, &ConnectionTab::setNewScanRate);
    responseTimeoutEdit = createField(
        "500", tr("Response timeout: waiting period for slave response (in milliseconds)"),
        timeValidator, 5, 80);
    connect(responseTimeoutEdit, &QLineEdit::editingFinished, this,
            &ConnectionTab::setNewResponseTimeout);
}

// Made after the initial choices, so that those are not sent: they equal
// the master's own defaults.
void ConnectionTab::connectPcSelectors()
{
    // The port needs a slot of its own because the item's data decides how it is passed on. The
    // other selectors' texts are themselves the values.
    connect(portCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConnectionTab::choosePortAt);
    connect(baudRateCombo, &QComboBox::currentTextChanged, master, &ModbusMaster::setBaudRate);
    connect(dataBitsCombo, &QComboBox::currentTextChanged, master, &ModbusMaster::setDataBits);
    connect(parityCombo, &QComboBox::currentTextChanged, master, &ModbusMaster::setParity);
    connect(stopBitsCombo, &QComboBox::currentTextChanged, master, &ModbusMaster::setStopBits);
}

void ConnectionTab::createConnectionButtons()
{
    connectButton =
        createButton(tr("Connect"), ":/images/connect.png", tr("Connect QX57RV device"));
    connectButton->setDefault(true);

    disconnectButton =
        createButton(tr("Disconnect"), ":/images/disconnect.png", tr("Disconnect QX57RV device"));
    // Disconnect and Reconnect stay disabled until setConnected(true).
    disconnectButton->setEnabled(false);

    reconnectButton =
        createButton(tr("Reconnect"), ":/images/reconnect.png", tr("Reconnect QX57RV device"));
    reconnectButton->setDefault(false);
    reconnectButton->setEnabled(false);

    // The buttons only emit requests. The tab changes its own state when setConnected() is called,
    // not on the click.
    connect(connectButton, &QPushButton::clicked, this, &ConnectionTab::connectRequested);
    connect(disconnectButton, &QPushButton::clicked, this, &ConnectionTab::disconnectRequested);
    connect(reconnectButton, &QPushButton::clicked, this, &ConnectionTab::reconnectRequested);
}

QGroupBox *ConnectionTab::createBoardGroup()
{
    createBoardFields();

    saveCommButton =
        createButton(tr("Save Comm Data"), ":/images/go.png", tr("Save Communication Data"));
    saveCommButton->setDefault(true);
    saveCommButton->setEnabled(false);
    connect(saveCommButton, &QPushButton::clicked, this, &ConnectionTab::saveCommSettings);
    auto *saveBox = new QVBoxLayout;
    saveBox->addWidget(saveCommButton);

    auto *grid = new QGridLayout;
    addRow(grid, 1, tr("Unit ID:"), newUnitIdEdit);
    addRow(grid, 2, tr("Baud Rate:"), newBaudRateCombo);
    addRow(grid, 3, tr("Parity:"), newParityCombo);
    addRow(grid, 4, tr("Stop Bits:"), newStopBitsCombo);
    addRow(grid, 5, tr("Delay Before:"), delayBeforeEdit, tr("usec"));
    addRow(grid, 6, tr("Delay After:"), delayAfterEdit, tr("usec"));
    grid->addLayout(saveBox, 7, 0, 1, 3, Qt::AlignHCenter);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(8, 1);

    auto *group = new QGroupBox(tr("Board Connection Setup"));
    group->setLayout(grid);
    return group;
}

void ConnectionTab::createBoardFields()
{
    newUnitIdEdit = createField("1", tr("New slave Unit ID value"), addressValidator, 3, 40);
    connect(newUnitIdEdit, &QLineEdit::editingFinished, this, &ConnectionTab::setNewUnitID);

    newBaudRateCombo = createSelector(baudRates(), "19200", tr("New slave Baud Rate value"));
    newParityCombo = createSelector(parities(), "Even", tr("New slave Parity value"));
    newStopBitsCombo = createSelector(stopBitsChoices(), "1", tr("New slave Stop Bits value"));
    // Connected after the selectors have their initial choices, so those are not staged in the
    // master.
    connectBoardSelectors();

    delayBeforeEdit = createField("1800",
                                  tr("New slave Delay Before value. Delay (in microseconds) "
                                     "before sending response to master."),
                                  delayValidator, 5, 60);
    connect(delayBeforeEdit, &QLineEdit::editingFinished, this, &ConnectionTab::setNewDelayBefore);
    delayAfterEdit = createField("1800",
                                 tr("New slave Delay After value. Delay (in microseconds) "
                                    "after sending response to master."),
                                 delayValidator, 5, 60);
    connect(delayAfterEdit, &QLineEdit::editingFinished, this, &ConnectionTab::setNewDelayAfter);

    const QList<QWidget *> boardFields{newUnitIdEdit,    newBaudRateCombo, newParityCombo,
                                       newStopBitsCombo, delayBeforeEdit,  delayAfterEdit};
    // The board's settings can be edited only while connected; setConnected() enables these
    // fields.
    for (QWidget *field : boardFields)
        field->setEnabled(false);
}

void ConnectionTab::connectBoardSelectors()
{
    connect(newBaudRateCombo, &QComboBox::currentTextChanged, master,
            &ModbusMaster::setNewBaudRate);
    connect(newParityCombo, &QComboBox::currentTextChanged, master, &ModbusMaster::setNewParity);
    connect(newStopBitsCombo, &QComboBox::currentTextChanged, master,
            &ModbusMaster::setNewStopBits);
}

// Sets up a text field with one tip for both the status bar and the tool tip. The field does not
// take ownership of the validator, which is why one can serve several fields.
QLineEdit *ConnectionTab::createField(const QString &text, const QString &tip,
                                      QIntValidator *validator, int maxLength, int maxWidth)
{
    auto *field = new QLineEdit(text);
    field->setStatusTip(tip);
    field->setToolTip(tip);
    field->setValidator(validator);
    field->setMaxLength(maxLength);
    field->setMaximumWidth(maxWidth);
    return field;
}

// A `current` that is not among the items leaves the first item selected.
QComboBox *ConnectionTab::createSelector(const QStringList &items, const QString &current,
                                         const QString &tip)
{
    auto *selector = new QComboBox;
    selector->addItems(items);
    selector->setCurrentText(current);
    selector->setStatusTip(tip);
    selector->setToolTip(tip);
    return selector;
}

QPushButton *ConnectionTab::createButton(const QString &text, const QString &icon,
                                         const QString &tip)
{
    auto *button = new QPushButton(QIcon(icon), text);
    button->setStatusTip(tip);
    button->setToolTip(tip);
    return button;
}

// Reads the field when called, so it serves both editingFinished and followField(), which calls it
// right after setText(). The two delay setters below are used in the same way.
void ConnectionTab::setNewUnitID()
{
    master->setNewUnitID(newUnitIdEdit->text());
}

// Also called directly by selectSlaveId() and applyShownSettings(), where no editingFinished is
// emitted.
void ConnectionTab::setNewSlaveID()
{
    master->setSlaveID(slaveIdEdit->text());
}

void ConnectionTab::setNewScanRate()
{
    master->setNewScanRate(scanRateEdit->text());
}

void ConnectionTab::setNewDelayBefore()
{
    master->setNewDelayBefore(delayBeforeEdit->text());
}

void ConnectionTab::setNewDelayAfter()
{
    master->setNewDelayAfter(delayAfterEdit->text());
}

void ConnectionTab::setNewResponseTimeout()
{
    master->setNewResponseTimeout(responseTimeoutEdit->text());
}

// Replaces the source of the device list. The previous lister is disconnected but not deleted, and
// the new one must not be null, as it is used at once.
void ConnectionTab::setPortLister(PortLister *lister)
{
    if (portLister != nullptr)
        disconnect(portLister, nullptr, this, nullptr);
    portLister = lister;
    connect(portLister, &PortLister::portsChanged, this, &ConnectionTab::fillPortDevices);
    // Fills the list now instead of waiting for the next portsChanged.
    fillPortDevices();
}

// Restores the remembered port, then stores later choices. The pointer is kept, so the settings
// object has to outlive its use here. With nothing remembered, the selector keeps its current
// port.
void ConnectionTab::usePortMemory(QSettings *settings)
{
    portMemory = nullptr; // the remembered choice need not be stored again
    const QString remembered = settings->value(PortKey).toString();
    if (!remembered.isEmpty())
        selectPort(remembered);
    portMemory = settings;
}

// A numbered port carries no item data; a listed device carries the name
// the link opens it by.
void ConnectionTab::choosePortAt(int index)
{
    const QString path = portCombo->itemData(index).toString();
    // The path is set for either kind of port: an empty one tells the master that no device path
    // is chosen, and the port's name follows.
    master->setPortPath(path);
    if (path.isEmpty())
        master->setPort(portCombo->itemText(index));
    if (portMemory != nullptr)
        portMemory->setValue(PortKey, path.isEmpty() ? portCombo->itemText(index) : path);
}

// The devices follow COM1 to COM4, behind a separator. The choice stays as
// it was: a device that has gone stays listed as not present, since the
// link keeps trying to open it.
void ConnectionTab::fillPortDevices()
{
    // Empty for a numbered port. Those items are never removed, so such a choice survives the
    // refill without further work.
    const QString chosen = portCombo->currentData().toString();
    // Removing the chosen item moves the selection. Without the blocker, choosePortAt() would send
    // that passing choice to the master and store it as the remembered port.
    const QSignalBlocker blocker(portCombo);
    // Also removes the separator and an earlier "not present" entry, so a device that is back is
    // listed normally. With two devices, the ports take 0 to 3, the separator 4 and the devices 5
    // and 6.
    while (portCombo->count() > numberedPorts().size())
        portCombo->removeItem(portCombo->count() - 1);
    const QList<PortDescription> ports = portLister->ports();
    if (!ports.isEmpty())
        portCombo->insertSeparator(portCombo->count());
    for (const PortDescription &port : ports) {
        portCombo->addItem(port.label(), port.connectPath());
        portCombo->setItemData(portCombo->count() - 1, port.connectPath(), Qt::ToolTipRole);
    }
    if (!chosen.isEmpty()) {
        if (portIndexOf(chosen) < 0)
            portCombo->addItem(tr("%1 (not present)").arg(chosen), chosen);
        portCombo->setCurrentIndex(portIndexOf(chosen));
    }
}

// Gives the item's index for a port name or a device path, or -1 if it is not listed.
int ConnectionTab::portIndexOf(const QString &portOrPath) const
{
    if (numberedPorts().contains(portOrPath))
        return numberedPorts().indexOf(portOrPath);
    // The separator has no data and would match an empty string, so fillPortDevices() and
    // usePortMemory() test for empty text before they get here.
    for (int i = numberedPorts().size(); i < portCombo->count(); ++i) {
        if (portCombo->itemData(i).toString() == portOrPath)
            return i;
    }
    return -1;
}

void ConnectionTab::selectPort(const QString &portOrPath)
{
    // An unknown port is added first, so the index below is valid. "COM7", for example, is not one
    // of the numbered ports: it is listed as not present and reaches the master as a path.
    if (portIndexOf(portOrPath) < 0) {
        const QSignalBlocker blocker(portCombo);
        portCombo->addItem(tr("%1 (not present)").arg(portOrPath), portOrPath);
    }
    const int index = portIndexOf(portOrPath);
    // Setting the index it already has emits no signal, so the choice is passed on directly. This
    // happens when COM4 is selected on a new tab.
    if (index == portCombo->currentIndex())
        choosePortAt(index);
    else
        portCombo->setCurrentIndex(index);
}

// setText() does not emit editingFinished, so the commit is made by hand.
void ConnectionTab::selectSlaveId(const QString &text)
{
    slaveIdEdit->setText(text);
    setNewSlaveID();
}

// The master hears of it through currentTextChanged, thus only on an actual change. A rate that is
// not offered changes nothing; selectParity() works the same way.
void ConnectionTab::selectBaudRate(const QString &text)
{
    baudRateCombo->setCurrentText(text);
}

void ConnectionTab::selectParity(const QString &text)
{
    parityCombo->setCurrentText(text);
}

// Passes the whole PC group to the master, including values whose signals have not fired, such as
// an ID still being typed. Going through choosePortAt() also stores the port if a memory is in
// use.
void ConnectionTab::applyShownSettings()
{
    choosePortAt(portCombo->currentIndex());
    setNewSlaveID();
    master->setBaudRate(baudRateCombo->currentText());
    master->setDataBits(dataBitsCombo->currentText());
    master->setParity(parityCombo->currentText());
    master->setStopBits(stopBitsCombo->currentText());
    // A time still being typed has not reached the master either.
    if (scanRateEdit->hasAcceptableInput())
        setNewScanRate();
    // An empty field is not acceptable input, so the master then keeps the timeout it had.
    if (responseTimeoutEdit->hasAcceptableInput())
        setNewResponseTimeout();
}
