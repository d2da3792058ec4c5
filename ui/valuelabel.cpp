#include "ui/valuelabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

ValueLabel::ValueLabel(const QString &tip, QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    if (!tip.isEmpty()) {
        setToolTip(tip);
        setStatusTip(tip);
    }
}

// Values are numbers of a few digits: a text no longer than the longest
// measured needs no more room than it did.
bool ValueLabel::hintsHold() const
{
    return measuredLength >= 0 && text().size() <= measuredLength;
}

QSize ValueLabel::sizeHint() const
{
    if (!hintsHold()) {
        cachedHint = QLabel::sizeHint();
        cachedMinimumHint = QLabel::minimumSizeHint();
        measuredLength = text().size();
    }
    return cachedHint;
}

QSize ValueLabel::minimumSizeHint() const
{
    sizeHint();
    return cachedMinimumHint;
}

// A new font or style changes every measure.
void ValueLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measuredLength = -1;
        measuredLineHeight = -1;
    }
    QLabel::changeEvent(event);
}

QString ValueLabel::boldOnly(const QString &text)
{
    static const QString open = QStringLiteral("<b>");
    static const QString close = QStringLiteral("</b>");
    if (!text.startsWith(open) || !text.endsWith(close) || text.size() < open.size() + close.size())
        return QString();
    const QString inner = text.mid(open.size(), text.size() - open.size() - close.size());
    // Markup, entities and white space (which HTML folds) take the label's
    // own way.
    const bool plain = std::none_of(inner.cbegin(), inner.cend(), [](QChar c) {
        return c == QLatin1Char('<') || c == QLatin1Char('&') || c.isSpace();
    });
    return plain ? inner : QString();
}

// Everything else, and an empty bold text, goes the label's own way. The
// text is placed where the label's text document would put it: its line
// centred by the document's height, its left end at the left edge.
void ValueLabel::paintEvent(QPaintEvent *event)
{
    const QString inner = boldOnly(text());
    const bool leftCentred = alignment() == (Qt::AlignLeft | Qt::AlignVCenter);
    if (inner.isEmpty() || textFormat() == Qt::PlainText || !leftCentred ||
        layoutDirection() != Qt::LeftToRight) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = textArea(Qt::AlignLeft);
    const qreal lineTop = area.y() + std::max((area.height() - boldLineHeight()) / 2, qreal(0));
    const QRect line = QRectF(area.x(), lineTop, area.width(), area.height()).toAlignedRect();
    painter.setClipRect(line); // a value too long for the panel is cut where the label cuts it
    painter.drawText(QPointF(line.x(), line.y() + QFontMetricsF(bold).ascent()), inner);
}

// The height the label's text document gives one line of bold text in the
// present font, measured once per font.
qreal ValueLabel::boldLineHeight() const
{
    if (measuredLineHeight < 0) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font());
        document.setHtml(QStringLiteral("<b>0</b>"));
        measuredLineHeight = document.documentLayout()->documentSize().height();
    }
    return measuredLineHeight;
}

// Where the label puts its text: inside the margin and, with a frame and no
// indent of its own, half an "x" of its font away from the aligned edges.
QRect ValueLabel::textArea(int align) const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int inset = indent();
    if (inset < 0 && frameWidth() > 0)
        inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (inset <= 0)
        return area;
    if (align & Qt::AlignLeft)
        area.setLeft(area.left() + inset);
    if (align & Qt::AlignRight)
        area.setRight(area.right() - inset);
    if (align & Qt::AlignTop)
        area.setTop(area.top() + inset);
    if (align & Qt::AlignBottom)
        area.setBottom(area.bottom() - inset);
    return area;
}

void ValueLabel::clearAllIn(const QWidget *page)
{
    const QList<ValueLabel *> labels = page->findChildren<ValueLabel *>();
    for (ValueLabel *label : labels)
        label->clear();
}
