/*
 * Replaces the C library's allocation, mutex, wait and file-open functions in the test program
 * with versions that raise per-thread counters and then forward to the real functions. A
 * RealtimeGuard resets the calling thread's counters and turns watching on, each wrapper counts
 * only while its thread is watching, and the accessors read the counters of whichever thread calls
 * them. Allocation wrappers forward to glibc's __libc_* entry points, while the lock and open
 * wrappers find the next definition with dlsym. In sanitizer builds none of the wrappers are
 * compiled and isActive() returns false.
 */
#include "support/RealtimeGuard.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer runtimes define malloc and the other wrapped functions themselves, so the wrappers are
// left out.
#define QUORVELIN_REALTIME_GUARD 0
#else
#define QUORVELIN_REALTIME_GUARD 1
#endif

namespace
{
struct Counters
{
    bool watching = false;
    std::uint64_t allocations = 0;
    std::uint64_t locks = 0;
    std::uint64_t fileOpens = 0;
};

// Being thread_local, each thread counts only its own calls.
thread_local Counters counters;
} // namespace

namespace testing_support
{
RealtimeGuard::RealtimeGuard() noexcept
{
    // Resetting before enabling makes a new guard start from zero; the counts stay readable after
    // the destructor turns watching off.
    counters = {};
    counters.watching = true;
}

RealtimeGuard::~RealtimeGuard() noexcept { counters.watching = false; }

std::uint64_t RealtimeGuard::allocations() const noexcept { return counters.allocations; }
std::uint64_t RealtimeGuard::locks() const noexcept { return counters.locks; }
std::uint64_t RealtimeGuard::fileOpens() const noexcept { return counters.fileOpens; }

bool RealtimeGuard::isActive() noexcept { return QUORVELIN_REALTIME_GUARD != 0; }
} // namespace testing_support

#if QUORVELIN_REALTIME_GUARD

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>

extern "C"
{
    // glibc's own allocator entry points; calling them directly, rather than finding the real
    // malloc with dlsym, keeps allocation from depending on dlsym, which may allocate itself.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
inline void countAllocation() noexcept
{
    if (counters.watching)
        ++counters.allocations;
}

inline void countLock() noexcept
{
    if (counters.watching)
        ++counters.locks;
}

inline void countFileOpen() noexcept
{
    if (counters.watching)
        ++counters.fileOpens;
}

template <typename Function>
Function nextSymbol (const char* name) noexcept
{
    // RTLD_NEXT finds the next definition after this one in lookup order, which is the library's
    // own function.
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        // Counted as one allocation whatever the pointer or size.
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    // Releasing memory is not counted; only acquiring it is.
    void free (void* pointer) { __libc_free (pointer); }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        // On failure returns ENOMEM and leaves *result untouched, as posix_memalign callers
        // expect.
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Resolved once on the first call through a function-local static, then reused on every
        // lock.
        static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        countLock();
        return real (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        static const auto real = nextSymbol<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
        countLock();
        return real (mutex);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        static const auto real = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
        countLock();
        return real (lock);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        static const auto real = nextSymbol<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
        countLock();
        return real (lock);
    }

    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        static const auto real = nextSymbol<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
        // A condition wait counts as one lock, as does a semaphore wait below.
        countLock();
        return real (condition, mutex);
    }

    int sem_wait (sem_t* semaphore)
    {
        static const auto real = nextSymbol<int (*) (sem_t*)> ("sem_wait");
        countLock();
        return real (semaphore);
    }

    int open (const char* path, int flags, ...)
    {
        static const auto real = nextSymbol<int (*) (const char*, int, ...)> ("open");
        countFileOpen();
        mode_t mode = 0;
        // The mode argument is passed only with O_CREAT, so it is read only then; it is read as
        // int because variadic arguments narrower than int are promoted.
        if ((flags & O_CREAT) != 0)
        {
            va_list args;
            va_start (args, flags);
            mode = static_cast<mode_t> (va_arg (args, int));
            va_end (args);
        }
        return real (path, flags, mode);
    }

    int open64 (const char* path, int flags, ...)
    {
        static const auto real = nextSymbol<int (*) (const char*, int, ...)> ("open64");
        countFileOpen();
        mode_t mode = 0;
        if ((flags & O_CREAT) != 0)
        {
            va_list args;
            va_start (args, flags);
            mode = static_cast<mode_t> (va_arg (args, int));
            va_end (args);
        }
        return real (path, flags, mode);
    }

    FILE* fopen (const char* path, const char* mode)
    {
        static const auto real = nextSymbol<FILE* (*) (const char*, const char*)> ("fopen");
        countFileOpen();
        return real (path, mode);
    }
}

// operator new goes through malloc above; these make sure sized and aligned
// variants are counted even where the library would bypass malloc.
void* operator new (std::size_t size)
{
    // Calls __libc_malloc itself rather than malloc, so one new counts once; a zero size becomes 1
    // so a distinct non-null pointer comes back, and failure throws bad_alloc.
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Forwards to the aligned operator new above, so it is counted there once.
void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

// Every delete form frees through __libc_free, the counterpart of the allocator every new form
// uses.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }

#endif
