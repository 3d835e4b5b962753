#include "failingnew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failingnew {

// Every plain form of new and delete is replaced, so that each allocation
// is freed by the same allocator that made it.
namespace {

std::atomic<bool> counting{false};
std::atomic<long> count{0};
std::atomic<long> failing{0};  // the count at which to fail, 0 for none
std::atomic<bool> failed{false};

// Replaces the global new and delete with malloc and free wrappers that can count allocations and
// fail on demand. startCounting() resets the count and turns counting on. failFrom(n) does the
// same and then makes the nth counted allocation, and every one after it, throw std::bad_alloc;
// the nothrow forms turn that into null. stop() turns both off and reports whether any allocation
// failed.
void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) {
        const long n = ++count;
        if (const long from = failing.load(); from > 0 && n >= from) {
            failed = true;
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void startCounting()
{
    failing = 0;
    failed = false;
    count = 0;
    counting = true;
}

long counted() { return count; }

void failFrom(long nth)
{
    startCounting();
    failing = nth;
}

bool stop()
{
    counting = false;
    failing = 0;
    return failed;
}

}  // namespace failingnew

void* operator new(std::size_t size) { return failingnew::allocate(size); }
void* operator new[](std::size_t size) { return failingnew::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return failingnew::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
