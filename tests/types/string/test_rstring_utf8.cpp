// String encodings: ascii and UTF-8 out, UTF-8 in (what is accepted and what is refused).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/string/string_test_helpers.h"

using string_test::bytes;
using string_test::bytes_of;
using string_test::chars;
using string_test::chars_of;
using test_support::ReportCapture;

namespace {

// Checks the conversion of strings to single bytes and to UTF-8, and the decoding of UTF-8 into
// strings. Characters are signed 32-bit values: a negative one is written as its low byte, a
// positive one takes one to six UTF-8 bytes. For parse_utf8 a result of true means refusal, and
// the old text then stays; the static utf8 returns the decoded string instead, empty on refusal.
// The tests compare vectors of bytes or character values, so a failure shows the exact sequence.
std::string hex_bytes(const std::vector<uint8_t> &p_bytes) {
	std::string out;
	// Two hex digits, a space and the terminating 0 fill these four bytes exactly.
	char buf[4];
	for (uint8_t b : p_bytes) {
		snprintf(buf, sizeof(buf), "%02X ", b);
		out += buf;
	}
	return out;
}

} // namespace

// The argument of ascii decides only about 128 to 255: true keeps them as one byte, false turns
// them into '?'. Larger values become '?' either way, and negative ones give their low byte either
// way.
TEST(StringAscii, OneBytePerCharacter) {
	struct Case {
		int32_t c;
		uint8_t plain;
		uint8_t extended;
	} cases[] = {
		{ 'A', 'A', 'A' },
		{ 127, 127, 127 },
		{ 128, '?', 128 },
		{ 0xE9, '?', 0xE9 },
		{ 255, '?', 255 },
		{ 256, '?', '?' },
		{ 0x20AC, '?', '?' },
		{ -23, 0xE9, 0xE9 }, // a C-string byte comes back as that byte
		{ -128, 0x80, 0x80 },
		{ -1, 0xFF, 0xFF },
		{ -191, 0x41, 0x41 }, // 0xFFFFFF41
	};
	for (const Case &c : cases) {
		String s = chars({ 'x', c.c });
		EXPECT_EQ(bytes_of(s.ascii(false)), (std::vector<uint8_t>{ 'x', c.plain })) << "character " << c.c;
		EXPECT_EQ(bytes_of(s.ascii(true)), (std::vector<uint8_t>{ 'x', c.extended })) << "character " << c.c;
	}
	EXPECT_EQ(String().ascii().length(), 0);
	// Even an empty result must give a readable, terminated text, as a null pointer would fail
	// this comparison.
	EXPECT_STREQ(String().ascii().get_data(), "");
}

TEST(StringUtf8, SingleByteE9RoundTripsAsItself) {
	String s("\xE9");
	// The byte 0xE9 is 233, and as a signed char it is 233 - 256 = -23. It is stored like that,
	// which keeps it apart from the character 0xE9, whose UTF-8 form is C3 A9.
	EXPECT_EQ(chars_of(s), std::vector<int32_t>{ -23 });
	EXPECT_EQ(bytes_of(s.ascii(false)), std::vector<uint8_t>{ 0xE9 });
	EXPECT_EQ(bytes_of(s.utf8()), std::vector<uint8_t>{ 0xE9 });
}

