#include "ui/valuelabel.h"

ValueLabel::ValueLabel(const QString &tip, QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (!tip.isEmpty()) {
        setToolTip(tip);
        setStatusTip(tip);
    }
}

void ValueLabel::clearAllIn(const QWidget *page)
{
    const QList<ValueLabel *> labels = page->findChildren<ValueLabel *>();
    for (ValueLabel *label : labels)
        label->clear();
}
