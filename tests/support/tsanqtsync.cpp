// Linked into the ThreadSanitizer tree only (cmake/ThreadSanitizer.cmake).
//
// Debian's Qt is not built with the sanitizer: QMutex locks with a futex
// inside libQt5Core, and a queued signal crosses threads through Qt's own
// event queues, both out of ThreadSanitizer's sight. Without telling it, every
// field guarded by requestLock and every value carried by a queued signal
// would be reported as a race. The definitions below take the place of Qt's
// exported ones in the test programs (a program's own symbols come before a
// shared library's), call Qt's through dlsym(RTLD_NEXT) and tell the sanitizer
// the order Qt gives: a mutex's unlock before its next lock, an emission
// before the event loop runs what it queued, a thread's run() before the
// wait() that saw it end.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

#include <QtCore/private/qobject_p.h>

#include <dlfcn.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/tsan_interface.h>

// In the sanitizer's runtime, not declared by clang 14's header: the memory
// accesses of this thread between the two are not recorded.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

// Qt's own definition of an exported function we replace here.
template <typename Function> Function qtOwn(const char *mangledName)
{
    void *found = dlsym(RTLD_NEXT, mangledName);
    if (found == nullptr)
        qFatal("tsanqtsync: %s not found in Qt", mangledName);
    return reinterpret_cast<Function>(found);
}

// One key for every event queue: Qt orders what a thread did before it
// queued an event before that event's handling, through the receiving
// thread's queue lock. One key instead of one per receiving thread orders a
// little more than Qt does, never less.
char eventQueues;

bool eventDelivered(void **)
{
    __tsan_acquire(&eventQueues);
    return false; // let Qt deliver the event as usual
}

// A queued call is made inside an emission, in libQt5Core: the event is
// allocated, then Qt copies the arguments into blocks of their own (through
// the types' copy constructors, compiled here and so recorded), then posts
// it. The handling thread is ordered after all of that by the queue's lock,
// out of the sanitizer's sight. So once an emission allocates a queued
// call's event, the allocation is ordered before the handling like the
// emission itself, and the rest of that emission is not recorded: the
// copies, the posting and, less happily, any directly connected slot that
// comes after a queued one in the same emission.
thread_local int emissionDepth = 0;
thread_local int unrecordedFromDepth = 0; // 0: recorded

const bool eventHookRegistered =
    QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);

// A QThread's end and its wait() meet under the thread's own QMutex, inside
// Qt: the key is the thread object.
void *threadEndKey(const QThread *thread)
{
    return const_cast<QThread *>(thread);
}

} // namespace

// The runtime calls this after every allocation, once it is recorded (the
// runtime's hook installer is not supported by clang 14's ThreadSanitizer;
// this weak definition is).
extern "C" void __sanitizer_malloc_hook(const volatile void *, size_t size)
{
    if (emissionDepth == 0 || unrecordedFromDepth != 0 || size != sizeof(QMetaCallEvent))
        return;
    __tsan_release(&eventQueues);
    __tsan_ignore_thread_begin();
    unrecordedFromDepth = emissionDepth;
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    own(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto own = qtOwn<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    own(this);
}

// QBasicMutex locks inline with atomics the sanitizer sees, and calls these
// only when another thread holds the mutex.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<void (*)(QBasicMutex *)>("_ZN11QBasicMutex12lockInternalEv");
    own(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<bool (*)(QBasicMutex *, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = own(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static const auto own = qtOwn<void (*)(QBasicMutex *)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    own(this);
}

void QMetaObject::activate(QObject *sender, const QMetaObject *meta, int localSignalIndex,
                           void **argv)
{
    static const auto own = qtOwn<void (*)(QObject *, const QMetaObject *, int, void **)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&eventQueues);
    ++emissionDepth;
    own(sender, meta, localSignalIndex, argv);
    if (unrecordedFromDepth == emissionDepth) {
        __tsan_ignore_thread_end();
        unrecordedFromDepth = 0;
    }
    --emissionDepth;
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                                   Qt::ConnectionType type, void *ret)
{
    static const auto own =
        qtOwn<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt"
            "14ConnectionTypeEPv");
    __tsan_release(&eventQueues);
    if (type != Qt::QueuedConnection)
        return own(object, slot, type, ret);
    // Queued, Qt only wraps the call in an event and posts it: what it
    // writes there is ordered before the event's handling by the queue's
    // lock, out of the sanitizer's sight, so it is not recorded at all.
    __tsan_ignore_thread_begin();
    const bool posted = own(object, slot, type, ret);
    __tsan_ignore_thread_end();
    return posted;
}

void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    static const auto own = qtOwn<void (*)(QObject *, QEvent *, int)>(
        "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&eventQueues);
    // What Qt writes while it queues the event is ordered before its
    // handling by the queue's lock, out of the sanitizer's sight.
    __tsan_ignore_thread_begin();
    own(receiver, event, priority);
    __tsan_ignore_thread_end();
}

void QThread::start(Priority priority)
{
    static const auto own = qtOwn<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
    // finished() is emitted by the thread itself once run() has returned.
    connect(
        this, &QThread::finished, this, [this] { __tsan_release(threadEndKey(this)); },
        Qt::DirectConnection);
    own(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto own =
        qtOwn<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = own(this, deadline);
    if (ended)
        __tsan_acquire(threadEndKey(this));
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QThread *, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = own(this, time);
    if (ended)
        __tsan_acquire(threadEndKey(this));
    return ended;
}