// The rows sit on both sides of each change in length: 0x7FF still takes two bytes and 0x800 takes
// three. For 0x20AC the bits split into 0010, 000010 and 101100, which gives E2 82 AC.
TEST(StringUtf8, EncodesOneToSixBytesOnTheSignedValue) {
	struct Case {
		int32_t c;
		std::vector<uint8_t> utf8;
	} cases[] = {
		{ 'A', { 0x41 } },
		{ 0x7F, { 0x7F } },
		{ -23, { 0xE9 } },
		{ -1, { 0xFF } },
		{ (int32_t)0x80000041, { 0x41 } }, // any negative value: its low byte
		{ 0x80, { 0xC2, 0x80 } },
		{ 0xE9, { 0xC3, 0xA9 } },
		{ 0x7FF, { 0xDF, 0xBF } },
		{ 0x800, { 0xE0, 0xA0, 0x80 } },
		{ 0x20AC, { 0xE2, 0x82, 0xAC } },
		{ 0xD800, { 0xED, 0xA0, 0x80 } },
		{ 0xFFFF, { 0xEF, 0xBF, 0xBF } },
		{ 0x10000, { 0xF0, 0x90, 0x80, 0x80 } },
		{ 0x10FFFF, { 0xF4, 0x8F, 0xBF, 0xBF } },
		{ 0x1FFFFF, { 0xF7, 0xBF, 0xBF, 0xBF } },
		{ 0x200000, { 0xF8, 0x88, 0x80, 0x80, 0x80 } },
		{ 0x3FFFFFF, { 0xFB, 0xBF, 0xBF, 0xBF, 0xBF } },
		{ 0x4000000, { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 } },
		{ 0x7FFFFFFF, { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF } },
	};
	for (const Case &c : cases) {
		String s = chars({ c.c });
		EXPECT_EQ(bytes_of(s.utf8()), c.utf8) << "character 0x" << std::hex << c.c;
		// The longest form needs six bytes. utf8_to returns the position behind the last byte of
		// the text, so room up to end is exactly what was encoded.
		uint8_t room[6 + 1] = { 0 };
		uint8_t *end = s.utf8_to(room);
		EXPECT_EQ(std::vector<uint8_t>(room, end), c.utf8) << "written in place: character 0x" << std::hex << c.c;
		// Negative values are not decoded again, because they do not come back: -23 is written as
		// a lone E9, which parse_utf8 refuses.
		if (c.c > 0 && c.utf8.size() > 1) {
			String back;
			EXPECT_FALSE(back.parse_utf8(bytes(c.utf8).c_str())) << hex_bytes(c.utf8);
			EXPECT_EQ(chars_of(back), std::vector<int32_t>{ c.c }) << hex_bytes(c.utf8);
		}
	}
}

TEST(StringUtf8, EncodesWholeTexts) {
	String s = chars({ 'a', 0xE9, 0x20AC, 0x1F600, 'z' });
	// The five characters take 1, 2, 3, 4 and 1 bytes, 11 in total.
	EXPECT_EQ(bytes_of(s.utf8()), (std::vector<uint8_t>{ 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 'z' }));
	EXPECT_EQ(String().utf8().length(), 0);
}

// Written in place, the text ends where utf8() would hold its first 0 byte.
TEST(StringUtf8, WrittenInPlaceUpToTheFirstZeroByte) {
	struct Case {
		const char *name;
		std::vector<int32_t> text;
		std::vector<uint8_t> utf8;
	} cases[] = {
		{ "whole text", { 'a', 0xE9, 0x20AC, 'z' }, { 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'z' } },
		{ "empty", {}, {} },
		{ "character 0", { 'a', 0, 'b' }, { 'a' } },
		{ "negative with low byte 0", { 'a', 0xE9, -256, 'b' }, { 'a', 0xC3, 0xA9 } },
		{ "negative with another low byte", { -255, 'b' }, { 0x01, 'b' } },
	};
	// A negative character ends the text only if its low byte is 0: -256 is 0xFFFFFF00 and stops
	// the output, while -255 is 0xFFFFFF01 and is written as 01.
	for (const Case &c : cases) {
		String s = chars(c.text);
		// Six bytes per character is the worst case, and one more keeps the buffer from being
		// empty. The filler is not 0, so untouched room cannot pass for a terminator.
		std::vector<uint8_t> room(6 * c.text.size() + 1, 0xEE);
		uint8_t *end = s.utf8_to(room.data());
		EXPECT_EQ(std::vector<uint8_t>(room.data(), end), c.utf8) << c.name;
		// The length of the utf8() result has to agree with the in-place form, so it too counts
		// only up to the first 0 byte.
		EXPECT_EQ((size_t)s.utf8().length(), c.utf8.size()) << c.name;
	}
}

