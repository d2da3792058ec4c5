#pragma once

#include "ui/simpletextlabel.h"

#include <QSize>

// A sunken panel that shows one value reported by the board. It starts empty
// and keeps whatever text it was given last; the tip (tool tip and status
// tip alike) says which value it shows.
//
// Values change several times a second, so a new value must cost a repaint
// of the panel alone: the panel fills its own background, so the group box
// behind it is not painted again, and its size hints are kept until a longer
// text than any before comes, so the ValueCell it sits in passes no request
// for a new layout up to the page for a new digit. A value in bold and
// nothing else, as the currents are shown, is drawn by SimpleTextLabel:
// it looks the same, without a text document built for every new value.
class ValueLabel : public SimpleTextLabel
{
    // Also what lets a page find its value labels apart from its captions.
    Q_OBJECT
public:
    explicit ValueLabel(const QString &tip = QString(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A value just read from the board: shown, and live.
    void showValue(const QString &text);
    void showValue(const TextRun &run);
    // Greys the value and adds the time it was read to the tool tip, or
    // makes it live again: the board no longer answers, or answers again.
    void setStale(bool on);
    bool isStale() const { return stale; }

    // Empties every value label on a page: nothing has been read from the
    // board that is connected now.
    static void clearAllIn(const QWidget *page);
    // Marks every value label on a page stale, or live again.
    static void setStaleIn(const QWidget *page, bool stale);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Whether the hints measured so far still hold for the current text.
    bool hintsHold() const;
    // The value shown is live again, read now.
    void markRead();

    mutable QSize cachedHint;
    mutable QSize cachedMinimumHint;
    mutable int measuredLength = -1;
    // When the text was last read from the board (ms since the epoch); 0
    // while the label shows nothing read.
    qint64 readAtMs = 0;
    bool stale = false;
    // The tip as it is while the value is live.
    QString liveTip;
};
