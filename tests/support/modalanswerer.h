#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Waits for modal dialogs and hands each to `act`, which must close it.
// Polls while it lives, so a dialog that opens late is answered too; with
// `once`, it stops after the first.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> act, bool once = true);
    // Closes every message box and keeps its text.
    static std::function<void(QWidget *)> closeAndRecord(QStringList *texts);
    // As closeAndRecord, but a confirmation before a write ("writeConfirmation")
    // is confirmed; its text is kept too.
    static std::function<void(QWidget *)> confirmAndRecord(QStringList *texts);
    // Confirms the write a confirmation box asks for; false when `modal` is
    // no such box.
    static bool confirmWrite(QWidget *modal);

    int answered = 0;

private:
    void check();

    std::function<void(QWidget *)> act;
    bool once;
    QTimer poll;
};
