#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class LoginThrottle;
class QInputDialog;

// Shows in the login dialog how long the next attempt must wait after a
// wrong password, and keeps its OK button disabled until then.
class LoginWait : public QObject
{
    Q_OBJECT
public:
    LoginWait(QInputDialog *dialog, const LoginThrottle *throttle, const QString &prompt);

private:
    void update();

    QInputDialog *dialog;
    const LoginThrottle *throttle;
    QString prompt;
    QTimer ticker;
};
