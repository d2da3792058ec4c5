#pragma once

#include <QStringList>
#include <QWidget>
#include <array>

class FieldGuard;
class ModbusMaster;
class MyCheckBox;
class QDoubleValidator;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ValueLabel;

// The Calibration page: measured current, stored offset and coefficient of
// each of the twelve sensors and of the third voltage input, and the
// commands that make the board calculate offsets and coefficients from
// reference values typed by the user.
//
// A calibration button fires only when armed: "Calibrate NOW!" of a row is
// enabled exactly while that row's check box is checked and its field holds
// a usable reference, "Calibrate All" exactly while the all-sensors box is
// checked and all twelve fields do, and of the thirteen boxes at most one is
// checked. A disabled armed button's tool tip says what it waits for.
// Typing a reference value arms its row (typing in "Set All Icals To:" arms
// "Calibrate All") after the master has the value.
//
// Labels and the armed buttons carry object names for lookup:
// "currentValue1".., "offsetValue1".., "coefficientValue1".. (to 12),
// "voltageValue", "voltageOffset", "voltageCoefficient", "calibrateNow1" ..
// "calibrateNow12" and "calibrateAll".
class CalibrationTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SensorCount = 12;

    explicit CalibrationTab(ModbusMaster *master, QWidget *parent = nullptr);

public slots:
    // Copies one reference value into the twelve calibration-constant fields.
    void setAllICals(const QString &s);
    // The update slots show the master's texts unchanged. Surplus entries are
    // ignored; an entry that is missing leaves its label unchanged.
    void updateIValues(const QStringList &list);
    // Entries 0-11 are the sensors, entry 14 the third voltage input.
    void updateOValues(const QStringList &list);
    void updateKValues(const QStringList &list);
    // Entry 2 is the third voltage input.
    void updateVcValues(const QStringList &list);
    // Unchecks all thirteen boxes and disables all thirteen armed buttons, so
    // that no armed button survives a closed connection (connected to the
    // window's connectionClosed).
    void disarm();

public slots:
    // Enables the inputs and commands while a connection is open; the armed
    // buttons follow their boxes and fields only.
    void setConnected(bool connected);

signals:
    // A command was refused before anything was sent; the reason.
    void saveRefused(QString reason);

private slots:
    // Asks, then has the master start the current-offset calculation.
    void calculateIOffsets();

private:
    using SensorLabels = std::array<QLabel *, SensorCount>;
    using ValueLabels = std::array<ValueLabel *, SensorCount>;

    QDoubleValidator *currentConstantValidator;
    QDoubleValidator *voltageConstantValidator;
    SensorLabels rowLabels{};
    ValueLabels currentLabels{};
    ValueLabels offsetLabels{};
    ValueLabels coefficientLabels{};
    ValueLabel *voltageValueLabel = nullptr;
    ValueLabel *voltageOffsetLabel = nullptr;
    ValueLabel *voltageCoefficientLabel = nullptr;
    ModbusMaster *master;
    FieldGuard *guard = nullptr;

public:
    // Public for tests to read and press. setConnected() enables them; all
    // are created disabled. The armed buttons ("Calibrate NOW!" and
    // "Calibrate All") are not among them: they follow their check boxes only.
    std::array<QLineEdit *, SensorCount> iCalFields{};
    QLineEdit *vCalField = nullptr;
    // "Calculate Coefficient" of the third voltage input.
    QPushButton *calculateCoefficientButton = nullptr;
    std::array<MyCheckBox *, SensorCount> rowBoxes{};
    MyCheckBox *allSensorsBox = nullptr;
    QLineEdit *setAllICalsField = nullptr;
    QPushButton *calculateIOffsetsButton = nullptr;
    // "Calculate Offset" of the third voltage input.
    QPushButton *calculateOffsetButton = nullptr;

private:
    std::array<QPushButton *, SensorCount> calibrateNowButtons{};
    QPushButton *calibrateAllButton = nullptr;

    QGroupBox *buildCurrentGroup();
    void addHeaderRow(QGridLayout *grid);
    void addSensorRow(QGridLayout *grid, int index);
    void addAllSensorsRows(QGridLayout *grid);
    QGroupBox *buildVoltageGroup();
    void wireSignals();
    void wireRowInterlock(int index);
    void wireAllSensorsInterlock();
    void wireArmedButton(MyCheckBox *box, QPushButton *button, const QList<QLineEdit *> &fields,
                         const QString &noCurrent);
    void wireExclusion(MyCheckBox *from, MyCheckBox *to);
    void watchFields();
    // Runs `command` on the master if every field it sends is acceptable.
    void sendIfAcceptable(const QList<QLineEdit *> &fields, void (ModbusMaster::*command)());
};
