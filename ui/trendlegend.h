#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QLayout;

// The trend's legend: a short row per group (currents, powers, and the
// voltages with the frequency), each channel a check box with its colour,
// and All and None for the group. Three rows, to leave the plot its height.
class TrendLegend : public QWidget
{
    Q_OBJECT
public:
    explicit TrendLegend(QWidget *parent = nullptr);

    // The colour and line of each channel: twelve colours told apart at a
    // glance, a power in its current's colour but dashed.
    static QColor colour(int channel);
    static Qt::PenStyle penStyle(int channel);

    void setChecked(int channel, bool shown);
    bool isChecked(int channel) const;
    QCheckBox *box(int channel) const { return boxes.at(channel); }
    // Other controls in the room the last row leaves.
    void addTrailer(QLayout *trailer);

signals:
    void channelToggled(int channel, bool shown);

private:
    void addGroup(int row, int column, const QString &name, int first, int count);
    void setGroup(int first, int count, bool shown);

    QVector<QCheckBox *> boxes;
};
