#pragma once

#include <QString>

// Figures of this process and its threads from the kernel's own accounting:
// CPU time of all threads, resident memory, and the context switches of one
// thread (each one a wake-up of that thread, or a preemption).
class ProcessStats
{
public:
    // User plus system CPU time of the whole process, in seconds.
    static double cpuSeconds();
    // VmRSS of the process in KiB; -1 when it cannot be read.
    static long residentKiB();
    // RssAnon: the private memory of the process (heap and stacks, no
    // mapped libraries or files) in KiB; -1 when it cannot be read.
    static long anonymousKiB();
    // Id of the first thread whose name (as set by QThread: the class name)
    // is `name`; -1 when there is none.
    static int threadId(const QString &name);
    // Voluntary plus involuntary context switches of a thread; -1 when the
    // thread is gone.
    static long contextSwitches(int tid);

private:
    static long statusField(const QString &path, const QByteArray &field);
};
