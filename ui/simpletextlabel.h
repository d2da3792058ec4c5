#pragma once

#include "protocol/textrun.h"

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>

// A label that draws a text given as one run of plain text, bold or in one
// colour, as the values and status texts are ("<b>1.234</b>", "<font
// color='Blue'>Read OK</font>"), itself, where its text document would put
// it: QLabel would build that document for every new text. The run's markup
// is the label's text(). Any other text (set with setText, or a run that
// HTML would not show as it stands), or a label laid out otherwise (word
// wrap, other alignments), is drawn by QLabel.
class SimpleTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SimpleTextLabel(QWidget *parent = nullptr);

    // Shows the run: its markup becomes the label's text.
    void showRun(const TextRun &shown);
    // Whether a run is drawn by this label rather than by QLabel, wherever
    // the label is laid out simply.
    static bool drawsItself(const TextRun &run);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Whether a run is placed as QLabel would place it with the draw below.
    bool laidOutSimply() const;
    void drawRun(QPainter &painter);
    qreal lineHeight(bool bold);
    QRect textArea() const;

    qreal lineHeights[2] = {-1, -1}; // regular, bold; measured once per font
    // The run last shown, drawn while the label's text is still its markup.
    TextRun run;
    QColor runColor;
    bool selfDrawn = false;
};
