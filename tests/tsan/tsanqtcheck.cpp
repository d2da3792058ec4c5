// Shows that ThreadSanitizer sees Qt's locks, queued signals and thread
// ends in this tree: each mode has two threads touch one field, ordered by
// the Qt means the engine uses, or by nothing ("unguarded", which must be
// reported). Run by CTest in the ThreadSanitizer tree only, once linked
// with the test kit's interposer and once without it.

#include <QCoreApplication>
#include <QMetaType>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <thread>

// What the queued mode's signal carries: a value Qt copies for the queue.
struct Reading
{
    int number = 0;
    QString text;
};
Q_DECLARE_METATYPE(Reading)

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
// reads what was written and the value the signal carries: Qt's event queue
// orders the two. Many emissions, so that the main thread also takes some
// of them while the worker is still inside its emit (where Qt makes the
// event and its copy of the value).
class Sender : public QObject
{
    Q_OBJECT
signals:
    void ready(const Reading &reading);
};

int acrossQueue(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<Reading>();
    constexpr int emissions = 500;
    Sender sender;
    int seen = -1;
    int received = 0;
    bool allCarried = true;
    QObject::connect(
        &sender, &Sender::ready, &app,
        [&](const Reading &reading) {
            seen = shared;
            allCarried = allCarried && reading.text == QString::number(reading.number);
            if (++received == emissions)
                app.quit();
        },
        Qt::QueuedConnection);
    std::thread worker([&] {
        shared = 42;
        for (int i = 0; i < emissions; ++i)
            emit sender.ready(Reading{i, QString::number(i)});
    });
    const int status = app.exec();
    worker.join();
    return status == 0 && seen == 42 && allCarried ? 0 : 1;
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
