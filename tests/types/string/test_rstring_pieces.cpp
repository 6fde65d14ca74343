// String searching, slicing and in-place editing, each on its edge cases.
#include <gtest/gtest.h>

#include "types/string/string_test_helpers.h"

using string_test::chars;

// Checks searching, slicing and editing of strings with tables of edge cases: empty text, empty
// keys, and positions before, at and past the end. Searches answer -1 when there is no hit, and
// the slicing methods hand back a new string. erase, insert and replace change the string they are
// called on, so their tests build a fresh one for each row. Where a plain literal cannot hold the
// characters needed, such as 0 or negative values, the text is built with chars.
TEST(StringFind, FirstPositionAtOrAfterStart) {
	struct Case {
		const char *text;
		const char *key;
		int from;
		int expected;
	} cases[] = {
		{ "aaaa", "aa", 0, 0 },
		{ "aaaa", "aa", 1, 1 },
		{ "aaaa", "aa", 2, 2 },
		{ "aaaa", "aa", 3, -1 },
		{ "abcabc", "c", 0, 2 },
		{ "abcabc", "c", 3, 5 },
		{ "abcabc", "abc", 4, -1 },
		{ "abc", "abc", 0, 0 },
		{ "abc", "abcd", 0, -1 },
		{ "abc", "x", 0, -1 },
		{ "abc", "a", -1, -1 },
		{ "abc", "", 0, -1 },
		{ "", "a", 0, -1 },
		{ "", "", 0, -1 },
		{ "abc", "c", 3, -1 },
		{ "abc", "c", 100, -1 },
		{ "abC", "c", 0, -1 },
	};
	// A hit must fit completely behind the start: in "aaaa" the key "aa" is found from 2, but from
	// 3 only one character is left. An empty key is not found, even in empty text.
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).find(c.key, c.from), c.expected)
				<< "find \"" << c.key << "\" in \"" << c.text << "\" from " << c.from;
	}
}

// Folding must be limited to letters and not just ignore bit 0x20: '[' and '{' differ in that bit
// alone, as do 0xE9 and 0xC9, and neither pair may match.
TEST(StringFind, NoCaseFoldsAsciiLettersOnly) {
	struct Case {
		const char *text;
		const char *key;
		int from;
		int expected;
	} cases[] = {
		{ "Hello World", "WORLD", 0, 6 },
		{ "Hello World", "world", 7, -1 },
		{ "abc", "B", 0, 1 },
		{ "a[c", "{", 0, -1 },
		{ "\xE9", "\xC9", 0, -1 },
		{ "abc", "", 0, -1 },
		{ "", "a", 0, -1 },
		{ "abc", "a", -2, -1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).findn(c.key, c.from), c.expected)
				<< "findn \"" << c.key << "\" in \"" << c.text << "\" from " << c.from;
	}
}

// Hits may share characters: "aa" starts at 0, 1 and 2 in "aaaa", so the last one is 2.
TEST(StringFind, LastCountsOverlappingHits) {
	struct Case {
		const char *text;
		const char *key;
		int expected;
	} cases[] = {
		{ "aaaa", "aa", 2 },
		{ "a/b/c", "/", 3 },
		{ "abc", "abc", 0 },
		{ "abc", "x", -1 },
		{ "abc", "", -1 },
		{ "", "a", -1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).find_last(c.key), c.expected) << "\"" << c.key << "\" in \"" << c.text << "\"";
	}
}

TEST(StringPieces, Substr) {
	struct Case {
		const char *text;
		int pos;
		int count;
		const char *expected;
	} cases[] = {
		{ "abcdef", 0, 3, "abc" },
		{ "abcdef", 2, 2, "cd" },
		{ "abcdef", 4, 10, "ef" },
		{ "abcdef", 5, 1, "f" },
		{ "abcdef", 6, 1, "" },
		{ "abcdef", -1, 3, "" },
		{ "abcdef", 1, 0, "" },
		{ "abcdef", 1, -4, "" },
		{ "abcdef", 3, 2147483647, "def" },
		{ "", 0, 1, "" },
	};
	// A count past the end is cut to what is left. Position 3 plus count 2147483647 does not fit
	// an int, so the limit cannot be found by simply adding the two.
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).substr(c.pos, c.count), c.expected)
				<< "\"" << c.text << "\".substr(" << c.pos << ", " << c.count << ")";
	}
}

