#pragma once

#include <QObject>

// The window's Connect owns Ctrl+C. In a text field with selected text the
// user means the copy key, so there the field gets it; without a selection
// (or in a password field, which copies nothing) the key stays Connect's,
// as everywhere else. Qt asks the focus widget first through a shortcut
// override, and a QLineEdit claims Ctrl+C there whether or not it has
// anything to copy: with the focus in any field the key did nothing at all.
// This filter answers that question for every line edit of the application.
class TextCopyKey : public QObject
{
    Q_OBJECT
public:
    // Watches the application's events while `parent` lives.
    explicit TextCopyKey(QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
