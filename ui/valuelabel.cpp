#include "ui/valuelabel.h"

#include <QDateTime>
#include <QEvent>
#include <QPalette>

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

// Values come several times a second: a live label costs a clock reading
// and nothing else.
void ValueLabel::showValue(const QString &text)
{
    markRead();
    setText(text);
}

void ValueLabel::showValue(const TextRun &run)
{
    markRead();
    showRun(run);
}

void ValueLabel::markRead()
{
    readAtMs = QDateTime::currentMSecsSinceEpoch();
    if (stale)
        setStale(false);
}

// The value stays readable, in the colour of a disabled label; the label
// itself stays enabled, so its tip still shows.
void ValueLabel::setStale(bool on)
{
    if (on == stale)
        return;
    stale = on;
    if (!on) {
        setToolTip(liveTip);
        setPalette(QPalette());
        return;
    }
    liveTip = toolTip();
    if (readAtMs > 0) {
        const QString time =
            QDateTime::fromMSecsSinceEpoch(readAtMs).toString(QStringLiteral("HH:mm:ss"));
        const QString lastRead = tr("Last read %1").arg(time);
        setToolTip(liveTip.isEmpty() ? lastRead : liveTip + QLatin1Char('\n') + lastRead);
    }
    QPalette greyed = palette();
    const QColor grey = greyed.color(QPalette::Disabled, QPalette::WindowText);
    greyed.setColor(QPalette::Active, QPalette::WindowText, grey);
    greyed.setColor(QPalette::Inactive, QPalette::WindowText, grey);
    setPalette(greyed);
}

void ValueLabel::clearAllIn(const QWidget *page)
{
    const QList<ValueLabel *> labels = page->findChildren<ValueLabel *>();
    for (ValueLabel *label : labels) {
        label->setStale(false);
        label->readAtMs = 0;
        label->clear();
    }
}

void ValueLabel::setStaleIn(const QWidget *page, bool stale)
{
    const QList<ValueLabel *> labels = page->findChildren<ValueLabel *>();
    for (ValueLabel *label : labels)
        label->setStale(stale);
}
