#pragma once

#include "ui/linechoice.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

class ModbusMaster;
class FieldGuard;
class PortLister;
class QSettings;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;

// The serial parameters of the PC side and the communication parameters to
// write into the board. The page keeps no values of its own: each change goes
// to the master as text at once.
class ConnectionTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionTab(ModbusMaster *master, QWidget *parent = nullptr);
    ~ConnectionTab() override;

    // Lists the devices of `lister` after COM1 to COM4 in place of this
    // machine's; the tab does not take ownership.
    void setPortLister(PortLister *lister);
    // Preselects the port remembered in `settings` and remembers every
    // later choice there; not owned.
    void usePortMemory(QSettings *settings);
    // Choose as the user would, each reaching the master at once: a port
    // is "COM1" to "COM4" or a device path (listed as "not present" when
    // the machine does not show it).
    void selectPort(const QString &portOrPath);
    void selectSlaveId(const QString &text);
    void selectBaudRate(const QString &text);
    void selectParity(const QString &text);
    // Gives the master every PC-side setting as the tab shows it, whether or
    // not a field changed: after something else (the board finder) set the
    // master up, a selector already showing the value would send nothing.
    void applyShownSettings();
    // The settings shown that the open connection does not use yet, as
    // "Unit ID 4, 9600-8-N-1: applies at Reconnect"; empty when none.
    QString pendingChanges() const;

private:
    QIntValidator *addressValidator;
    QIntValidator *timeValidator;
    // The board holds its reply delays in 16-bit registers, so larger values
    // would be truncated on the way.
    QIntValidator *delayValidator;
    QLineEdit *slaveIdEdit;
    QComboBox *baudRateCombo;
    QComboBox *portCombo;
    QComboBox *dataBitsCombo;
    QComboBox *parityCombo;
    QComboBox *stopBitsCombo;
    QLineEdit *scanRateEdit;
    QLineEdit *responseTimeoutEdit;
    ModbusMaster *master;
    FieldGuard *guard = nullptr;
    // Board fields the user has changed since the connection opened.
    QSet<const QWidget *> touched;
    PortLister *portLister = nullptr;
    QSettings *portMemory = nullptr;
    QLabel *pendingLabel;
    // What the open connection uses, taken when it opened.
    LineChoice connectedChoice;
    bool connectionOpen = false;

public:
    // Public for tests to read and press; setConnected() switches them.
    QLineEdit *newUnitIdEdit;
    QComboBox *newBaudRateCombo;
    QComboBox *newParityCombo;
    QComboBox *newStopBitsCombo;
    QLineEdit *delayBeforeEdit;
    QLineEdit *delayAfterEdit;
    QPushButton *connectButton;
    QPushButton *disconnectButton;
    QPushButton *reconnectButton;
    QPushButton *saveCommButton;

signals:
    // Save Comm Data was refused before anything was sent; the reason.
    void saveRefused(QString reason);

    // The connection buttons: the window opens and closes the connection.
    void connectRequested();
    void disconnectRequested();
    void reconnectRequested();
    // The text of pendingChanges() changed.
    void pendingChangesChanged(QString text);

public slots:
    // Enables the board fields, Save Comm Data, Disconnect and Reconnect
    // while a connection is open, and Connect while none is.
    void setConnected(bool connected);
    // Fills the board fields from the board's communication block, except
    // those the user has changed on this connection: Save Comm Data then
    // writes what the fields show, and starts from the board's own values.
    void showBoardSettings(const QStringList &list);

private slots:
    void saveCommSettings();
    void startFollowingTheBoard();
    void setNewUnitID();
    void setNewSlaveID();
    void setNewScanRate();
    void setNewDelayBefore();
    void setNewDelayAfter();
    void setNewResponseTimeout();
    void choosePortAt(int index);
    void fillPortDevices();
    void showPendingChanges();
    // Sets the PC-side fields to the board settings just written, for the
    // next Connect.
    void useNewBoardSettings();

private:
    QGroupBox *createPcGroup();
    QGroupBox *createBoardGroup();
    void createPcFields();
    void createConnectionButtons();
    void createBoardFields();
    void connectPcSelectors();
    void connectBoardSelectors();
    void watchBoardFields();
    void followField(QLineEdit *field, const QString &value, void (ConnectionTab::*commit)());
    void followSelector(QComboBox *selector, const QString &value);
    QLineEdit *createField(const QString &text, const QString &tip, QIntValidator *validator,
                           int maxLength, int maxWidth);
    QComboBox *createSelector(const QStringList &items, const QString &current, const QString &tip);
    QPushButton *createButton(const QString &text, const QString &icon, const QString &tip);
    int portIndexOf(const QString &portOrPath) const;
    LineChoice shownChoice() const;
    QString commConfirmationText() const;
    void watchPcFields();
};
