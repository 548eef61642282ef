/*
 * Reserves capacity first, then hints the kernel to use huge pages if that capacity reaches 8 MB
 * for text or 4 MB for numbers.
 */
#include "util/LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr size_t LargePage = size_t(2) << 20;
}

void AdviseLargePages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the whole large pages inside the buffer.
    const auto begin = reinterpret_cast<uintptr_t>(data);
    // Rounds the start up and the end down to 2 MB multiples: 5 MB starting at address 1 MB gives
    // the range 2 MB to 6 MB.
    const uintptr_t first = (begin + LargePage - 1) & ~uintptr_t(LargePage - 1);
    const uintptr_t last = (begin + bytes) & ~uintptr_t(LargePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void ReserveLarge(std::string& text, size_t bytes) {
    text.reserve(bytes);
    if (text.capacity() >= 4 * LargePage) AdviseLargePages(text.data(), text.capacity());
}

void ReserveLarge(std::vector<double>& values, size_t count) {
    values.reserve(count);
    if (values.capacity() * sizeof(double) >= 2 * LargePage)
        AdviseLargePages(values.data(), values.capacity() * sizeof(double));
}
