/*
 * Keeps regions in the canonical band form: every band is added through AppendBand, which drops
 * empty bands and extends the previous band when the new one touches it with equal spans.
 * FromRects and Combine cut the plane into horizontal slices at every distinct top and bottom,
 * build the spans of each slice, and append the slices in order from the top. Combine finds each
 * input's spans for a slice with a forward-only cursor and merges the two span lists as a sweep
 * over their edges. Point and rectangle queries find their first band by binary search on band
 * bottoms.
 */
#include "platform/gdi/Region.h"

#include <algorithm>
#include <limits>

namespace gdi {

namespace {

bool Apply(Region::Op op, bool a, bool b) {
    switch (op) {
    case Region::Op::And:
        return a && b;
    case Region::Op::Or:
        return a || b;
    case Region::Op::Xor:
        return a != b;
    case Region::Op::Diff:
        return a && !b;
    }
    return false;
}

// Combines two span lists (sorted, disjoint) with the operation.
std::vector<LONG> CombineSpans(const std::vector<LONG>& a, const std::vector<LONG>& b,
                               Region::Op op) {
    // Each edge toggles whether the sweep is inside a span of its list; an edge is written out
    // only where the result of op changes. With a = [0, 10], b = [5, 15] and And, the output gains
    // 5 at x = 5 and 10 at x = 10, giving [5, 10].
    std::vector<LONG> out;
    size_t ia = 0;
    size_t ib = 0;
    bool inA = false;
    bool inB = false;
    bool inOut = false;
    while (ia < a.size() || ib < b.size()) {
        LONG x = std::numeric_limits<LONG>::max();
        if (ia < a.size()) {
            x = a[ia];
        }
        if (ib < b.size()) {
            x = std::min(x, b[ib]);
        }
        // An x that is an edge in both lists toggles both before op is applied, so touching spans
        // such as [0, 5] and [5, 9] under Or come out as one span [0, 9].
        if (ia < a.size() && a[ia] == x) {
            inA = !inA;
            ++ia;
        }
        if (ib < b.size() && b[ib] == x) {
            inB = !inB;
            ++ib;
        }
        const bool now = Apply(op, inA, inB);
        if (now != inOut) {
            if (!now && !out.empty() && out.back() == x) {
                out.pop_back(); // empty span
            } else {
                out.push_back(x);
            }
            inOut = now;
        }
    }
    return out;
}

// index only moves forward, so calls for one list must come with non-decreasing y; null means y
// lies in a gap between bands or past the last one.
const std::vector<LONG>* SpansAt(const std::vector<Region::Band>& bands, size_t& index, LONG y) {
    while (index < bands.size() && bands[index].bottom <= y) {
        ++index;
    }
    if (index < bands.size() && bands[index].top <= y) {
        return &bands[index].spans;
    }
    return nullptr;
}

} // namespace

Region::Region(const RECT& rect) {
    if (rect.left < rect.right && rect.top < rect.bottom) {
        bands_.push_back(Band{rect.top, rect.bottom, {rect.left, rect.right}});
    }
}

// Bands must arrive with increasing top. A band [0, 4) followed by [4, 9) with the same spans
// becomes one band [0, 9).
void Region::AppendBand(LONG top, LONG bottom, std::vector<LONG>&& spans) {
    if (spans.empty() || top >= bottom) {
        return;
    }
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back(Band{top, bottom, std::move(spans)});
}

Region Region::FromRects(const std::vector<RECT>& input) {
    std::vector<RECT> rects;
    rects.reserve(input.size());
    std::vector<LONG> ys;
    for (const RECT& r : input) {
        if (r.left < r.right && r.top < r.bottom) {
            rects.push_back(r);
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    }
    std::sort(rects.begin(), rects.end(),
              [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region result;
    std::vector<RECT> active;
    size_t next = 0;
    std::vector<std::pair<LONG, LONG>> runs;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const LONG y0 = ys[i];
        const LONG y1 = ys[i + 1];
        std::erase_if(active, [y0](const RECT& r) { return r.bottom <= y0; });
        // Every top and bottom is a slice boundary, so a rectangle active at y0 covers the whole
        // slice [y0, y1).
        while (next < rects.size() && rects[next].top <= y0) {
            active.push_back(rects[next++]);
        }
        runs.clear();
        for (const RECT& r : active) {
            runs.emplace_back(r.left, r.right);
        }
        std::sort(runs.begin(), runs.end());
        std::vector<LONG> spans;
        for (const auto& [l, r] : runs) {
            // Runs are sorted by left edge; overlapping or touching runs merge, so (0, 5), (5, 8),
            // (10, 12) give [0, 8, 10, 12].
            if (!spans.empty() && l <= spans.back()) {
                spans.back() = std::max(spans.back(), r);
            } else {
                spans.push_back(l);
                spans.push_back(r);
            }
        }
        result.AppendBand(y0, y1, std::move(spans));
    }
    return result;
}

RECT Region::Bounds() const {
    if (bands_.empty()) {
        return RECT{};
    }
    // Bands are sorted and never empty, so the top and bottom come from the first and last band,
    // and each band's first and last edge give its extent.
    RECT r{std::numeric_limits<LONG>::max(), bands_.front().top, std::numeric_limits<LONG>::min(),
           bands_.back().bottom};
    for (const Band& b : bands_) {
        r.left = std::min(r.left, b.spans.front());
        r.right = std::max(r.right, b.spans.back());
    }
    return r;
}

bool Region::Contains(LONG x, LONG y) const {
    // The first band whose bottom lies below y; if that band starts below y, the row falls in a
    // gap.
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                               [](LONG v, const Band& b) { return v < b.bottom; });
    if (it == bands_.end() || it->top > y) {
        return false;
    }
    const auto& s = it->spans;
    // The number of edges at or left of x is odd inside a span.
    const auto edges = std::upper_bound(s.begin(), s.end(), x) - s.begin();
    // With spans [2, 5, 8, 10], x = 5 has two edges at or left of it and lies outside, as right
    // edges are exclusive; x = 9 has three and lies inside.
    return (edges % 2) == 1;
}

namespace {

// The first band that ends below row y.
std::vector<Region::Band>::const_iterator
FirstBandEndingBelow(const std::vector<Region::Band>& bands, LONG y) {
    return std::upper_bound(bands.begin(), bands.end(), y,
                            [](LONG v, const Region::Band& b) { return v < b.bottom; });
}

} // namespace

bool Region::Intersects(const RECT& rect) const {
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        return false;
    }
    for (auto it = FirstBandEndingBelow(bands_, rect.top);
         it != bands_.end() && it->top < rect.bottom; ++it) {
        for (size_t i = 0; i + 1 < it->spans.size(); i += 2) {
            // Half-open overlap: a span and a rectangle that only touch at an edge do not
            // intersect.
            if (it->spans[i] < rect.right && it->spans[i + 1] > rect.left) {
                return true;
            }
        }
    }
    return false;
}

Region Region::Intersect(const RECT& rect) const {
    Region result;
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        return result;
    }
    for (auto it = FirstBandEndingBelow(bands_, rect.top);
         it != bands_.end() && it->top < rect.bottom; ++it) {
        std::vector<LONG> spans;
        for (size_t i = 0; i + 1 < it->spans.size(); i += 2) {
            const LONG left = std::max(it->spans[i], rect.left);
            const LONG right = std::min(it->spans[i + 1], rect.right);
            if (left < right) {
                spans.push_back(left);
                spans.push_back(right);
            }
        }
        // Bands that the rectangle's sides make alike are merged, as Combine merges them.
        result.AppendBand(std::max(it->top, rect.top), std::min(it->bottom, rect.bottom),
                          std::move(spans));
    }
    return result;
}

