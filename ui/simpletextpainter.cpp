#include "ui/simpletextpainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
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

SimpleTextPainter::Run SimpleTextPainter::parse(const QString &markup)
{
    static const QRegularExpression bold(QStringLiteral("^<b>(.*)</b>$"));
    static const QRegularExpression coloured(
        QStringLiteral("^<font color=(['\"])([A-Za-z]+|#[0-9A-Fa-f]{6})\\1>(.*)</font>$"));
    Run run;
    QString text;
    if (const QRegularExpressionMatch match = bold.match(markup); match.hasMatch()) {
        text = match.captured(1);
        run.bold = true;
    } else if (const QRegularExpressionMatch match = coloured.match(markup); match.hasMatch()) {
        run.color = QColor(match.captured(2));
        if (!run.color.isValid())
            return Run();
        text = match.captured(3);
    }
    if (!readsAsItself(text))
        return Run();
    run.text = text;
    return run;
}

bool SimpleTextPainter::covers(const QLabel &label)
{
    return label.textFormat() != Qt::PlainText && !label.wordWrap() &&
           label.alignment() == (Qt::AlignLeft | Qt::AlignVCenter) &&
           label.layoutDirection() == Qt::LeftToRight && !parse(label.text()).text.isNull();
}

// The line is centred by the height the document gives it and starts at the
// left edge; a text too long for the label is cut where the label cuts it.
void SimpleTextPainter::paint(const QLabel &label, QPainter &painter)
{
    const Run run = parse(label.text());
    QFont font = label.font();
    font.setBold(run.bold);
    painter.setFont(font);
    const QPalette::ColorGroup group = label.isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(run.color.isValid() ? run.color
                                       : label.palette().color(group, label.foregroundRole()));
    const QRect area = textArea(label);
    const qreal top =
        area.y() + std::max((area.height() - lineHeight(label.font(), run.bold)) / 2, qreal(0));
    const QRect line = QRectF(area.x(), top, area.width(), area.height()).toAlignedRect();
    painter.setClipRect(line);
    painter.drawText(QPointF(line.x(), line.y() + QFontMetricsF(font).ascent()), run.text);
}

void SimpleTextPainter::forget()
{
    lineHeights[0] = lineHeights[1] = -1;
}

qreal SimpleTextPainter::lineHeight(const QFont &font, bool bold)
{
    qreal &height = lineHeights[bold ? 1 : 0];
    if (height < 0) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setHtml(bold ? QStringLiteral("<b>0</b>") : QStringLiteral("0"));
        height = document.documentLayout()->documentSize().height();
    }
    return height;
}

// Inside the margin and, with a frame and no indent of the label's own, half
// an "x" of its font in from the left edge.
QRect SimpleTextPainter::textArea(const QLabel &label)
{
    const int margin = label.margin();
    QRect area = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    int inset = label.indent();
    if (inset < 0 && label.frameWidth() > 0)
        inset = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (inset > 0)
        area.setLeft(area.left() + inset);
    return area;
}
