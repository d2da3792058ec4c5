#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

class FieldGuard;
class ModbusMaster;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPushButton;
class ValueLabel;

// The Settings page: the twelve sensor sensitivities, the measuring mode, the
// number of averaging periods and the reset to factory defaults. Every edit
// goes to one of the master's setters as text; the buttons trigger the
// master's writes. The page never reads the board itself.
//
// Labels that show the board's values carry object names for lookup:
// "sensitivityValue1" .. "sensitivityValue12", "modeValue", "periodsValue".
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SensorCount = 12;

    explicit SettingsTab(ModbusMaster *master, QWidget *parent = nullptr);

public slots:
    // Shows the board's sensitivities. The first list of a connection is
    // also copied into the new-sensitivity fields (and so staged in the
    // master), once: later lists never overwrite what the user typed. Surplus entries are ignored;
    // missing ones leave their sensor unchanged.
    void updateRValues(const QStringList &list);
    // Copies one value into the twelve new-sensitivity fields, in sensor order.
    void setAllSens(const QString &s);
    // 0 shows "DC", 1 "AC"; other values leave the label as it is. The
    // selector follows the board until the user picks a mode himself.
    void displayMode(int i);
    // Shows the board's periods; the field follows them until the user
    // types into it.
    void displayPeriods(const QString &periods);
    // Enables the inputs and buttons while a connection is open.
    void setConnected(bool connected);
    // After a Disconnect: each new-sensitivity field shows "0" (and so
    // stages it) and the next connection fills them from its board again.
    void prepareForNextConnection();

signals:
    // A save was refused before anything was sent; the reason, for the user.
    void saveRefused(QString reason);

private slots:
    void saveSensitivity();
    void saveCfg();
    // Asks, then has the master send the reset command.
    void resetToDefaults();
    // A new connection: the selector and the periods field follow the next
    // board's values again.
    void startFollowingTheBoard();

private:
    QIntValidator *sensitivityValidator;
    QIntValidator *periodsValidator;
    ModbusMaster *master;
    std::array<QLabel *, SensorCount> rowLabels{};
    std::array<ValueLabel *, SensorCount> sensitivityLabels{};
    ValueLabel *modeLabel = nullptr;
    ValueLabel *periodsLabel = nullptr;
    FieldGuard *guard = nullptr;
    bool modeChosen = false;
    bool periodsTyped = false;

public:
    // Public for tests to read and press. setConnected() switches the
    // controls below, which are created disabled; prepareForNextConnection()
    // clears sensFilled.
    bool sensFilled = false;
    std::array<QLineEdit *, SensorCount> newSensFields{};
    QComboBox *modeSelector = nullptr;
    QLineEdit *setAllSensField = nullptr;
    QLineEdit *periodsField = nullptr;
    QPushButton *saveSensitivityButton = nullptr;
    QPushButton *resetToDefaultsButton = nullptr;
    QPushButton *saveCfgButton = nullptr;

private:
    QGroupBox *buildSensitivityGroup();
    void addSensorRow(QGridLayout *grid, int index);
    QGroupBox *buildModeGroup();
    QGroupBox *buildResetGroup();
    void wireSignals();
};
