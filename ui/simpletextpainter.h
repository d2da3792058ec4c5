#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QFont;
class QLabel;
class QPainter;

// Draws a label's text that is one run of plain text in a single tag, as the
// values and status texts are ("<b>1.234</b>", "<font color='Blue'>Read
// OK</font>"), where the label's text document would put it, without
// building that document: the label would build one for every new text.
// Anything else is left to the label.
class SimpleTextPainter
{
public:
    // The run of a text: its characters, weight and colour. `text` is null
    // when the markup is not one such run.
    struct Run
    {
        QString text;
        bool bold = false;
        QColor color; // invalid: the label's own
    };
    static Run parse(const QString &markup);

    // Whether the label shows a text, in a way, that paint() draws as the
    // label itself would.
    static bool covers(const QLabel &label);
    // Draws the label's text; the frame and background are the label's.
    void paint(const QLabel &label, QPainter &painter);
    // The font or style changed: line heights are measured again.
    void forget();

private:
    qreal lineHeight(const QFont &font, bool bold);
    static QRect textArea(const QLabel &label);

    qreal lineHeights[2] = {-1, -1}; // regular, bold
};
