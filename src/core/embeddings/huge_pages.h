#pragma once
// An allocator for large tables read at random: their memory asks for 2 MB pages, so that a lookup
// that misses the cache does not also miss the address translation cache.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <sys/mman.h>

// Linux 6.1's synchronous collapse, which older C library headers do not name; older kernels refuse it.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace vesk {

// Asks that the whole 2 MB pages inside a large buffer read in order become huge pages now; only a
// hint, which an older system or one without free huge pages leaves alone.
inline void collapseIntoHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;
    auto start = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
    if (end <= start) return;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_COLLAPSE);
}

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kPage = std::size_t(2) << 20;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    // A fresh mapping, never memory the heap already touched: the kernel gives huge pages only
    // when a page is first touched.
    T* allocate(std::size_t count) {
        std::size_t bytes = count * sizeof(T);
        if (bytes < kPage) return std::allocator<T>().allocate(count);
        std::size_t size = rounded(bytes);
        void* mapped = ::mmap(nullptr, size + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        auto first = reinterpret_cast<std::uintptr_t>(mapped);
        auto start = (first + kPage - 1) & ~std::uintptr_t(kPage - 1);
        if (start > first) ::munmap(mapped, start - first);
        if (std::size_t tail = first + kPage - start) ::munmap(reinterpret_cast<void*>(start + size), tail);
        ::madvise(reinterpret_cast<void*>(start), size,
                  MADV_HUGEPAGE);  // only a hint: without it the table still works
        return reinterpret_cast<T*>(start);
    }
    void deallocate(T* memory, std::size_t count) {
        if (count * sizeof(T) < kPage) return std::allocator<T>().deallocate(memory, count);
        ::munmap(memory, rounded(count * sizeof(T)));
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }

private:
    static std::size_t rounded(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
};

}  // namespace vesk
