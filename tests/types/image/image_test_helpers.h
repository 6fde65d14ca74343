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

// Fills and frees a few blocks of the given size, so that the next block of
// that size the allocator hands out holds these bytes and not fresh zeros.
inline void leave_dirty_blocks(int p_bytes, uint8_t p_fill = 0xA5) {
	std::vector<DVector<uint8_t> > blocks(4);
	for (DVector<uint8_t> &b : blocks) {
		b.resize(p_bytes);
		b.write_lock();
		uint8_t *w = b.write();
		for (int i = 0; w && i < p_bytes; i++) {
			w[i] = p_fill;
		}
		b.write_unlock();
	}
}

// The positions of the bytes that are not 0, for a failure message.
inline std::vector<int> nonzero_at(const std::vector<uint8_t> &p_bytes) {
	std::vector<int> out;
	for (size_t i = 0; i < p_bytes.size(); i++) {
		if (p_bytes[i]) {
			out.push_back((int)i);
		}
	}
	return out;
}

inline uint32_t grey(int p_v) {
	return Color(p_v, p_v, p_v, 255).to_32();
}

} // namespace image_test

#endif
