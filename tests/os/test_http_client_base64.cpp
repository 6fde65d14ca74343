// Base64 for the authorisation line: the RFC 4648 vectors and the one-byte-per-character input.
#include <gtest/gtest.h>

#include "os/base64.h"

namespace {

std::string text(const String &p_string) {
	return p_string.ascii().get_data();
}

} // namespace

TEST(Base64, TheStandardVectors) {
	struct Case {
		const char *in;
		const char *out;
	} cases[] = {
		{ "", "" },
		{ "f", "Zg==" },
		{ "fo", "Zm8=" },
		{ "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" },
		{ "fooba", "Zm9vYmE=" },
		{ "foobar", "Zm9vYmFy" },
		{ "alice:open sesame", "YWxpY2U6b3BlbiBzZXNhbWU=" },
		{ "\xff\xfe\xfd", "//79" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(to_base_64(c.in)), c.out) << '"' << c.in << '"';
	}
}

TEST(Base64, LongTextStaysOnOneLine) {
	std::string in(300, 'x');
	String out = to_base_64(in.c_str());
	EXPECT_EQ(out.length(), 400);
	EXPECT_EQ(out.find("\n"), -1);
}

TEST(Base64, CharactersAbove127InAGroupOfThreeAreQuestionMarks) {
	struct Case {
		const char *name;
		String::CharType chars[5];
		const char *out;
	} cases[] = {
		// "?ab"
		{ "first of a group", { 0xE9, 'a', 'b', 0 }, "P2Fi" },
		{ "far above 255", { 0x4E2D, 'a', 'b', 0 }, "P2Fi" },
		// The one or two left over at the end keep their low 8 bits.
		{ "one left over", { 'a', 'b', 'c', 0xE9, 0 }, "YWJj6Q==" },
		{ "one left over, wide", { 'a', 'b', 'c', 0x1E9, 0 }, "YWJj6Q==" },
		{ "two left over", { 'a', 0xE9, 0 }, "Yek=" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(to_base_64(String(c.chars))), c.out) << c.name;
	}
}
