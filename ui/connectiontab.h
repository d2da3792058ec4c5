#pragma once

#include <QWidget>

class ModbusMaster;
class MainWindow;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QIntValidator;
class QLineEdit;
class QPushButton;
class QString;
class QStringList;

// The serial parameters of the PC side and the communication parameters to
// write into the board. The page keeps no values of its own: each change goes
// to the master as text at once.
class ConnectionTab : public QWidget
{
    Q_OBJECT
public:
    ConnectionTab(ModbusMaster *master, MainWindow *window, QWidget *parent = nullptr);
    ~ConnectionTab() override;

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
    MainWindow *window;

public:
    // Switched by the main window when the connection opens and closes.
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

private slots:
    void setNewUnitID();
    void setNewSlaveID();
    void setNewScanRate();
    void setNewDelayBefore();
    void setNewDelayAfter();
    void setNewResponseTimeout();

private:
    QGroupBox *createPcGroup();
    QGroupBox *createBoardGroup();
    void createPcFields();
    void createConnectionButtons();
    void createBoardFields();
    void connectPcSelectors();
    void connectBoardSelectors();
    QLineEdit *createField(const QString &text, const QString &tip, QIntValidator *validator,
                           int maxLength, int maxWidth);
    QComboBox *createSelector(const QStringList &items, const QString &current, const QString &tip);
    QPushButton *createButton(const QString &text, const QString &icon, const QString &tip);
};
