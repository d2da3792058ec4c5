#include "ui/valuecell.h"

#include <QEvent>
#include <QLabel>

ValueCell::ValueCell(QLabel *label, QWidget *parent) : QWidget(parent), label(label)
{
    label->setParent(this);
    label->move(0, 0);
    followLabel();
}

QSize ValueCell::sizeHint() const
{
    return label->sizeHint();
}

QSize ValueCell::minimumSizeHint() const
{
    return label->minimumSizeHint();
}

bool ValueCell::hasHeightForWidth() const
{
    return label->hasHeightForWidth();
}

int ValueCell::heightForWidth(int width) const
{
    return label->heightForWidth(width);
}

bool ValueCell::followLabel()
{
    const bool changed = label->sizeHint() != hint || label->minimumSizeHint() != minimumHint ||
                         label->minimumSize() != minimum || label->maximumSize() != maximum ||
                         label->sizePolicy() != policy;
    if (!changed)
        return false;
    hint = label->sizeHint();
    minimumHint = label->minimumSizeHint();
    minimum = label->minimumSize();
    maximum = label->maximumSize();
    policy = label->sizePolicy();
    setMinimumSize(minimum);
    setMaximumSize(maximum);
    setSizePolicy(policy);
    return true;
}

// A label's request for a new layout reaches its parent only while that
// parent is visible; a label on a hidden page may have grown meanwhile, so
// its hints are looked at again when the page is shown.
bool ValueCell::event(QEvent *event)
{
    const bool asksForRoom =
        event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show;
    if (asksForRoom && followLabel())
        updateGeometry();
    return QWidget::event(event);
}

void ValueCell::resizeEvent(QResizeEvent *event)
{
    label->resize(size());
    QWidget::resizeEvent(event);
}
