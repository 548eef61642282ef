#include "util/LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void ReserveLarge(std::string& text, size_t bytes) {
    text.reserve(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t LargePage = size_t(2) << 20;
    if (text.capacity() < 4 * LargePage) return;
    // Only the whole large pages inside the buffer; a hint the system may ignore.
    const auto begin = reinterpret_cast<uintptr_t>(text.data());
    const uintptr_t first = (begin + LargePage - 1) & ~uintptr_t(LargePage - 1);
    const uintptr_t last = (begin + text.capacity()) & ~uintptr_t(LargePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}
