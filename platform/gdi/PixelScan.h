#pragma once
// Finding where a run of one colour begins or ends in a row of pixels, several pixels at a
// time: the window outlines (a skin's mask, a colour key) are cut from every row of a whole
// window this way. Colours are compared without their alpha byte.

#include "platform/gdi/Bitmap.h"

namespace gdi {

// The first x in [from, to) whose pixel has the colour (its low 24 bits); to when none has.
int FindColor(const Pixel* row, int from, int to, Pixel color);

// The first x in [from, to) whose pixel's colour (its low 24 bits) is another; to when none is.
int FindOtherColor(const Pixel* row, int from, int to, Pixel color);

} // namespace gdi
