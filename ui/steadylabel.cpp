#include "ui/steadylabel.h"

#include <QEvent>
#include <QPainter>

SteadyLabel::SteadyLabel(const QString &text, int minimumWidth, QWidget *parent)
    : QLabel(parent), floorWidth(minimumWidth)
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

void SteadyLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        simpleText.forget();
    QLabel::changeEvent(event);
}

void SteadyLabel::paintEvent(QPaintEvent *event)
{
    if (!SimpleTextPainter::covers(*this)) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    simpleText.paint(*this, painter);
}
