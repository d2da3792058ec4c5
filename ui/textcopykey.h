#pragma once

#include <QObject>

// The window's Connect owns Ctrl+C. In a text field with selected text the
// user means the copy key, so there the field gets it; without a selection
// (or in a password field, which copies nothing) the key stays Connect's,
// as everywhere else. Qt asks the focus widget first through a shortcut
// override: this filter answers that question for every text field of the
// application, so a field that would claim the key always does not decide
// alone.
class TextCopyKey : public QObject
{
    Q_OBJECT
public:
    // Watches the application's events while `parent` lives.
    explicit TextCopyKey(QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
