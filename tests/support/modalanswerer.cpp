#include "support/modalanswerer.h"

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
    return [texts](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            texts->append(box->text());
        modal->close();
    };
}

void ModalAnswerer::check()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    if (once)
        poll.stop();
    ++answered;
    act(modal);
}
