// The renderer's error texture computed independently of the engine, pixel by pixel, for the tests that read it back.
#ifndef ERROR_TEXTURE_PIXELS_H
#define ERROR_TEXTURE_PIXELS_H

#include "types/color.h"
#include "types/image/image.h"

namespace render_test {

// A diagonal ramp falling from 255 at the top-left; on the two-pixel lines
// every 32 pixels the channels are rotated.
inline Color error_texture_pixel(int p_x, int p_y) {
	int ramp = 255 - (p_x + p_y) / 2;
	bool line = p_x % 32 <= 1 || p_y % 32 <= 1;
	return line ? Color(p_y, ramp, p_x) : Color(ramp, p_x, p_y);
}

// The number of pixels of the 256 × 256 image whose colour (alpha aside) differs.
inline int error_texture_mismatches(const Image &p_image) {
	int wrong = 0;
	for (int x = 0; x < 256; x++) {
		for (int y = 0; y < 256; y++) {
			Color want = error_texture_pixel(x, y);
			Color got = p_image.get_pixel(x, y);
			wrong += got.r != want.r || got.g != want.g || got.b != want.b;
		}
	}
	return wrong;
}

} // namespace render_test

#endif
