#pragma once

#include <cstddef>

// Makes large allocations fail, as they do on a machine without the memory
// for them: while a limit is set, any malloc, calloc or realloc of at least
// that many bytes returns null (and operator new, Qt's containers, throw
// std::bad_alloc). Linked into a test, it stands in for the C library's
// allocator; builds with the address sanitizer have their own, and there
// available() is false.
namespace allocationlimit {

bool available();
// 0 lifts the limit.
void set(std::size_t bytes);
// How many allocations were refused since the limit was set.
long refused();

// Sets a limit for the scope it lives in.
class Scope
{
public:
    explicit Scope(std::size_t bytes) { set(bytes); }
    ~Scope() { set(0); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace allocationlimit
