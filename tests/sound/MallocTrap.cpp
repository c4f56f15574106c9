#include "sound/MallocTrap.h"

#include <cstddef>
#include <new>

// glibc's own entry points; the definitions below replace the public names for
// the whole program and forward to these.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool armed = false;
thread_local long calls = 0;

inline void note() noexcept
{
    if (armed)
        ++calls;
}
} // namespace

extern "C" void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    note();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    __libc_free (p);
}

// The global operator new is replaced too, so every C++ allocation passes
// through the counting malloc above whatever the standard library does inside.
namespace
{
void* newBlock (std::size_t size)
{
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return newBlock (size); }
void* operator new[] (std::size_t size) { return newBlock (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, std::size_t) noexcept { free (p); }
void operator delete[] (void* p, std::size_t) noexcept { free (p); }

namespace tv::test
{
MallocTrap::MallocTrap() noexcept
{
    calls = 0;
    armed = true;
}

MallocTrap::~MallocTrap() { armed = false; }

long MallocTrap::count() const noexcept { return calls; }
} // namespace tv::test