// The accepted range is wider than Unicode: surrogates, values above 0x10FFFF and five- and
// six-byte forms are all decoded, up to 0x7FFFFFFF. The encoder writes the same forms, so both
// sides must change together.
TEST(StringUtf8, DecodesWellFormedSequences) {
	struct Case {
		const char *name;
		std::vector<uint8_t> utf8;
		std::vector<int32_t> chars;
	} cases[] = {
		{ "ascii", { 'a', 'b' }, { 'a', 'b' } },
		{ "two-byte lowest", { 0xC2, 0x80 }, { 0x80 } },
		{ "e acute", { 0xC3, 0xA9 }, { 0xE9 } },
		{ "two-byte highest", { 0xDF, 0xBF }, { 0x7FF } },
		{ "three-byte lowest", { 0xE0, 0xA0, 0x80 }, { 0x800 } },
		{ "three-byte highest", { 0xEF, 0xBF, 0xBF }, { 0xFFFF } },
		{ "high surrogate", { 0xED, 0xA0, 0x80 }, { 0xD800 } },
		{ "low surrogate", { 0xED, 0xBF, 0xBF }, { 0xDFFF } },
		{ "four-byte lowest", { 0xF0, 0x90, 0x80, 0x80 }, { 0x10000 } },
		{ "last code point", { 0xF4, 0x8F, 0xBF, 0xBF }, { 0x10FFFF } },
		{ "beyond unicode", { 0xF4, 0x90, 0x80, 0x80 }, { 0x110000 } },
		{ "four-byte highest", { 0xF7, 0xBF, 0xBF, 0xBF }, { 0x1FFFFF } },
		{ "five-byte", { 0xF8, 0x88, 0x80, 0x80, 0x80 }, { 0x200000 } },
		{ "six-byte highest", { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }, { 0x7FFFFFFF } },
		{ "mixed", { 'x', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'y' }, { 'x', 0xE9, 0x20AC, 'y' } },
		// The zero-padding check looks at the top bits of the second continuation
		// byte only, so these longer forms of small values are taken.
		{ "three-byte form of slash", { 0xE0, 0x80, 0xAF }, { '/' } },
		{ "three-byte form of 0x7FF", { 0xE0, 0x9F, 0xBF }, { 0x7FF } },
		{ "four-byte form of 0x200", { 0xF0, 0x80, 0x88, 0x80 }, { 0x200 } },
	};
	for (const Case &c : cases) {
		// Starting with other text shows that a successful parse replaces it and does not append.
		String s("old");
		EXPECT_FALSE(s.parse_utf8(bytes(c.utf8).c_str())) << c.name;
		EXPECT_EQ(chars_of(s), c.chars) << c.name;
		EXPECT_EQ(chars_of(String::utf8(bytes(c.utf8).c_str())), c.chars) << c.name;
	}
}

