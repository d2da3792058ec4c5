#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// The text of the label of this object name under `parent`, or a text that
// names the missing label, so that a renamed label fails the comparison
// with its name in the message.
inline QString labelText(const QWidget *parent, const QString &name)
{
    const auto *label = parent->findChild<QLabel *>(name);
    return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(name);
}
