// PageAllocator: whole pages from the kernel (mmap) instead of malloc, for the arrays the
// reader's parsing threads fill. glibc gives every thread that allocates, or even frees,
// through malloc an arena of its own, which keeps 64 MiB of address space for the rest of
// the process's life: eight parsing threads took 512 MiB of it for a file the calling thread
// alone reads in 300 MiB, so that a read under a limit of address space (ulimit -v) failed
// on several threads where one fits. The arrays keep their capacity from chunk to chunk,
// so the few system calls are made once per thread, not per chunk.
// The sanitizer builds keep the standard allocator, whose arrays they check for overflows.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OBJ_PAGE_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OBJ_PAGE_ALLOCATOR 0
#endif
#endif
#if !defined(OBJ_PAGE_ALLOCATOR) && defined(__linux__)
#define OBJ_PAGE_ALLOCATOR 1
#endif

#if OBJ_PAGE_ALLOCATOR
#include <sys/mman.h>

template <typename T> struct PageAllocator
{
    using value_type = T;

    PageAllocator() = default;
    template <typename U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* pages, std::size_t count) noexcept { munmap(pages, count * sizeof(T)); }

    template <typename U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const PageAllocator<U>&) const noexcept { return false; }
};

template <typename T> using PageArray = std::vector<T, PageAllocator<T>>;
#else
template <typename T> using PageArray = std::vector<T>;
#endif
