#include "ui/textcopykey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

namespace {

// What Ctrl+C in the field would put on the clipboard: the selected text,
// unless the field hides what it holds.
bool hasCopyableSelection(const QLineEdit *field)
{
    return field->hasSelectedText() && field->echoMode() == QLineEdit::Normal;
}

} // namespace

TextCopyKey::TextCopyKey(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

// An accepted override keeps the shortcut from firing and lets the key press
// reach the field, which copies; an override that nobody accepts becomes the
// shortcut.
bool TextCopyKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *field = qobject_cast<QLineEdit *>(watched);
    if (field == nullptr || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
        return false;
    event->setAccepted(hasCopyableSelection(field));
    return true;
}
