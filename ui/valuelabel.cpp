#include "ui/valuelabel.h"

ValueLabel::ValueLabel(const QString &tip, QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (!tip.isEmpty()) {
        setToolTip(tip);
        setStatusTip(tip);
    }
}
