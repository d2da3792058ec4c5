#pragma once

#include "ui/simpletextlabel.h"

// A status text that changes with every request: it keeps the size of the
// longest text it has shown, so that a new text costs a repaint of the label
// alone and never a new layout of the window around it. It fills its own
// background, so the status bar and the window under it are not painted
// again either.
//
// Every text it is given is HTML. It is shown as such also when empty, so
// that emptying the label keeps the text document for the next text instead
// of building a new one twice per request; a text given as a run in one
// colour, as the status texts of transactions are, is drawn by
// SimpleTextLabel without it.
class SteadyLabel : public SimpleTextLabel
{
    Q_OBJECT
public:
    SteadyLabel(const QString &text, int minimumWidth, QWidget *parent = nullptr);

public slots:
    void showText(const QString &text);
    // The same for a text given as its run, which the label draws itself;
    // hides SimpleTextLabel::showRun, which keeps no size.
    void showRun(const TextRun &run);
    // Empties the label; hides QLabel::clear, which drops the document.
    void clear();

private:
    // Grows the label's fixed size to what the current text needs, measured
    // only for a text longer than any before.
    void fitText();

    int measuredLength = -1;
    int floorWidth = 0;
    QSize fitted;
};
