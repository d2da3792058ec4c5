/*
 * Polls the throttle while a wait runs and copies the time left into the dialog's label and OK
 * button; with no wait, the dialog stays untouched.
 */
#include "ui/loginwait.h"

#include "ui/loginthrottle.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>

namespace {
constexpr int TickMs = 200;
} // namespace

// The dialog, as parent, deletes this object; the throttle must outlive it.
LoginWait::LoginWait(QInputDialog *dialog, const LoginThrottle *throttle, const QString &prompt)
    : QObject(dialog), dialog(dialog), throttle(throttle), prompt(prompt)
{
    connect(&ticker, &QTimer::timeout, this, &LoginWait::update);
    if (throttle->remainingMs() > 0) {
        ticker.start(TickMs);
        // The dialog makes its buttons when it is first shown.
        QTimer::singleShot(0, this, &LoginWait::update);
        update();
    }
}

void LoginWait::update()
{
    const qint64 remaining = throttle->remainingMs();
    // Rounds up: 1 ms left reads 1 s, 1001 ms reads 2 s.
    const int seconds = static_cast<int>((remaining + 999) / 1000);
    if (remaining > 0)
        dialog->setLabelText(tr("%1\nWrong password: the next attempt is possible in %2 s.")
                                 .arg(prompt)
                                 .arg(seconds));
    else
        dialog->setLabelText(prompt);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    // Without buttons yet, only the label changes; a later call sets OK.
    if (buttons != nullptr && buttons->button(QDialogButtonBox::Ok) != nullptr)
        buttons->button(QDialogButtonBox::Ok)->setEnabled(remaining <= 0);
    // The prompt and OK are already restored, so no further tick is needed.
    if (remaining <= 0)
        ticker.stop();
}
