// Color: the engine's 8-bit colour with alpha, a plain value type with inline members only.
#ifndef COLOR_H
#define COLOR_H

#include <stdint.h>

struct Color {
	// Four bytes in this order, so the colour read as a little-endian word is
	// r | g<<8 | b<<16 | a<<24 (the byte form and the pixel formats rely on it).
	uint8_t r;
	uint8_t g;
	uint8_t b;
	uint8_t a;

	// Opaque black by default; alpha defaults to opaque when only r, g, b are given.
	Color(uint8_t p_r = 0, uint8_t p_g = 0, uint8_t p_b = 0, uint8_t p_a = 255) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}

	// Packed as ARGB: a<<24 | r<<16 | g<<8 | b.
	uint32_t to_32() const {
		return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
	}

	// Sets the channels from a word packed as to_32 packs them.
	void from_32(uint32_t p_argb) {
		a = (uint8_t)(p_argb >> 24);
		r = (uint8_t)(p_argb >> 16);
		g = (uint8_t)(p_argb >> 8);
		b = (uint8_t)p_argb;
	}

	bool operator==(const Color &p_other) const {
		return r == p_other.r && g == p_other.g && b == p_other.b && a == p_other.a;
	}
	bool operator!=(const Color &p_other) const { return !(*this == p_other); }
};

#endif
