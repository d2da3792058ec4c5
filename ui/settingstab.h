#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

class FieldGuard;
class ModbusMaster;
class MainWindow;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPushButton;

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

    // The window pointer is kept for symmetry with the other pages; the page
    // does not use it.
    SettingsTab(ModbusMaster *master, MainWindow *window, QWidget *parent = nullptr);

public slots:
    // Shows the board's sensitivities. The first list of a connection is
    // also copied into the new-sensitivity fields (and so staged in the
    // master), once: later lists never overwrite what the user typed. Surplus entries are ignored; missing ones leave their sensor
    // unchanged.
    void updateRValues(const QStringList &list);
    // Copies one value into the twelve new-sensitivity fields, in sensor order.
    void setAllSens(const QString &s);
    // 0 shows "DC", 1 "AC"; other values leave the label as it is. The
    // selector follows the board until the user picks a mode himself.
    void displayMode(int i);
    // Shows the board's periods; the field follows them until the user
    // types into it.
    void displayPeriods(const QString &periods);

signals:
    // A save was refused before anything was sent; the reason, for the user.
    void saveRefused(QString reason);

private slots:
    void saveSensitivity();
    void saveCfg();
    // A new connection: the selector and the periods field follow the next
    // board's values again.
    void startFollowingTheBoard();

private:
    QIntValidator *sensitivityValidator;
    QIntValidator *periodsValidator;
    ModbusMaster *master;
    MainWindow *mainWindow;
    std::array<QLabel *, SensorCount> rowLabels{};
    std::array<QLabel *, SensorCount> sensitivityLabels{};
    QLabel *modeLabel = nullptr;
    QLabel *periodsLabel = nullptr;
    FieldGuard *guard = nullptr;
    bool modeChosen = false;
    bool periodsTyped = false;

public:
    // Reached by the main window. It enables the controls below when a
    // connection opens and disables them when it closes; on closing it also
    // sets each new-sensitivity field to "0" and clears sensFilled, so that
    // the next connection fills the fields from the board again. All are
    // created disabled.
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
