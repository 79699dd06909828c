#pragma once
// An allocator for large tables read at random: their memory asks for 2 MB pages, so that a lookup
// that misses the cache does not also miss the address translation cache.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace vesk {

// Asks that the whole 2 MB pages inside a large buffer read in order become huge pages now; only a
// hint, which an older system or one without free huge pages leaves alone.
inline void collapseIntoHugePages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;
    auto start = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
    if (end <= start) return;
#ifdef MADV_COLLAPSE
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_COLLAPSE);
#endif
}

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t kPage = std::size_t(2) << 20;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(std::size_t count) {
        std::size_t bytes = count * sizeof(T);
        if (bytes < kPage) return std::allocator<T>().allocate(count);
        void* memory = std::aligned_alloc(kPage, rounded(bytes));
        if (!memory) throw std::bad_alloc();
        ::madvise(memory, rounded(bytes), MADV_HUGEPAGE);  // only a hint: without it the table still works
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) {
        if (count * sizeof(T) < kPage) return std::allocator<T>().deallocate(memory, count);
        std::free(memory);
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }

private:
    static std::size_t rounded(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }
};

}  // namespace vesk
