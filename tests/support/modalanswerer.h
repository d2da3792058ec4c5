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

    int answered = 0;

private:
    void check();

    std::function<void(QWidget *)> act;
    bool once;
    QTimer poll;
};
