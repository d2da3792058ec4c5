#pragma once

#include <QLabel>

// A sunken panel that shows one value reported by the board. It starts empty
// and keeps whatever text it was given last; the tip (tool tip and status
// tip alike) says which value it shows.
class ValueLabel : public QLabel
{
public:
    explicit ValueLabel(const QString &tip = QString(), QWidget *parent = nullptr);

    // Empties every value label on a page: nothing has been read from the
    // board that is connected now.
    static void clearAllIn(const QWidget *page);
};
