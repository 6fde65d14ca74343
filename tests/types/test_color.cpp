// Color: defaults, the ARGB packing and its inverse, and the byte order in memory.
#include <gtest/gtest.h>

#include <string.h>

#include "types/color.h"

namespace {

// Checks the channels one at a time, so a failure names the channel that differs.
void expect_color(const Color &p_c, int p_r, int p_g, int p_b, int p_a) {
	EXPECT_EQ(p_c.r, p_r);
	EXPECT_EQ(p_c.g, p_g);
	EXPECT_EQ(p_c.b, p_b);
	EXPECT_EQ(p_c.a, p_a);
}

} // namespace

TEST(Color, DefaultIsOpaqueBlack) {
	expect_color(Color(), 0, 0, 0, 255);
}

TEST(Color, AlphaDefaultsToOpaque) {
	expect_color(Color(1, 2, 3), 1, 2, 3, 255);
}

TEST(Color, To32PacksAsArgb) {
	uint32_t v = Color(1, 2, 3, 4).to_32();
	EXPECT_EQ((v >> 24) & 0xFF, 4u);
	EXPECT_EQ((v >> 16) & 0xFF, 1u);
	EXPECT_EQ((v >> 8) & 0xFF, 2u);
	EXPECT_EQ(v & 0xFF, 3u);
	// 4 << 24 | 1 << 16 | 2 << 8 | 3 is 0x04010203: alpha takes the top byte and blue the lowest.
	EXPECT_EQ(v, 0x04010203u);
}

TEST(Color, To32OfOpaqueWhiteUsesTheTopBitWithoutSignTrouble) {
	EXPECT_EQ(Color(255, 255, 255, 255).to_32(), 0xFFFFFFFFu);
	// Alpha 200 is 0xC8, which sets bit 31, the sign bit of a 32-bit int.
	EXPECT_EQ(Color(0, 0, 0, 200).to_32(), 0xC8000000u);
}

TEST(Color, From32IsTheInverseOfTo32) {
	// Every channel starts at 9, so one that from_32() left alone would show.
	Color c(9, 9, 9, 9);
	c.from_32(0x04010203u);
	expect_color(c, 1, 2, 3, 4);

	const Color samples[] = { Color(), Color(255, 0, 128, 7), Color(0, 255, 0, 0), Color(12, 34, 56, 78) };
	for (const Color &s : samples) {
		Color back;
		back.from_32(s.to_32());
		EXPECT_EQ(back, s) << s.to_32();
	}
}

TEST(Color, IsFourBytesInChannelOrder) {
	static_assert(sizeof(Color) == 4, "Color is four bytes");
	Color c(1, 2, 3, 4);
	uint8_t bytes[4];
	// Memory order is r, g, b, a, unlike the packed number: a little-endian machine stores
	// 0x04010203 as 3, 2, 1, 4.
	memcpy(bytes, &c, 4);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1], 2);
	EXPECT_EQ(bytes[2], 3);
	EXPECT_EQ(bytes[3], 4);
}

TEST(Color, ComparesChannelByChannel) {
	EXPECT_EQ(Color(1, 2, 3, 4), Color(1, 2, 3, 4));
	EXPECT_NE(Color(1, 2, 3, 4), Color(1, 2, 3, 5));
	// Both alphas default to 255, so red alone makes the difference.
	EXPECT_NE(Color(1, 2, 3), Color(0, 2, 3));
}
