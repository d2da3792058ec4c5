/*
 * Marks fields with unacceptable text and words the refusal of a save. watch() stores each field's
 * name, range and own tip; from then on every text change runs show(), and problem() takes its
 * wording from the same entry. Both judge by isAcceptable(), so the frame and the refusal agree.
 */
#include "ui/fieldguard.h"

#include "protocol/modbus.h"

#include <QLineEdit>
#include <QValidator>

FieldGuard::FieldGuard(QObject *parent) : QObject(parent) {}

void FieldGuard::watch(QLineEdit *field, const QString &name, const QString &range)
{
    watched.insert(field, {name, range, field->toolTip()});
    connect(field, &QLineEdit::textChanged, this, [this, field] { show(field); });
    // textChanged reports later edits only, so the text already in the field is judged here, after
    // its own tip has been stored.
    show(field);
}

bool FieldGuard::isAcceptable(const QLineEdit *field)
{
    const QValidator *validator = field->validator();
    if (validator == nullptr)
        return true;
    // validate() may alter the text it is given, so it gets a copy.
    QString text = field->text();
    int position = 0;
    return validator->validate(text, position) == QValidator::Acceptable;
}

QString FieldGuard::problem(const QList<QLineEdit *> &fields) const
{
    for (const QLineEdit *field : fields) {
        if (isAcceptable(field))
            continue;
        const Watched w = watched.value(field);
        return Modbus::redText(tr("Not saved: \"%1\" must be %2; it holds \"%3\".")
                                   .arg(w.name, w.range, field->text().toHtmlEscaped()));
    }
    return QString();
}

void FieldGuard::show(QLineEdit *field) const
{
    const Watched w = watched.value(field);
    if (isAcceptable(field)) {
        field->setStyleSheet(QString());
        field->setToolTip(w.tip);
    } else {
        field->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid red; }"));
        field->setToolTip(tr("%1 must be %2.").arg(w.name, w.range));
    }
}
