#pragma once

#include <QMetaType>
#include <QString>

// A text shown in one run: its characters, bold or not, a colour or the
// label's own, and the HTML a label is given for it. Whoever makes a text
// for a label makes its run, so that a label draws the run itself and never
// has to read the HTML back.
struct TextRun
{
    QString text;
    bool bold = false;
    QString color; // a colour name or #rrggbb; empty: the label's own
    QString markup;

    static TextRun inBold(const QString &text)
    {
        return {text, true, QString(), QStringLiteral("<b>") + text + QStringLiteral("</b>")};
    }
    static TextRun coloured(const QString &text, const QString &color)
    {
        return {text, false, color,
                QStringLiteral("<font color='") + color + QStringLiteral("'>") + text +
                    QStringLiteral("</font>")};
    }
};

Q_DECLARE_METATYPE(TextRun)
