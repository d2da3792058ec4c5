#pragma once

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>

// A label that draws a text of one run of plain text in a single tag, as
// the values and status texts are ("<b>1.234</b>", "<font color='Blue'>Read
// OK</font>"), itself, where its text document would put it: QLabel would
// build that document for every new text. Any other text, or a label laid
// out otherwise (word wrap, other alignments), is drawn by QLabel.
class SimpleTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SimpleTextLabel(QWidget *parent = nullptr);

    // The run of a text: its characters, weight and colour. `text` is null
    // when the markup is not one such run.
    struct Run
    {
        QString text;
        bool bold = false;
        QColor color; // invalid: the label's own
    };
    static Run parse(const QString &markup);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Whether a run is placed as QLabel would place it with the draw below.
    bool laidOutSimply() const;
    void drawRun(QPainter &painter, const Run &run);
    qreal lineHeight(bool bold);
    QRect textArea() const;

    qreal lineHeights[2] = {-1, -1}; // regular, bold; measured once per font
};
