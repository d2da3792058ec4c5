#pragma once

#include <QLabel>

// A status text that changes with every request: it keeps the size of the
// longest text it has shown, so that a new text costs a repaint of the label
// alone and never a new layout of the window around it.
class SteadyLabel : public QLabel
{
    Q_OBJECT
public:
    SteadyLabel(const QString &text, int minimumWidth, QWidget *parent = nullptr);

public slots:
    void showText(const QString &text);

private:
    // Grows the label's fixed size to what the current text needs, measured
    // only for a text longer than any before.
    void fitText();

    int measuredLength = -1;
    int floorWidth = 0;
    QSize fitted;
};