TEST(StringUtf8, RefusesMalformedInputAndKeepsTheOldText) {
	struct Case {
		const char *name;
		std::vector<uint8_t> utf8;
	} cases[] = {
		{ "lone e9 (three-byte lead, nothing behind)", { 0xE9 } },
		{ "lone continuation 80", { 0x80 } },
		{ "lone continuation bf", { 0xBF } },
		{ "continuation after text", { 'a', 0x80 } },
		{ "fe", { 0xFE } },
		{ "ff", { 0xFF } },
		{ "fe after text", { 'a', 'b', 0xFE, 'c' } },
		{ "c0 80 (overlong NUL)", { 0xC0, 0x80 } },
		{ "c1 bf (overlong 7f)", { 0xC1, 0xBF } },
		{ "e0 80 80 (overlong NUL)", { 0xE0, 0x80, 0x80 } },
		{ "e0 80 8f", { 0xE0, 0x80, 0x8F } },
		{ "f0 80 80 80", { 0xF0, 0x80, 0x80, 0x80 } },
		{ "f0 80 87 bf", { 0xF0, 0x80, 0x87, 0xBF } },
		{ "f8 80 80 80 80", { 0xF8, 0x80, 0x80, 0x80, 0x80 } },
		{ "fc 80 80 80 80 80", { 0xFC, 0x80, 0x80, 0x80, 0x80, 0x80 } },
		{ "truncated two-byte", { 0xC3 } },
		{ "truncated three-byte", { 0xE2, 0x82 } },
		{ "truncated four-byte", { 0xF0, 0x9F, 0x98 } },
		{ "truncated six-byte", { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF } },
		{ "truncated at the end of text", { 'o', 'k', 0xC3 } },
		{ "ascii instead of continuation", { 0xC3, 'A' } },
		{ "lead instead of continuation", { 0xE2, 0xC3, 0xA9 } },
		{ "bad third byte", { 0xE2, 0x82, 0x28 } },
		{ "bad fourth byte", { 0xF0, 0x9F, 0x98, 0xC0 } },
	};
	// The parser gets only a pointer, so a truncated sequence runs into the terminating 0, which
	// is not a continuation byte. One bad byte refuses the whole input: nothing is kept of "ok"
	// before a lone C3, nor of the valid pair C3 A9 behind a stray E2.
	for (const Case &c : cases) {
		String s("old");
		// Comparing the address as well as the text proves that a refusal leaves the original
		// block in place and does not build an equal copy.
		const String::CharType *before = s.c_str();
		EXPECT_TRUE(s.parse_utf8(bytes(c.utf8).c_str())) << c.name;
		EXPECT_EQ(s, "old") << c.name;
		EXPECT_EQ(s.c_str(), before) << c.name;
		EXPECT_TRUE(String::utf8(bytes(c.utf8).c_str()).empty()) << c.name;
	}
}

TEST(StringUtf8, EveryHighByteAloneIsRefused) {
	// The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not
	// end. Bytes 80 to BF are continuations without a lead, C0 to FD are leads without the rest,
	// and FE and FF are neither.
	for (int b = 0x80; b <= 0xFF; b++) {
		char text[2] = { (char)b, 0 };
		String s("old");
		EXPECT_TRUE(s.parse_utf8(text)) << "byte " << b;
		EXPECT_EQ(s, "old") << "byte " << b;
	}
}

// Empty input is valid, so it clears the old text and returns false, unlike a null pointer, which
// is refused and keeps it.
TEST(StringUtf8, EmptyInputEmptiesAndSucceeds) {
	String s("old");
	EXPECT_FALSE(s.parse_utf8(""));
	EXPECT_TRUE(s.empty());
	EXPECT_TRUE(String::utf8("").empty());
}

TEST(StringUtf8, NullInputIsRefusedWithAReport) {
	// The capture has to exist before the call, or the report would be missed. Its text is
	// compared in full, so renaming the parameter in the checked condition breaks this test.
	ReportCapture capture;
	String s("old");
	EXPECT_TRUE(s.parse_utf8(nullptr));
	EXPECT_EQ(s, "old");
	EXPECT_EQ(capture.single(), "Condition ' !p_utf8 ' failed. returned: true");
}

TEST(StringUtf8, RoundTripsEveryPlaneBoundary) {
	std::vector<int32_t> text;
	// The list starts at 1 because the encoded text is passed on as a pointer and would end at a 0
	// byte. Decoding all the values in one text also shows that each sequence stops exactly where
	// the next begins.
	for (int32_t c : { 1, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF, 0x1FFFFF, 0x200000, 0x3FFFFFF,
				 0x4000000, 0x7FFFFFFF }) {
		text.push_back(c);
	}
	String s = chars(text);
	CharString encoded = s.utf8();
	EXPECT_EQ(chars_of(String::utf8(encoded.get_data())), text);
}
