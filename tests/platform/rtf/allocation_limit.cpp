/*
 * Replaces malloc, calloc and realloc with versions that check a shared atomic limit before
 * passing the request to the C library's __libc_ entry points. The replacements are compiled only
 * when no address sanitizer is detected, and available() reports which case was built.
 */
#include "allocation_limit.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define PETARIO_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PETARIO_OWN_MALLOC 0
#endif
#endif
#ifndef PETARIO_OWN_MALLOC
#define PETARIO_OWN_MALLOC 1
#endif

namespace {

std::atomic<std::size_t> limit{0};
std::atomic<long> refusals{0};

bool refuse(std::size_t bytes)
{
    const std::size_t l = limit.load(std::memory_order_relaxed);
    // A limit of 0 means none. A request of exactly the limit is refused: with a limit of 4096,
    // malloc(4096) returns null while malloc(4095) goes through.
    if (l == 0 || bytes < l)
        return false;
    refusals.fetch_add(1, std::memory_order_relaxed);
    return true;
}

} // namespace

#if PETARIO_OWN_MALLOC
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);

void *malloc(std::size_t bytes)
{
    return refuse(bytes) ? nullptr : __libc_malloc(bytes);
}

void *calloc(std::size_t n, std::size_t size)
{
    // A count whose product with size would exceed size_t returns null here, so refuse never sees
    // a wrapped-around byte count.
    if (size && n > std::size_t(-1) / size)
        return nullptr;
    return refuse(n * size) ? nullptr : __libc_calloc(n, size);
}

void *realloc(void *p, std::size_t bytes)
{
    return refuse(bytes) ? nullptr : __libc_realloc(p, bytes);
}
}
#endif

namespace allocationlimit {

bool available()
{
    return PETARIO_OWN_MALLOC;
}

void set(std::size_t bytes)
{
    // The count is cleared first, so refused() reports only refusals made under the new limit.
    refusals = 0;
    limit = bytes;
}

long refused()
{
    return refusals;
}

} // namespace allocationlimit
