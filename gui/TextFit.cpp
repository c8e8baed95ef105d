#include "gui/TextFit.h"

namespace {

constexpr WCHAR kEllipsis = u'\u2026';

int TextWidth(HDC dc, const WCHAR* text, int length) {
    SIZE size{};
    if (length <= 0 || !::GetTextExtentPoint32W(dc, text, length, &size)) {
        return 0;
    }
    return size.cx;
}

bool IsHighSurrogate(WCHAR c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

CString FitTextWithEllipsis(HDC dc, const CString& text, int maxWidth) {
    const int length = text.GetLength();
    if (TextWidth(dc, text.GetString(), length) <= maxWidth) {
        return text;
    }
    // The longest start that fits with the ellipsis: widths grow with the length, so the
    // search halves the range each time.
    int fits = 0;
    int low = 1;
    int high = length - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        CString candidate = text.Left(mid);
        candidate += kEllipsis;
        if (TextWidth(dc, candidate.GetString(), candidate.GetLength()) <= maxWidth) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (fits > 0 && IsHighSurrogate(text[fits - 1])) {
        --fits; // the pair stays whole or goes whole
    }
    CString cut = text.Left(fits);
    cut += kEllipsis;
    return cut;
}
