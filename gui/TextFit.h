#pragma once
// Cutting a text that would run out of its place: the start of the text that fits, then an
// ellipsis, measured in the font selected into a device context.

#include "platform/base/CString.h"
#include "platform/gdi/Gdi.h"

// The text itself when it is at most maxWidth pixels wide in the font selected into dc; else
// its longest start (never ending inside a surrogate pair) that fits with "…" after it, and
// the ellipsis alone when not even one character fits beside it.
CString FitTextWithEllipsis(HDC dc, const CString& text, int maxWidth);
