// String number text: num and hex formatting, to_int and to_double parsing.
#include <gtest/gtest.h>

#include <math.h>

#include "types/string/string_test_helpers.h"

using string_test::narrow;

// Checks both directions between numbers and text: num and hex build digits, while to_plain_int,
// to_int and to_double read them back. Most tests walk a table of inputs and exact expected
// results, so a new edge case is one more row. The readers differ in strictness: to_plain_int
// refuses text with anything but digits, whereas to_int and to_double skip characters they cannot
// use. The last test feeds the output of num into to_double.
TEST(StringNum, DecimalText) {
	struct Case {
		double value;
		int decimals;
		const char *expected;
	} cases[] = {
		{ 0.5, -1, "0.5" },
		{ 1.0, -1, "1" },
		{ 1.0 / 3.0, -1, "0.333333" },
		{ 2.0 / 3.0, -1, "0.666667" },
		{ 3.14159, -1, "3.141590" },
		{ 0.0000001, -1, "0.000000" },
		{ -0.0000001, -1, "-0.000000" },
		{ 1.25, 1, "1.2" },
		{ 1.26, 1, "1.3" },
		{ 1.99, 1, "2.0" },
		{ 0.999, 2, "1.00" },
		{ 123.456, 2, "123.46" },
		{ 2.675, 2, "2.67" },
		{ 100, 2, "100.00" },
		{ -2.5, 0, "-2" },
		{ 2.7, 0, "2" },
		{ 0.0, -1, "0" },
		{ -0.0, -1, "0" },
		{ -0.0, 2, "0.00" },
		{ -0.5, -1, "-0.5" },
		{ 12, -1, "12" },
		{ -1, -1, "-1" },
		{ 0.25, -1, "0.25" },
		{ 0.05, 1, "0.0" },
		{ 0.07, 1, "0.1" },
		{ 0.9999999, -1, "1.000000" },
		{ 9.9999999, 3, "10.000" },
		{ 1.5, 9, "1.500000" }, // above 6 decimals counts as 6
		{ 1.5, -2, "1" }, // below -1: no decimals, truncated
		{ 1.7, -5, "1" },
		{ 2147483647.0, -1, "2147483647" },
		{ -2147483647.0, -1, "-2147483647" },
		{ 1048576.5, -1, "1048576.5" },
	};
	// The rows pin rounding as well as layout. A carry may reach the integer part, as 1.99 with
	// one decimal gives "2.0", while 0 decimals truncates, so 2.7 gives "2". The double nearest to
	// 2.675 lies slightly below it, hence "2.67".
	for (const Case &c : cases) {
		EXPECT_EQ(String::num(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
	}
}

TEST(StringNum, IntegerLinesPrintPlainDigits) {
	EXPECT_EQ(String::num(0), "0");
	EXPECT_EQ(String::num(42), "42");
	EXPECT_EQ(String::num(-7), "-7");
}

// These values do not fit a 32-bit int, so they must not lose their upper part: 4294967296.25 is
// 2^32 + 0.25, and cutting it to 32 bits would leave 0.25.
TEST(StringNum, BeyondThe32BitTruncationStaysReadable) {
	struct Case {
		double value;
		int decimals;
		const char *expected;
	} cases[] = {
		{ 3000000000.0, -1, "3000000000" },
		{ -3000000000.0, 0, "-3000000000" },
		{ 4294967296.25, -1, "4294967296.25" },
		{ 1e20, -1, "100000000000000000000" },
		{ INFINITY, -1, "inf" },
		{ -INFINITY, 2, "-inf" },
		{ NAN, -1, "-nan" }, // a NaN is not >= 0, so it carries the sign
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String::num(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
	}
}

TEST(StringNum, DigitsAreDigitsNearTheTopOfTheRange) {
	// The integer part goes through single precision, which rounds it up here:
	// the fraction left is negative, yet only digits may come out.
	double values[] = { 2147483647.5, 2147483600.25, 16777217.5, 16777219.25, 99999999.9 };
	// For 2147483647.5 the integer part becomes 2147483648 in single precision, which leaves a
	// fraction of -0.5.
	for (double v : values) {
		for (int decimals : { -1, 1, 3, 6 }) {
			std::string text = narrow(String::num(v, decimals));
			size_t point = text.find('.');
			// Without a point the digit loop below would accept a plain integer, so a missing
			// point ends the test here.
			ASSERT_NE(point, std::string::npos) << text;
			for (size_t i = 0; i < text.size(); i++) {
				if (i != point) {
					EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << v << " with " << decimals << ": " << text;
				}
			}
		}
	}
}

// The value is printed as its 32 unsigned bits, so -1 gives eight f digits. Zero has no digits at
// all: the result is empty, or just "0x" with the prefix.
TEST(StringHex, LowerCaseDigitsWithoutLeadingZeros) {
	struct Case {
		int value;
		bool prefix;
		const char *expected;
	} cases[] = {
		{ 255, true, "0xff" },
		{ 255, false, "ff" },
		{ 0, false, "" },
		{ 0, true, "0x" },
		{ 1, false, "1" },
		{ 16, false, "10" },
		{ 0xABC, true, "0xabc" },
		{ 0x7FFFFFFF, false, "7fffffff" },
		{ -1, false, "ffffffff" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String::hex(c.value, c.prefix), c.expected) << c.value << (c.prefix ? " with prefix" : "");
	}
}

TEST(StringToPlainInt, OnlyTheDigitsOfAThirtyTwoBitNumber) {
	struct Case {
		const char *text;
		bool ok;
		int expected;
	} cases[] = {
		{ "0", true, 0 },
		{ "007", true, 7 },
		{ "42", true, 42 },
		{ "2147483647", true, 2147483647 },
		{ "2147483648", false, 0 },
		{ "99999999999999999999", false, 0 },
		{ "", false, 0 },
		{ "-1", false, 0 },
		{ "+1", false, 0 },
		{ " 1", false, 0 },
		{ "1 ", false, 0 },
		{ "1.0", false, 0 },
		{ "1e3", false, 0 },
		{ "12a", false, 0 },
	};
	for (const Case &c : cases) {
		// No row expects -99, so a refused text that still wrote to its output would show up.
		int value = -99;
		EXPECT_EQ(String(c.text).to_plain_int(value), c.ok) << c.text;
		EXPECT_EQ(value, c.ok ? c.expected : -99) << c.text << ": untouched when refused";
	}
}

TEST(StringToInt, DigitsBeforeThePoint) {
	struct Case {
		const char *text;
		int expected;
	} cases[] = {
		{ "12.9", 12 },
		{ "-7", -7 },
		{ "x", 0 },
		{ "", 0 },
		{ "0", 0 },
		{ "1e5", 15 },
		{ "a1b2", 12 },
		{ "--5", 5 },
		{ "-0-5", 5 },
		{ "5-3", 53 },
		{ "-.5", 0 },
		{ " 42 ", 42 },
		{ "+3", 3 },
		{ "2147483647", 2147483647 },
		{ "2147483648", -2147483647 - 1 }, // 32-bit wrapping
		{ "4294967296", 0 },
		{ "-2147483648", -2147483647 - 1 },
		{ "1.2.3", 1 },
		{ "\xE9" "9", 9 },
	};
	// A minus flips the sign while the number read so far is 0: "-0-5" flips twice and gives 5,
	// but the minus in "5-3" is skipped. The last literal is split so that the 9 does not join the
	// hex escape.
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).to_int(), c.expected) << '"' << c.text << '"';
	}
}

