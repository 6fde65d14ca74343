// Helpers for the image tests: images made from literal bytes, and their bytes read back.
#ifndef IMAGE_TEST_HELPERS_H
#define IMAGE_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <vector>

#include "support/bytes.h"
#include "types/image/image.h"

namespace image_test {

using test_support::bytes_of;
using test_support::to_dvector;

inline std::vector<uint8_t> bytes_of(const Image &p_image) {
	return bytes_of(p_image.get_data());
}

// The address of the image's pixel block, to tell shared blocks from copies.
inline const uint8_t *block_of(const Image &p_image) {
	DVector<uint8_t> d = p_image.get_data();
	d.read_lock();
	const uint8_t *p = d.read();
	d.read_unlock();
	return p;
}

inline Image make_image(int p_width, int p_height, Image::Format p_format, const std::vector<uint8_t> &p_bytes) {
	Image img(p_width, p_height, p_format, to_dvector(p_bytes));
	EXPECT_EQ(img.get_width(), p_width);
	return img;
}

// All pixels, row by row, each as its packed ARGB word.
inline std::vector<uint32_t> pixels_of(const Image &p_image) {
	std::vector<uint32_t> out;
	for (int y = 0; y < p_image.get_height(); y++) {
		for (int x = 0; x < p_image.get_width(); x++) {
			out.push_back(p_image.get_pixel(x, y).to_32());
		}
	}
	return out;
}

inline uint32_t grey(int p_v) {
	return Color(p_v, p_v, p_v, 255).to_32();
}

} // namespace image_test

#endif
