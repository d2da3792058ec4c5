#include "ui/steadylabel.h"

SteadyLabel::SteadyLabel(const QString &text, int minimumWidth, QWidget *parent)
    : SimpleTextLabel(parent), floorWidth(minimumWidth)
{
    setAutoFillBackground(true);
    setTextFormat(Qt::RichText);
    setText(text);
    fitText();
}

void SteadyLabel::clear()
{
    setText(QString());
}

void SteadyLabel::showText(const QString &text)
{
    setText(text);
    fitText();
}

void SteadyLabel::showRun(const TextRun &run)
{
    SimpleTextLabel::showRun(run);
    fitText();
}

// While the size is fixed, a new text does not ask the window for a new
// layout; the size only ever grows, and only a longer text is measured.
void SteadyLabel::fitText()
{
    if (text().size() <= measuredLength)
        return;
    measuredLength = text().size();
    fitted = QLabel::sizeHint().expandedTo(QSize(floorWidth, 0)).expandedTo(fitted);
    setFixedSize(fitted);
}