TEST(StringToDouble, IntegerAndFractionDigits) {
	struct Case {
		const char *text;
		double expected;
	} cases[] = {
		{ "3.25", 3.25 },
		{ "12.5.5", 12.55 },
		{ "1e5", 15 },
		{ "", 0 },
		{ "-0.5", -0.5 },
		{ "--2.5", 2.5 },
		{ ".5", 0.5 },
		{ "7.", 7 },
		{ "-7", -7 },
		{ "0.-5", 0.5 },
		{ "x", 0 },
		{ "4294967296", 4294967296.0 }, // no 32-bit wrapping in double precision
	};
	// Unlike to_int, a second point does not end the number: "12.5.5" reads as 12.55. A minus
	// after the point is skipped, and there are no exponents, so "1e5" is 15.
	for (const Case &c : cases) {
		EXPECT_DOUBLE_EQ(String(c.text).to_double(), c.expected) << '"' << c.text << '"';
	}
}

TEST(StringToDouble, FractionIsSummedWithATenthScale) {
	// 0.1 + 2 × 0.01 + 3 × 0.001, each scale a product of 0.1s, added to the integer part.
	double scale = 0.1;
	// The steps must stay in this order, because the comparison is exact and 0.1 * 0.1 need not
	// round to the same double as 0.01.
	double fraction = 1 * scale;
	scale *= 0.1;
	fraction += 2 * scale;
	scale *= 0.1;
	fraction += 3 * scale;
	EXPECT_EQ(String("5.123").to_double(), 5 + fraction);
	EXPECT_EQ(String("-5.123").to_double(), -(5 + fraction));
}

TEST(StringNum, RoundTripsThroughToDouble) {
	// Each value has few enough decimals for num to print it in full; 1.0 / 3.0 would come back as
	// 0.333333.
	double values[] = { 0.5, 1.25, 100.0, 3.5, 0.125 };
	for (double v : values) {
		EXPECT_DOUBLE_EQ(String::num(v).to_double(), v) << v;
	}
}
