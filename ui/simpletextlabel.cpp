#include "ui/simpletextlabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

namespace {

// Characters that HTML would read otherwise than as themselves: markup,
// entities, and white space, which it folds. Single spaces between words
// stand as they are.
bool readsAsItself(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')) ||
        text.contains(QLatin1String("  ")))
        return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('<') || c == QLatin1Char('&') ||
               (c.isSpace() && c != QLatin1Char(' '));
    });
}

} // namespace

SimpleTextLabel::SimpleTextLabel(QWidget *parent) : QLabel(parent) {}

void SimpleTextLabel::showRun(const TextRun &shown)
{
    run = shown;
    runColor = run.color.isEmpty() ? QColor() : QColor(run.color);
    selfDrawn = drawsItself(run);
    setText(run.markup);
    update();
}

// Plain text, or bold and coloured at once, is QLabel's to draw, as is a
// colour it would not know.
bool SimpleTextLabel::drawsItself(const TextRun &run)
{
    const bool coloured = !run.color.isEmpty();
    if (run.bold == coloured || (coloured && !QColor(run.color).isValid()))
        return false;
    return readsAsItself(run.text);
}

bool SimpleTextLabel::laidOutSimply() const
{
    return textFormat() != Qt::PlainText && !wordWrap() &&
           alignment() == (Qt::AlignLeft | Qt::AlignVCenter) &&
           layoutDirection() == Qt::LeftToRight;
}

// A new font or style changes the line heights.
void SimpleTextLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        lineHeights[0] = lineHeights[1] = -1;
    QLabel::changeEvent(event);
}

void SimpleTextLabel::paintEvent(QPaintEvent *event)
{
    if (!selfDrawn || run.markup != text() || !laidOutSimply()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    drawRun(painter);
}

// The line is centred by the height the document gives it and starts at the
// left edge; a text too long for the label is cut where the label cuts it.
void SimpleTextLabel::drawRun(QPainter &painter)
{
    QFont runFont = font();
    runFont.setBold(run.bold);
    painter.setFont(runFont);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(runColor.isValid() ? runColor : palette().color(group, foregroundRole()));
    const QRect area = textArea();
    const qreal top = area.y() + std::max((area.height() - lineHeight(run.bold)) / 2, qreal(0));
    const QRect line = QRectF(area.x(), top, area.width(), area.height()).toAlignedRect();
    painter.setClipRect(line);
    painter.drawText(QPointF(line.x(), line.y() + QFontMetricsF(runFont).ascent()), run.text);
}

qreal SimpleTextLabel::lineHeight(bool bold)
{
    qreal &height = lineHeights[bold ? 1 : 0];
    if (height < 0) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font());
        document.setHtml(bold ? QStringLiteral("<b>0</b>") : QStringLiteral("0"));
        height = document.documentLayout()->documentSize().height();
    }
    return height;
}

// Inside the margin and, with a frame and no indent of the label's own, half
// an "x" of its font in from the left edge.
QRect SimpleTextLabel::textArea() const
{
    const int m = margin();
    QRect area = contentsRect().adjusted(m, m, -m, -m);
    int inset = indent();
    if (inset < 0 && frameWidth() > 0)
        inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
    if (inset > 0)
        area.setLeft(area.left() + inset);
    return area;
}
