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
    const QSize labelHint = label->sizeHint();
    const QSize labelMinimumHint = label->minimumSizeHint();
    const bool changed = labelHint != hint || labelMinimumHint != minimumHint ||
                         label->minimumSize() != minimumSize() ||
                         label->maximumSize() != maximumSize() ||
                         label->sizePolicy() != sizePolicy();
    if (!changed)
        return false;
    hint = labelHint;
    minimumHint = labelMinimumHint;
    setMinimumSize(label->minimumSize());
    setMaximumSize(label->maximumSize());
    setSizePolicy(label->sizePolicy());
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
