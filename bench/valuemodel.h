#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What the tool should be showing, worked out from the replies the board
// served: the data bytes of the latest good reply of each read of the poll
// list, and, for each value signal on each tab, which read it shows and how.
class ValueModel
{
public:
    // Sizes the data of each read to its register count, all zero, as the
    // master's requests start.
    explicit ValueModel(const QMap<int, int> &registerCounts);

    void store(int pollIndex, const QByteArray &data);
    // The list the decoder should publish for `signal` on `tab`; false for a
    // signal that tab does not publish.
    bool expected(const QString &signal, int tab, QStringList *list) const;

private:
    struct Source
    {
        const char *signal;
        int tab; // -1: every tab
        int pollIndex;
        enum Kind { Float, Signed16, Unsigned32, Register } kind;
        int from;
        int count;
        int decimals;
    };
    static const Source sources[];

    QStringList render(const Source &s) const;
    quint32 quad(int pollIndex, int at) const;
    int word(int pollIndex, int at) const;

    QMap<int, QByteArray> data;
};