// The length decides where a piece ends, not a 0 character: two characters from position 1 are the
// 0 and 'b'.
TEST(StringPieces, SubstrKeepsZeroCharacters) {
	String s = chars({ 'a', 0, 'b', 'c' });
	EXPECT_EQ(s.substr(1, 2), chars({ 0, 'b' }));
}

// The argument of right is a position, not a count: the result starts one character after it, so
// right(2) of "abcd" is "d". From the length upwards both methods return the whole text, and -1
// gives an empty one.
TEST(StringPieces, LeftAndRight) {
	struct Case {
		const char *text;
		int arg;
		const char *left;
		const char *right;
	} cases[] = {
		{ "abcd", 0, "", "bcd" },
		{ "abcd", 2, "ab", "d" },
		{ "abcd", 3, "abc", "" },
		{ "abcd", 4, "abcd", "abcd" },
		{ "abcd", 9, "abcd", "abcd" },
		{ "abcd", -1, "", "" },
		{ "", 0, "", "" },
	};
	for (const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(s.left(c.arg), c.left) << "\"" << c.text << "\".left(" << c.arg << ")";
		EXPECT_EQ(s.right(c.arg), c.right) << "\"" << c.text << "\".right(" << c.arg << ")";
	}
}

TEST(StringPieces, GetSlice) {
	struct Case {
		const char *text;
		const char *sep;
		int index;
		const char *expected;
	} cases[] = {
		{ "abc", ",", 0, "abc" },
		{ "abc", ",", 5, "abc" },
		{ "a,b", ",", 0, "a" },
		{ "a,b", ",", 1, "b" },
		{ "a,b", ",", 2, "" },
		{ "a,b,,c", ",", 2, "" },
		{ "a,b,,c", ",", 3, "c" },
		{ "a,b,,c", ",", 4, "" },
		{ "a,b,,c", ",", 40, "" },
		{ "a,", ",", 1, "" },
		{ ",a", ",", 0, "" },
		{ ",a", ",", 1, "a" },
		{ "key::value::x", "::", 1, "value" },
		{ "key::value::x", "::", 2, "x" },
		{ "a,b", ",", -1, "" },
		{ "a,b", "", 0, "" },
		{ "", ",", 0, "" },
	};
	// Text without the separator counts as one slice that is returned for index 5 too, but once a
	// separator occurs, an index past the last slice gives "". Neighbouring separators enclose an
	// empty slice: in "a,b,,c" index 2 is empty and index 3 is "c".
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).get_slice(c.sep, c.index), c.expected)
				<< "\"" << c.text << "\" at \"" << c.sep << "\" index " << c.index;
	}
}

// The count is one more than the separators found, and these do not overlap: "aaaa" holds "aa" at
// 0 and 2, which makes 3 slices, and "aaa" holds it once, which makes 2. Empty text has 0 slices,
// not 1.
TEST(StringPieces, GetSliceCount) {
	struct Case {
		const char *text;
		const char *sep;
		int expected;
	} cases[] = {
		{ "a,,b", ",", 3 },
		{ "abc", ",", 1 },
		{ "a,b,", ",", 3 },
		{ "aaaa", "aa", 3 },
		{ "aaa", "aa", 2 },
		{ "", ",", 0 },
		{ "abc", "", 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).get_slice_count(c.sep), c.expected) << "\"" << c.text << "\" at \"" << c.sep << "\"";
	}
}

// Characters up to 32 are removed at both ends, including 0 and control characters, while 33, the
// '!', stays. Blanks between other characters are kept.
TEST(StringPieces, StripEdges) {
	struct Case {
		String text;
		const char *expected;
	} cases[] = {
		{ " \tx y \n", "x y" },
		{ "xy", "xy" },
		{ "   ", "" },
		{ "", "" },
		{ chars({ 1, 31, 32, 'a', 33, 0 }), "a!" },
		{ chars({ -5, 'a', -5 }), "a" }, // negative characters count as 32 or less
	};
	for (const Case &c : cases) {
		String copy = c.text;
		EXPECT_EQ(copy.strip_edges(), c.expected);
		EXPECT_EQ(copy, c.text);
	}
}

