#include "platform/gdi/PixelScan.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gdi {

namespace {

constexpr Pixel kColorBits = 0x00FFFFFFu;

// The first x in [from, to) whose colour equals color (wantEqual) or differs from it.
template <bool wantEqual> int Find(const Pixel* row, int from, int to, Pixel color) {
    color &= kColorBits;
    int x = from;
#if defined(__SSE2__)
    // Eight pixels a step: each compared in one lane, the lanes' outcomes as eight bits.
    const __m128i bits = _mm_set1_epi32(static_cast<int>(kColorBits));
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(color));
    for (; x + 8 <= to; x += 8) {
        const __m128i low =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), bits);
        const __m128i high =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4)), bits);
        const auto equal = static_cast<unsigned>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, wanted))) |
            (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, wanted))) << 4));
        const unsigned hits = wantEqual ? equal : ~equal & 0xFFu;
        if (hits != 0) {
            return x + std::countr_zero(hits);
        }
    }
#endif
    for (; x < to; ++x) {
        if (((row[x] & kColorBits) == color) == wantEqual) {
            return x;
        }
    }
    return to;
}

} // namespace

int FindColor(const Pixel* row, int from, int to, Pixel color) {
    return Find<true>(row, from, to, color);
}

int FindOtherColor(const Pixel* row, int from, int to, Pixel color) {
    return Find<false>(row, from, to, color);
}

} // namespace gdi
