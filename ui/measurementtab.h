#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <array>

class ModbusMaster;
class QGroupBox;
class QLabel;
class ValueLabel;

// The first page: the board's averaged live values (twelve currents, twelve
// powers, the three voltages and the frequency) and the logo. It has no
// controls; it writes the texts that the master publishes into its labels,
// unchanged apart from the bold currents. Labels keep their last text, so
// after a disconnection the page still shows the last values received.
//
// Value labels carry object names for lookup: "currentValue1" ..
// "currentValue12", "powerValue1" .. "powerValue12", "voltageValue1",
// "voltageValue2", "voltageValue" (the third) and "frequencyValue".
class MeasurementTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SensorCount = 12;
    static constexpr int VoltageCount = 3;

    explicit MeasurementTab(ModbusMaster *master, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    // Entries without a label are ignored; labels without an entry keep
    // their text.
    void updateIValues(const QStringList &list);
    void updatePValues(const QStringList &list);
    void updateVValues(const QStringList &list);
    void updateFreqValues(const QStringList &list);

private:
    using SensorLabels = std::array<QLabel *, SensorCount>;
    using ValueLabels = std::array<ValueLabel *, SensorCount>;

    QGroupBox *buildSensorGroup(const QString &title, const QString &unit, const QString &name,
                                const QString &tip, const QString &objectPrefix,
                                SensorLabels &names, ValueLabels &values);
    QGroupBox *buildSingleValueGroup(const QString &title, const QString &unit, const QString &name,
                                     ValueLabel *value);
    QGroupBox *buildVoltageGroup();
    QLabel *buildLogo();
    void wireSignals();

    SensorLabels currentNames{};
    ValueLabels currentValues{};
    SensorLabels powerNames{};
    ValueLabels powerValues{};
    std::array<ValueLabel *, VoltageCount> voltageValues{};
    ValueLabel *frequencyValue = nullptr;
    ModbusMaster *master;
    static constexpr int LogoMargin = 10;
    static constexpr int MinimumLogoHeight = 24;
    QPixmap logoPixmap;
    QLabel *logo = nullptr;
};