void Region::Offset(LONG dx, LONG dy) {
    for (Band& b : bands_) {
        b.top += dy;
        b.bottom += dy;
        for (LONG& x : b.spans) {
            x += dx;
        }
    }
}

std::vector<RECT> Region::Rects() const {
    std::vector<RECT> out;
    for (const Band& b : bands_) {
        for (size_t i = 0; i + 1 < b.spans.size(); i += 2) {
            out.push_back(RECT{b.spans[i], b.top, b.spans[i + 1], b.bottom});
        }
    }
    return out;
}

bool Region::IsRectangular() const {
    return bands_.empty() || (bands_.size() == 1 && bands_.front().spans.size() == 2);
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
    std::vector<LONG> ys;
    ys.reserve(2 * (a.bands_.size() + b.bands_.size()));
    for (const Band& band : a.bands_) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.bands_) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    static const std::vector<LONG> none;
    Region result;
    size_t ia = 0;
    size_t ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<LONG>* sa = SpansAt(a.bands_, ia, ys[i]);
        const std::vector<LONG>* sb = SpansAt(b.bands_, ib, ys[i]);
        // A slice covered by neither region is left out; no op yields anything there.
        if (sa == nullptr && sb == nullptr) {
            continue;
        }
        result.AppendBand(ys[i], ys[i + 1],
                          CombineSpans(sa != nullptr ? *sa : none, sb != nullptr ? *sb : none, op));
    }
    return result;
}

} // namespace gdi
