#pragma once

#include <QList>

// A copy of a list guarded by a lock, made under that lock, for a caller
// that uses it after letting go: a plain copy would share the guarded nodes,
// and Qt 5 decides whether a shared list may be changed in place with a
// relaxed look at its count, which orders nothing between the two threads.
template <typename T> QList<T> unsharedCopy(const QList<T> &guarded)
{
    QList<T> copy;
    copy.reserve(guarded.size());
    for (const T &item : guarded)
        copy.append(item);
    return copy;
}
