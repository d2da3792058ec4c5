#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;

// Watches a page's input fields against their validators. A field whose
// text its validator does not accept (Qt keeps a too-large number in a field
// as "intermediate") is framed in red and its tip names the allowed range;
// a save that would carry such a field is refused with a message naming
// the field and the range, so nothing outside the range is ever written.
class FieldGuard : public QObject
{
    Q_OBJECT
public:
    explicit FieldGuard(QObject *parent = nullptr);

    // `name` is the field's name as the user reads it; `range` completes
    // "must be ...", e.g. "a whole number from 1 to 247".
    void watch(QLineEdit *field, const QString &name, const QString &range);
    // The refusal for the first of `fields` that is not acceptable; empty
    // when all are.
    QString problem(const QList<QLineEdit *> &fields) const;

    static bool isAcceptable(const QLineEdit *field);

private:
    struct Watched
    {
        QString name;
        QString range;
        QString tip;
    };
    void show(QLineEdit *field) const;

    QHash<const QLineEdit *, Watched> watched;
};
