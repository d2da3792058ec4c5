/*
 * Answers modal dialogs from a timer, which keeps firing inside the nested event loop of a
 * blocking dialog. check() looks for the active modal widget and passes it to `act`, often one of
 * the ready-made closing functions.
 */
#include "support/modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

ModalAnswerer::ModalAnswerer(std::function<void(QWidget *)> act, bool once)
    : act(std::move(act)), once(once)
{
    connect(&poll, &QTimer::timeout, this, &ModalAnswerer::check);
    poll.start(10);
}

std::function<void(QWidget *)> ModalAnswerer::closeAndRecord(QStringList *texts)
{
    // Only the pointer is captured, so the list must outlive the answerer.
    return [texts](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            texts->append(box->text());
        modal->close();
    };
}

std::function<void(QWidget *)> ModalAnswerer::confirmAndRecord(QStringList *texts)
{
    return [texts](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            texts->append(box->text());
        if (!confirmWrite(modal))
            modal->close();
    };
}

bool ModalAnswerer::confirmWrite(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box == nullptr || box->objectName() != QLatin1String("writeConfirmation"))
        return false;
    // The button is found by role, so its label does not matter.
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            button->click();
            return true;
        }
    return false;
}

void ModalAnswerer::check()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    // Stopped before acting, because `act` may open another dialog whose event loop would let the
    // timer fire again.
    if (once)
        poll.stop();
    ++answered;
    act(modal);
}