TEST(StringEdit, Erase) {
	struct Case {
		const char *text;
		int pos;
		int count;
		const char *expected;
	} cases[] = {
		{ "abcdef", 1, 2, "adef" },
		{ "abcdef", 0, 6, "" },
		{ "abcdef", 0, 1, "bcdef" },
		{ "abcdef", 5, 1, "abcde" },
		{ "abcdef", 4, 10, "abcd" },
		{ "abcdef", 6, 1, "abcdef" },
		{ "abcdef", 2, 0, "abcdef" },
		{ "abcdef", 2147483647, 2147483647, "abcdef" },
		{ "", 0, 1, "" },
	};
	// A count past the end removes only what is there, and a position at or past the end removes
	// nothing. The row with 2147483647 twice has a sum that overflows an int.
	for (const Case &c : cases) {
		String s(c.text);
		s.erase(c.pos, c.count);
		EXPECT_EQ(s, c.expected) << "\"" << c.text << "\".erase(" << c.pos << ", " << c.count << ")";
	}
}

// The exact result for negative arguments is not fixed here, only that the string stays usable:
// its length is at most 12, twice that of "abcdef", and a 0 follows its last character.
TEST(StringEdit, EraseWithNegativeArgumentsKeepsAValidString) {
	int args[] = { -2147483647 - 1, -3, -1, 0, 1, 3, 2147483647 };
	for (int pos : args) {
		for (int count : args) {
			String s("abcdef");
			s.erase(pos, count);
			EXPECT_LE(s.length(), 12) << pos << ", " << count;
			EXPECT_EQ(s.c_str()[s.length()], 0) << pos << ", " << count;
		}
	}
}

// Positions past the end append, but a negative one leaves the text as it was.
TEST(StringEdit, Insert) {
	struct Case {
		const char *text;
		int pos;
		const char *what;
		const char *expected;
	} cases[] = {
		{ "abc", 0, "X", "Xabc" },
		{ "abc", 1, "XY", "aXYbc" },
		{ "abc", 3, "X", "abcX" },
		{ "abc", 99, "X", "abcX" },
		{ "abc", -1, "X", "abc" },
		{ "abc", 1, "", "abc" },
		{ "", 0, "X", "X" },
		{ "", 5, "X", "X" },
	};
	for (const Case &c : cases) {
		String s(c.text);
		s.insert(c.pos, c.what);
		EXPECT_EQ(s, c.expected) << "\"" << c.text << "\".insert(" << c.pos << ", \"" << c.what << "\")";
	}
}

// The argument is the string being edited, so its old text must still be readable while the new
// one is put together: "a", then "ab", then "b".
TEST(StringEdit, InsertItself) {
	String s("ab");
	s.insert(1, s);
	EXPECT_EQ(s, "aabb");
}

// The search goes on behind each replaced piece and does not look at the inserted text. Otherwise
// replacing "a" by "aa" would keep finding new hits. Hits are taken from the left, so "aaa"
// becomes "ba".
TEST(StringEdit, Replace) {
	struct Case {
		const char *text;
		const char *what;
		const char *with;
		const char *expected;
	} cases[] = {
		{ "aba", "a", "aa", "aabaa" },
		{ "aaaa", "aa", "b", "bb" },
		{ "aaa", "aa", "b", "ba" },
		{ "hello", "l", "", "heo" },
		{ "hello", "x", "y", "hello" },
		{ "hello", "", "y", "hello" },
		{ "hello", "hello", "bye", "bye" },
		{ "", "a", "b", "" },
		{ "a.b.c", ".", "::", "a::b::c" },
	};
	for (const Case &c : cases) {
		String s(c.text);
		s.replace(c.what, c.with);
		EXPECT_EQ(s, c.expected) << "\"" << c.text << "\".replace(\"" << c.what << "\", \"" << c.with << "\")";
	}
}

// The replacement is the edited string itself and has to count with its old value "ab", which
// gives "ab" followed by the remaining "b".
TEST(StringEdit, ReplaceWithItself) {
	String s("ab");
	s.replace("a", s);
	EXPECT_EQ(s, "abb");
}

TEST(StringEdit, ToUpperMapsOnlyAsciiLetters) {
	// '`' and '{' sit directly around the lower-case letters and '[' directly follows 'Z', so a
	// range that is off by one shows here.
	String s = chars({ 'a', 'z', 'A', '[', '{', '`', -23, 0xE9, '1' });
	EXPECT_EQ(s.to_upper(), chars({ 'A', 'Z', 'A', '[', '{', '`', -23, 0xE9, '1' }));
	// to_upper returns its result, and the string it is called on keeps its lower-case text.
	EXPECT_EQ(s[0], 'a');
	EXPECT_EQ(String().to_upper(), "");
	String upper("ABC");
	EXPECT_EQ(upper.to_upper().c_str(), upper.c_str()); // nothing to change: shared
}
