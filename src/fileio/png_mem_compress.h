// PNG compression in memory: an Image to the bytes of a PNG file and back, through libpng.
#ifndef PNG_MEM_COMPRESS_H
#define PNG_MEM_COMPRESS_H

#include <stdint.h>

#include "types/dvector.h"
#include "types/image/image.h"

// Static functions only; every call keeps its state in its own libpng
// structures. The colour types map to the formats as in the PNG loader.
class PNG_MemCompress {
public:
	// The bytes of an 8-bit, non-interlaced PNG file holding the image (its
	// first row the top row). Empty, after a report, for the indexed formats
	// and for an image libpng refuses (an empty one, for instance).
	static DVector<uint8_t> compress(const Image &p_image);
	// The image held in PNG bytes: 8-bit PNGs of every colour type, palette
	// images as their indices. An empty Image for any other bit depth (without
	// a report) and, after a report, for another colour type, data that is not
	// a PNG, cut short, damaged, or beyond 4096 × 4096 pixels.
	static Image uncompress(const DVector<uint8_t> &p_png);
};

#endif
