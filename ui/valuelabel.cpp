#include "ui/valuelabel.h"

#include <QEvent>

ValueLabel::ValueLabel(const QString &tip, QWidget *parent) : SimpleTextLabel(parent)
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measuredLength = -1;
    SimpleTextLabel::changeEvent(event);
}

void ValueLabel::clearAllIn(const QWidget *page)
{
    const QList<ValueLabel *> labels = page->findChildren<ValueLabel *>();
    for (ValueLabel *label : labels)
        label->clear();
}
