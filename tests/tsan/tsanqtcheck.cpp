// Shows that ThreadSanitizer sees Qt's locks, queued signals and thread
// ends in this tree: each mode has two threads touch one field, ordered by
// the Qt means the engine uses, or by nothing ("unguarded", which must be
// reported). Run by CTest in the ThreadSanitizer tree only, once linked
// with the test kit's interposer and once without it.

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int shared = 0;

// Two threads increment one field, under a QMutex or not; they share no
// other order, so only the lock can keep the sanitizer quiet.
int underMutex(bool locked)
{
    QMutex mutex;
    int writes = 0;
    auto work = [&] {
        for (int i = 0; i < 1000; ++i) {
            if (locked)
                mutex.lock();
            ++shared;
            ++writes;
            if (locked)
                mutex.unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    return writes == 2000 || !locked ? 0 : 1;
}

// A worker writes, then emits to an object of the main thread, whose slot
// reads what was written: Qt's event queue orders the two.
class Sender : public QObject
{
    Q_OBJECT
signals:
    void ready();
};

int acrossQueue(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Sender sender;
    int seen = -1;
    QObject::connect(
        &sender, &Sender::ready, &app,
        [&] {
            seen = shared;
            app.quit();
        },
        Qt::QueuedConnection);
    std::thread worker([&] {
        shared = 42;
        emit sender.ready();
    });
    const int status = app.exec();
    worker.join();
    return status == 0 && seen == 42 ? 0 : 1;
}

// A QThread writes; the main thread reads after wait() saw it end.
int afterWait()
{
    QThread *thread = QThread::create([] { shared = 7; });
    thread->start();
    thread->wait();
    const int seen = shared;
    delete thread;
    return seen == 7 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "mutex") == 0)
        return underMutex(true);
    if (std::strcmp(mode, "unguarded") == 0)
        return underMutex(false);
    if (std::strcmp(mode, "queued") == 0)
        return acrossQueue(argc, argv);
    if (std::strcmp(mode, "wait") == 0)
        return afterWait();
    std::fprintf(stderr, "usage: %s mutex|unguarded|queued|wait\n", argv[0]);
    return 2;
}

#include "tsanqtcheck.moc"
