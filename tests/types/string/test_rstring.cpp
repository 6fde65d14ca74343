// String core: construction, access, copy-on-write sharing, comparison, concatenation and block sizes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/memory.h"
#include "support/engine_state.h"
#include "support/test_support.h"
#include "types/string/string_test_helpers.h"

using string_test::chars;
using string_test::chars_of;
using string_test::narrow;
using test_support::ReportCapture;

namespace {

// A static pool that records what it is asked for and can be told to fail.
class RecordingPool : public MemoryPoolStatic {
public:
	// One entry per request, refused ones included, since both methods record before they ask
	// grant(). The tests read the order of entries as the order of the calls.
	struct Call {
		std::string kind; // "alloc" or "realloc"
		uint32_t bytes;
		std::string description;
	};
	std::vector<Call> calls;
	int fail_after = -1; // number of alloc/realloc calls to grant before failing all

	// Counts down to the first refusal and then stays there: with fail_after at 1, the first
	// request is granted and lowers it to 0, and later ones are refused until a test sets it
	// again. A negative value grants without counting.
	bool grant() {
		if (fail_after == 0) {
			return false;
		}
		if (fail_after > 0) {
			fail_after--;
		}
		return true;
	}
	void set_debug_level(int) override {}
	void *alloc(uint32_t p_bytes, const char *p_description) override {
		// The description may be null, and a std::string must not be built from a null pointer, so
		// it is recorded as empty text.
		calls.push_back({ "alloc", p_bytes, p_description ? p_description : "" });
		return grant() ? ::malloc(p_bytes) : nullptr;
	}
	void *realloc(void *p_memory, uint32_t p_bytes) override {
		calls.push_back({ "realloc", p_bytes, "" });
		// A refused realloc leaves the old block untouched and still owned by the caller, as the C
		// function does on failure. The out-of-memory tests rely on this to find the old text
		// intact.
		return grant() ? ::realloc(p_memory, p_bytes) : nullptr;
	}
	// Releases are neither recorded nor counted against fail_after, so an empty call list means
	// that no memory was requested, not that none was given back.
	void free(void *p_ptr) override { ::free(p_ptr); }
	uint32_t get_total_mem_used() override { return 0; }
	int get_alloc_count() override { return 0; }
	void *get_alloc_ptr(int) override { return nullptr; }
	const char *get_alloc_description(int) override { return ""; }
	uint32_t get_alloc_size(int) override { return 0; }
	void debug_print_all_memory() override {}
};

// Makes a recording pool the static pool for the scope of a test, then puts the
// one before it back. Both pools sit on malloc, so blocks may cross between them.
class ScopedRecordingPool {
	// Must stay declared before the new pool: members are initialised in declaration order, and
	// the other way round this would remember the recording pool itself and put back a deleted
	// one.
	MemoryPoolStatic *previous = MemoryPoolStatic::get_singleton();

public:
	RecordingPool *pool = new RecordingPool; // becomes the singleton
	// The old pool goes back in before the recording one is deleted, so the singleton does not
	// point at freed memory. Strings declared after this object are destroyed before it and still
	// release their blocks through the recording pool.
	~ScopedRecordingPool() {
		test_support::use_static_pool(previous);
		delete pool;
	}
};

} // namespace

/* Construction and access */

TEST(StringConstruction, EmptyFormsAreAllEqualAndLessThanA) {
	String from_c("");
	String plain;
	// Character 0 gives an empty string here, whereas appending a 0 character with += stores it
	// and counts it in the length.
	String from_zero = String::chr(0);
	EXPECT_TRUE(from_c.empty());
	EXPECT_TRUE(plain.empty());
	EXPECT_TRUE(from_zero.empty());
	EXPECT_EQ(from_c, plain);
	EXPECT_EQ(plain, from_zero);
	EXPECT_TRUE(plain < String("a"));
	EXPECT_EQ(plain.length(), 0);
	EXPECT_EQ(plain.size(), 0);
	// Even with a size of 0 and no characters, c_str() must point at a readable terminator.
	EXPECT_EQ(plain.c_str()[0], 0);
}

TEST(StringConstruction, BytesAreSignExtended) {
	// The literal is in two pieces because a hex escape takes every hex digit that follows:
	// written together, the letter a would become part of the first escape. 0xE9 is 233, and 233 -
	// 256 gives -23.
	String s("\xE9" "a\x80\xFF");
	EXPECT_EQ(chars_of(s), (std::vector<int32_t>{ -23, 'a', -128, -1 }));
}

TEST(StringConstruction, NullCStringGivesEmpty) {
	// The casts choose the overload, since a bare nullptr would fit both the 8-bit and the wide
	// constructor.
	String s((const char *)nullptr);
	EXPECT_TRUE(s.empty());
	String w((const String::CharType *)nullptr);
	EXPECT_TRUE(w.empty());
}

// A negative count means the whole text, a count of 0 means none of it, and a count past the
// terminator stops there: 10 characters of "abcd" give 4.
TEST(StringConstruction, WideTextTakesCountClippedToTheText) {
	struct Case {
		int count;
		const char *expected;
	} cases[] = {
		{ -1, "abcd" }, { -7, "abcd" }, { 0, "" }, { 1, "a" }, { 3, "abc" }, { 4, "abcd" }, { 10, "abcd" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(L"abcd", c.count), String(c.expected)) << "count " << c.count;
	}
}

TEST(StringConstruction, AssignmentFromCStringsReplacesContents) {
	String s("old");
	s = "new";
	EXPECT_EQ(s, "new");
	s = L"wide";
	EXPECT_EQ(s, "wide");
	s = "";
	EXPECT_TRUE(s.empty());
}

TEST(StringConstruction, AssigningOwnCharactersIsSafe) {
	String s("abcdef");
	// The source points into the string's own block, so the characters must be copied out before
	// that block is released or overwritten.
	s = s.c_str() + 2;
	EXPECT_EQ(s, "cdef");
}

TEST(StringAccess, IndexReadsAndWrites) {
	String s("abc");
	EXPECT_EQ(s[0], 'a');
	EXPECT_EQ(s[2], 'c');
	s[1] = 'X';
	EXPECT_EQ(s, "aXc");
	const String &cs = s;
	EXPECT_EQ(cs[1], 'X');
}

TEST(StringAccess, OutOfRangeReportsAndGivesZero) {
	struct Case {
		const char *text;
		int index;
	} cases[] = { { "abc", -1 }, { "abc", 3 }, { "abc", 1000 }, { "", 0 }, { "", -1 } };
	for (const Case &c : cases) {
		ReportCapture capture;
		// The string is const so that the reading operator is chosen. Index 3 of "abc" is where
		// the terminator lies, yet it counts as out of range because the limit is the length.
		const String s(c.text);
		EXPECT_EQ(s[c.index], 0) << c.text << " [" << c.index << "]";
		// The expected text is the failed condition as spelled, spacing included, so even an
		// equivalent rewording of the check changes the report.
		EXPECT_EQ(capture.single(), "p_idx <0 || p_idx>=shared->len") << c.text << " [" << c.index << "]";
		EXPECT_EQ(capture.reports()[0].file, "types/string/rstring");
	}
}

TEST(StringAccess, OutOfRangeWriteIsLost) {
	ReportCapture capture;
	String s("abc");
	// The non-const operator has to return a reference even for a bad index. The write must reach
	// neither the text nor a later bad read, which still gives 0. The write and the read report
	// once each, hence two texts.
	s[5] = 'Z';
	EXPECT_EQ(s[7], 0);
	EXPECT_EQ(s, "abc");
	EXPECT_EQ(capture.texts().size(), 2u);
}

/* Copy-on-write */

TEST(StringSharing, CopySharesUntilWritten) {
	String a("shared text");
	String b = a;
	String c;
	c = a;
	// Equal addresses prove that the block itself is shared, which comparing the texts could not
	// show.
	EXPECT_EQ(a.c_str(), b.c_str());
	EXPECT_EQ(a.c_str(), c.c_str());

	b[0] = 'S';
	EXPECT_NE(a.c_str(), b.c_str());
	EXPECT_EQ(a.c_str(), c.c_str());
	EXPECT_EQ(a, "shared text");
	EXPECT_EQ(b, "Shared text");
	EXPECT_EQ(c, "shared text");
}

TEST(StringSharing, NonConstIndexOnASharedStringCopiesFirst) {
	String a("x");
	String b = a;
	// The copy is made when the reference is handed out, because the string cannot see the
	// assignment that comes later through it. Otherwise the write would reach the other holder
	// too.
	String::CharType &ref = b[0];
	ref = 'y';
	EXPECT_EQ(a, "x");
	EXPECT_EQ(b, "y");
}

TEST(StringSharing, ModifyingOperationsDoNotReachCopies) {
	struct Case {
		const char *name;
		void (*modify)(String &);
		const char *expected;
	} cases[] = {
		{ "+= String", [](String &s) { s += String("!"); }, "hello!" },
		{ "+= char*", [](String &s) { s += "!"; }, "hello!" },
		{ "+= wide", [](String &s) { s += L"!"; }, "hello!" },
		{ "+= char", [](String &s) { s += (String::CharType)'!'; }, "hello!" },
		{ "erase", [](String &s) { s.erase(1, 2); }, "hlo" },
		{ "insert", [](String &s) { s.insert(1, "__"); }, "h__ello" },
		{ "replace", [](String &s) { s.replace("l", "L"); }, "heLLo" },
		{ "index", [](String &s) { s[4] = 'O'; }, "hellO" },
	};
	for (const Case &c : cases) {
		String original("hello");
		// The second holder makes the block shared before each operation, so an operation that
		// edits in place would change the original as well.
		String copy = original;
		c.modify(copy);
		EXPECT_EQ(copy, c.expected) << c.name;
		EXPECT_EQ(original, "hello") << c.name;
	}
}

TEST(StringSharing, AppendingToEmptySharesTheBlock) {
	String text("abc");
	String s;
	// An empty string has nothing to keep, so it takes a share of the other block instead of
	// copying the characters.
	s += text;
	EXPECT_EQ(s.c_str(), text.c_str());
	String t("x");
	t += String();
	EXPECT_EQ(t, "x");
}

TEST(StringSharing, CopiesReturnedFromSlicesShareWhenWhole) {
	String s("whole");
	// A range that covers the whole text after clipping, such as 100 characters out of 5, returns
	// the same block rather than an equal copy.
	EXPECT_EQ(s.substr(0, 100).c_str(), s.c_str());
	EXPECT_EQ(s.left(5).c_str(), s.c_str());
	EXPECT_EQ(s.right(9).c_str(), s.c_str());
}

TEST(StringSharing, SelfAppendDoublesTheText) {
	String s("ab");
	// Two characters and four both fit a 32-byte block, so the text can grow in place and the
	// first new character lands on the old terminator. The length to append must be fixed
	// beforehand, or a loop looking for that terminator would run on.
	s += s;
	EXPECT_EQ(s, "abab");

	String shared("cd");
	String other = shared;
	shared += other;
	EXPECT_EQ(shared, "cdcd");
	EXPECT_EQ(other, "cd");

	String w("ef");
	// The same hazard through a bare pointer: the operand is the string's own text, and growing
	// the block may also move it.
	w += w.c_str();
	EXPECT_EQ(w, "efef");
}

/* Comparison */

TEST(StringCompare, EqualityWithAllOperandKinds) {
	String s("abc");
	EXPECT_TRUE(s == String("abc"));
	EXPECT_TRUE(s == "abc");
	EXPECT_TRUE(s == L"abc");
	EXPECT_TRUE("abc" == s);
	EXPECT_FALSE(s == "ab");
	EXPECT_FALSE(s == "abcd");
	EXPECT_FALSE(s == "abC");
	EXPECT_TRUE(s != "ab");
	EXPECT_TRUE(s != L"abd");
	EXPECT_TRUE(s != String("x"));
	EXPECT_FALSE(String() == "a");
	EXPECT_TRUE(String() == "");
	EXPECT_TRUE(String() == L"");
	// 8-bit operands are sign-extended, not decoded.
	EXPECT_TRUE(chars({ -23 }) == "\xE9");
	EXPECT_FALSE(chars({ 0xE9 }) == "\xE9");
	// A 0 character inside a String never equals a C string that ends there.
	EXPECT_FALSE(chars({ 'a', 0 }) == "a");
}

TEST(StringCompare, LessThanIsLexicographicOnSignedValues) {
	struct Case {
		const char *a;
		const char *b;
		bool less;
	} cases[] = {
		{ "", "a", true },
		{ "a", "", false },
		{ "", "", false },
		{ "a", "a", false },
		{ "a", "b", true },
		{ "b", "a", false },
		{ "ab", "abc", true },
		{ "abc", "ab", false },
		{ "abd", "abc", false },
		{ "B", "a", true },
		{ "\xE9", "a", true }, // -23 sorts before every ASCII character
		{ "a", "\xE9", false },
	};
	for (const Case &c : cases) {
		String a(c.a);
		EXPECT_EQ(a < String(c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
		EXPECT_EQ(a < c.b, c.less) << '"' << c.a << "\" < char* \"" << c.b << '"';
		// Built from the same bytes, so the wide operand holds the same sign-extended values and
		// all three overloads must agree.
		String wide_b(c.b);
		EXPECT_EQ(a < wide_b.c_str(), c.less) << '"' << c.a << "\" < wide \"" << c.b << '"';
	}
}

// The result is exactly -1, 0 or 1, not just a sign. In the last case the bytes are -23 and -55 as
// signed values, so the first one is greater.
TEST(StringCompare, NoCaseCompareFoldsOnlyAsciiLetters) {
	struct Case {
		const char *a;
		const char *b;
		int result;
	} cases[] = {
		{ "abc", "ABC", 0 },
		{ "Hello", "hELLO", 0 },
		{ "abc", "abd", -1 },
		{ "abd", "ABC", 1 },
		{ "ab", "abc", -1 },
		{ "abc", "AB", 1 },
		{ "", "a", -1 },
		{ "a", "", 1 },
		{ "", "", 0 },
		{ "[", "a", 1 }, // 'a' folds to 'A' (65), below '[' (91)
		{ "\xE9", "\xC9", 1 }, // no folding outside a-z
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.a).nocasecmp_to(String(c.b)), c.result) << c.a << " vs " << c.b;
	}
}

/* Concatenation */

TEST(StringConcat, OperatorsBuildNewStrings) {
	String a("ab");
	String b("cd");
	EXPECT_EQ(a + b, "abcd");
	EXPECT_EQ(a + (String::CharType)'x', "abx");
	EXPECT_EQ("x" + a, "xab");
	EXPECT_EQ((String::CharType)'x' + a, "xab");
	EXPECT_EQ(a + "!", "ab!");
	EXPECT_EQ(a, "ab");
	EXPECT_EQ(b, "cd");
	EXPECT_EQ(String() + String(), "");
}

TEST(StringConcat, AppendKeepsCharacterValues) {
	String s;
	s += "\xE9";
	s += L"\x20AC";
	s += (String::CharType)0;
	s += (String::CharType)255;
	EXPECT_EQ(chars_of(s), (std::vector<int32_t>{ -23, 0x20AC, 0, 255 }));
	EXPECT_EQ(s.length(), 4);
}

// Every byte value, at every offset of texts longer than a few characters,
// widened as a signed byte, whether the block grows or already has room.
TEST(StringConcat, LongByteTextsKeepEverySignedValue) {
	// Starts at 1 because a 0 byte would end the C string early.
	std::string bytes;
	for (int i = 1; i < 256; i++) {
		bytes.push_back((char)i);
	}
	for (size_t offset = 0; offset < 40; offset++) {
		String s("x");
		std::vector<int32_t> want = { 'x' };
		// The pieces pile up on one string, giving 2, 17, 33, 50, 83 and 283 characters. The step
		// from 33 to 50 fits the 256-byte block already there; the other steps need a larger one.
		for (size_t length : { (size_t)1, (size_t)15, (size_t)16, (size_t)17, (size_t)33, (size_t)200 }) {
			std::string piece = bytes.substr(offset, length);
			s += piece.c_str();
			for (char c : piece) {
				// The cast through signed char fixes the expected value on platforms where plain
				// char is unsigned.
				want.push_back((int32_t)(signed char)c);
			}
		}
		EXPECT_EQ(chars_of(s), want) << offset;
		EXPECT_EQ(s.length(), (int)want.size()) << offset;
		EXPECT_EQ(s.c_str()[s.length()], 0) << offset;
	}
}

// Texts that end on the last byte of a readable page, the next page unmapped:
// appending them, into every amount of spare room, reads nothing past their end.
TEST(StringConcat, TextsEndingAtAPageEdgeAreReadNoFurther) {
	const size_t page = (size_t)sysconf(_SC_PAGESIZE);
	char *pages = (char *)mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(pages, MAP_FAILED);
	// With the second page closed, a read past the first one stops the process at once instead of
	// passing unnoticed.
	ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
	for (size_t length : { (size_t)0, (size_t)1, (size_t)15, (size_t)16, (size_t)17, (size_t)31, (size_t)40 }) {
		// Places the terminator on the last readable byte: text + length + 1 is the start of the
		// closed page.
		char *text = pages + page - length - 1;
		for (size_t i = 0; i < length; i++) {
			text[i] = (char)('A' + i % 26);
		}
		text[length] = 0;
		// The starting length varies the spare room: one character fills its 16-byte block, while
		// two leave room for three more in 32 bytes.
		for (int start = 1; start < 64; start++) {
			String s(std::string((size_t)start, 'x').c_str());
			s += text;
			EXPECT_EQ(narrow(s), std::string((size_t)start, 'x') + text) << length << " after " << start;
			EXPECT_EQ(s.length(), start + (int)length) << length << " after " << start;
		}
	}
	munmap(pages, 2 * page);
}

// Every byte value at every position of texts of up to seventeen bytes,
// appended into blocks with and without room for them, private and shared:
// each byte becomes its signed value.
TEST(StringConcat, ShortByteTextsKeepEverySignedValue) {
	for (int value = 1; value < 256; value++) {
		for (size_t length : { (size_t)1, (size_t)5, (size_t)15, (size_t)16, (size_t)17 }) {
			for (size_t at = 0; at < length; at++) {
				std::string piece(length, 'q');
				piece[at] = (char)value;
				std::vector<int32_t> tail;
				for (unsigned char byte : piece) {
					// The expected value comes from plain arithmetic, not from the same kind of
					// cast that is being tested: 0xE9 gives 233 - 256 = -23.
					tail.push_back(byte < 128 ? (int32_t)byte : (int32_t)byte - 256);
				}
				// An empty string has no block to reuse, 16 characters leave room for 13 more and
				// 32 leave room for 29, so the pieces of 15 to 17 meet both growing and fitting
				// blocks.
				for (int start : { 0, 16, 32 }) {
					for (bool shared : { false, true }) {
						String s(std::string((size_t)start, 'x').c_str());
						String copy;
						if (shared) {
							copy = s;
						}
						s += piece.c_str();
						std::vector<int32_t> want((size_t)start, 'x');
						want.insert(want.end(), tail.begin(), tail.end());
						// Asserts rather than expects, so that one broken byte value stops the
						// test instead of repeating its message over some eighty thousand
						// combinations.
						ASSERT_EQ(chars_of(s), want) << value << " at " << at << " of " << length << " after " << start << (shared ? ", shared" : "");
						ASSERT_EQ(s.c_str()[s.length()], 0) << value << " at " << at << " of " << length << " after " << start;
						ASSERT_EQ(copy.length(), shared ? start : 0);
					}
				}
			}
		}
	}
}

// Texts of every length up to 40 ending anywhere in the last 24 bytes of a
// readable page, the next page unmapped, with other bytes after their end:
// appending them into every kind of block reads nothing past the page and uses
// nothing past their end, even where sixteen bytes from their start would
// reach the next page.
TEST(StringConcat, TextsNearAPageEdgeAreReadNoFurther) {
	const size_t page = (size_t)sysconf(_SC_PAGESIZE);
	char *pages = (char *)mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(pages, MAP_FAILED);
	ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
	for (size_t length = 0; length <= 40; length++) {
		for (size_t gap = 0; gap < 24; gap++) {
			// The terminator lies gap bytes before the last readable one. With length 3 and gap 5
			// the text starts 9 bytes before the edge, so a sixteen-byte read from its start would
			// cross it.
			char *text = pages + page - gap - length - 1;
			std::string want;
			for (size_t i = 0; i < length; i++) {
				text[i] = (char)('a' + i % 26);
				want.push_back(text[i]);
			}
			text[length] = 0;
			for (size_t i = length + 1; i <= length + gap; i++) {
				text[i] = 'Z'; // after the end: never part of the text
			}
			// Starting lengths that leave no room, a little, exactly sixteen
			// characters, and more.
			for (int start : { 0, 1, 13, 16, 29, 32, 45, 46, 61 }) {
				// 45 characters need 192 bytes of a 256-byte block that holds 61, which leaves
				// exactly sixteen; 46 leave fifteen, and 1, 13, 29 and 61 fill their blocks.
				std::string head((size_t)start, 'x');
				String s(head.c_str());
				s += text;
				EXPECT_EQ(narrow(s), head + want) << length << " ending " << gap << " before the edge, after " << start;
				EXPECT_EQ(s.length(), start + (int)length) << length << " ending " << gap << " before the edge, after " << start;
				EXPECT_EQ(s.c_str()[s.length()], 0) << length << " ending " << gap << " before the edge, after " << start;
				String shared(head.c_str());
				String copy = shared;
				// Spare room in a shared block must not be used, since the other holder would see
				// its text change.
				shared += text;
				EXPECT_EQ(narrow(shared), head + want) << length << " ending " << gap << " before the edge, shared";
				EXPECT_EQ(narrow(copy), head) << length << " ending " << gap << " before the edge, shared";
			}
		}
	}
	munmap(pages, 2 * page);
}

TEST(StringConcat, NullCStringAppendsNothing) {
	String s("a");
	s += (const char *)nullptr;
	s += (const String::CharType *)nullptr;
	EXPECT_EQ(s, "a");
}

/* Hash */

TEST(StringHash, IsDjb2OverTheCharacters) {
	// An empty string hashes to 0, not to the starting value 5381.
	EXPECT_EQ(String().hash(), 0u);
	EXPECT_EQ(String("a").hash(), 5381u * 33u + 97u);
	EXPECT_EQ(String("ab").hash(), (5381u * 33u + 97u) * 33u + 98u);
	// Negative characters are added as unsigned 32-bit values and the sum wraps: 177573 +
	// 0xFFFFFFFF gives 177572.
	EXPECT_EQ(chars({ -1 }).hash(), 5381u * 33u + 0xFFFFFFFFu);
	EXPECT_EQ(String("same").hash(), String(L"same").hash());
}

/* Blocks */

TEST(StringBlocks, SizeIsRoundedUpToAPowerOfTwo) {
	// Declared before any String, so that the blocks requested below are also released while this
	// pool is in place.
	ScopedRecordingPool scoped;
	struct Case {
		int chars;
		// A block needs 4 * characters + 12 bytes, terminator included, before rounding: 5
		// characters need exactly 32, while 6 need 36 and get 64.
		uint32_t bytes;
	} cases[] = {
		{ 1, 16 }, { 2, 32 }, { 5, 32 }, { 6, 64 }, { 13, 64 }, { 14, 128 }, { 29, 128 }, { 30, 256 },
	};
	for (const Case &c : cases) {
		scoped.pool->calls.clear();
		String s(std::string(c.chars, 'x').c_str());
		ASSERT_EQ(scoped.pool->calls.size(), 1u) << c.chars;
		EXPECT_EQ(scoped.pool->calls[0].kind, "alloc");
		EXPECT_EQ(scoped.pool->calls[0].bytes, c.bytes) << c.chars << " characters";
		EXPECT_EQ(scoped.pool->calls[0].description, "String::resize_shared()");
	}
}

TEST(StringBlocks, AppendReallocatesToTheRoundedSize) {
	ScopedRecordingPool scoped;
	String s("abcde"); // 32 bytes
	scoped.pool->calls.clear();
	s += (String::CharType)'f';
	ASSERT_EQ(scoped.pool->calls.size(), 1u);
	// The block has a single owner, so it can be resized in place of an alloc followed by a copy.
	EXPECT_EQ(scoped.pool->calls[0].kind, "realloc");
	EXPECT_EQ(scoped.pool->calls[0].bytes, 64u);
	EXPECT_EQ(s, "abcdef");
}

TEST(StringBlocks, AppendWithinTheRoundedSizeCallsNoPool) {
	ScopedRecordingPool scoped;
	String s("abcdef"); // 36 bytes, rounded to 64: room up to 13 characters
	scoped.pool->calls.clear();
	// Seven more characters make 13, which need 4 * 13 + 12 = 64 bytes and fill the block exactly.
	for (int i = 0; i < 7; i++) {
		s += (String::CharType)('g' + i);
	}
	EXPECT_TRUE(scoped.pool->calls.empty());
	EXPECT_EQ(s, "abcdefghijklm");
	s += (String::CharType)'n'; // 68 bytes: the next power of two
	ASSERT_EQ(scoped.pool->calls.size(), 1u);
	EXPECT_EQ(scoped.pool->calls[0].kind, "realloc");
	EXPECT_EQ(scoped.pool->calls[0].bytes, 128u);
	EXPECT_EQ(s, "abcdefghijklmn");
	EXPECT_EQ(s.length(), 14);
}

TEST(StringBlocks, CStringAppendFillsTheRoundedSizeBeforeGrowing) {
	ScopedRecordingPool scoped;
	String s("abcdef"); // rounded to 64 bytes: room up to 13 characters
	scoped.pool->calls.clear();
	s += "ghijklm";
	EXPECT_TRUE(scoped.pool->calls.empty());
	EXPECT_EQ(s, "abcdefghijklm");
	s += "n"; // 68 bytes: the next power of two
	ASSERT_EQ(scoped.pool->calls.size(), 1u);
	EXPECT_EQ(scoped.pool->calls[0].kind, "realloc");
	EXPECT_EQ(scoped.pool->calls[0].bytes, 128u);
	s += "opqrstuvwxyz0123456789ABCDEFGHIJ"; // 46 characters: 196 bytes
	ASSERT_EQ(scoped.pool->calls.size(), 2u);
	EXPECT_EQ(scoped.pool->calls[1].bytes, 256u);
	EXPECT_EQ(s, "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ");
	EXPECT_EQ(s.c_str()[s.length()], 0);
}

TEST(StringBlocks, CopyOnWriteMakesABlockOfTheSameLength) {
	ScopedRecordingPool scoped;
	String a("abcdef");
	String b = a;
	scoped.pool->calls.clear();
	b[0] = 'A';
	ASSERT_EQ(scoped.pool->calls.size(), 1u);
	// Must be an alloc: a realloc could move or free the block that the other string still uses.
	EXPECT_EQ(scoped.pool->calls[0].kind, "alloc");
	EXPECT_EQ(scoped.pool->calls[0].bytes, 64u);
	EXPECT_EQ(scoped.pool->calls[0].description, "String::resize_shared()");
}

TEST(StringBlocks, CopiesAllocateNothing) {
	ScopedRecordingPool scoped;
	String a("text");
	scoped.pool->calls.clear();
	String b = a;
	String c;
	c = b;
	String d = [](String p) { return p; }(c);
	EXPECT_TRUE(scoped.pool->calls.empty());
	EXPECT_EQ(d.c_str(), a.c_str());
}

TEST(StringBlocks, ConversionsUseTheirDescriptions) {
	ScopedRecordingPool scoped;
	String s("abc");
	scoped.pool->calls.clear();
	CharString a = s.ascii();
	ASSERT_EQ(scoped.pool->calls.size(), 2u);
	EXPECT_EQ(scoped.pool->calls[0].description, "String::ascii()");
	// Three characters and the terminator, one byte each. The bytes are requested first and the
	// record that holds them second, an order the out-of-memory test depends on.
	EXPECT_EQ(scoped.pool->calls[0].bytes, 4u);
	EXPECT_EQ(scoped.pool->calls[1].description, "String::Shared");
	scoped.pool->calls.clear();
	CharString u = s.utf8();
	ASSERT_EQ(scoped.pool->calls.size(), 2u);
	// The UTF-8 conversion requests its bytes under the same description as the ASCII one, so the
	// description cannot tell the two apart.
	EXPECT_EQ(scoped.pool->calls[0].description, "String::ascii()");
	EXPECT_EQ(scoped.pool->calls[1].description, "String::Shared");
	scoped.pool->calls.clear();
	CharString empty = String().utf8();
	EXPECT_TRUE(scoped.pool->calls.empty());
	EXPECT_STREQ(empty.get_data(), "");
}

/* Out of memory: the string stays as it was */

TEST(StringOutOfMemory, FailedAppendLeavesTheText) {
	ScopedRecordingPool scoped;
	String s("abcde");
	scoped.pool->fail_after = 0;
	// Eleven characters need 56 bytes and the block has 32, so this append has to ask the pool and
	// is refused.
	s += "fghijk";
	s += String("xyz");
	EXPECT_EQ(s, "abcde");
	// Granting again shows that the refused appends left the string able to grow, not just
	// readable.
	scoped.pool->fail_after = -1;
	s += "f";
	EXPECT_EQ(s, "abcdef");
}

TEST(StringOutOfMemory, FailedCopyOnWriteKeepsCopiesApart) {
	ScopedRecordingPool scoped;
	String a("abc");
	String b = a;
	scoped.pool->fail_after = 0;
	// Each of these operations needs a private block first and cannot get one. Each must then give
	// up entirely, since carrying on in the shared block would change the other string too.
	b[0] = 'X';
	b += "d";
	b.erase(0, 1);
	b.insert(0, "q");
	b.replace("a", "b");
	scoped.pool->fail_after = -1;
	EXPECT_EQ(a, "abc");
	EXPECT_EQ(b, "abc");
}

TEST(StringOutOfMemory, FailedConversionsGiveEmptyValues) {
	ScopedRecordingPool scoped;
	String s("abc");
	scoped.pool->fail_after = 0;
	EXPECT_STREQ(s.ascii().get_data(), "");
	EXPECT_STREQ(s.utf8().get_data(), "");
	// True means failure here, and the old text must survive it, as the last check confirms.
	EXPECT_TRUE(s.parse_utf8("xyz")); // could not be stored
	scoped.pool->fail_after = 1; // bytes granted, record refused: the bytes must not leak
	EXPECT_EQ(s.ascii().length(), 0);
	scoped.pool->fail_after = -1;
	EXPECT_EQ(s, "abc");
}

/* CharString */

TEST(CharString, CopiesShareTheRecord) {
	CharString a = String("bytes").ascii();
	CharString b = a;
	EXPECT_EQ(a.get_data(), b.get_data());
	CharString c;
	c = a;
	// Self-assignment must not drop the old share before counting the new one, which could free
	// the record while it is still needed.
	c = c;
	EXPECT_EQ(c.get_data(), a.get_data());
	EXPECT_STREQ(c.get_data(), "bytes");
	EXPECT_EQ(c.length(), 5);
	c = CharString();
	EXPECT_STREQ(c.get_data(), "");
	EXPECT_EQ(c.length(), 0);
}

TEST(CharString, AdoptsAStaticPoolBuffer) {
	// Comes from the static pool because the CharString takes the buffer over and releases it
	// there, so the test does not free it.
	char *buffer = (char *)Memory::alloc_static(4, "test");
	buffer[0] = 'a';
	buffer[1] = 'b';
	buffer[2] = 'c';
	buffer[3] = 0;
	CharString s(buffer);
	EXPECT_EQ(s.get_data(), buffer);
	// The length is found from the terminator, as the constructor is given no size.
	EXPECT_EQ(s.length(), 3);
	CharString none((char *)nullptr);
	EXPECT_STREQ(none.get_data(), "");
}

TEST(CharString, TakeSharedCountsTheRecord) {
	char *buffer = (char *)Memory::alloc_static(2, "test");
	buffer[0] = 'z';
	buffer[1] = 0;
	CharString::Shared *record = (CharString::Shared *)Memory::alloc_static(sizeof(CharString::Shared), "test");
	// The test's own share keeps the record alive after both strings let go, so the count can
	// still be read at the end.
	record->refcount = 1; // held by this test
	record->data = buffer;

	CharString s = String("old").ascii();
	s.take_shared(record);
	EXPECT_EQ(record->refcount, 2);
	EXPECT_EQ(s.get_data(), buffer);
	// Taking the record it already holds must not free it on the way.
	s.take_shared(record);
	EXPECT_EQ(record->refcount, 2);
	CharString t = s;
	EXPECT_EQ(record->refcount, 3);
	// Taking null gives up the current share, 3 to 2, and leaves an empty string; the assignment
	// after it brings the count down to 1.
	t.take_shared(nullptr);
	s = CharString();
	EXPECT_EQ(record->refcount, 1);
	EXPECT_STREQ(t.get_data(), "");
	// The last share belongs to the test, so no string has freed the buffer or the record, and
	// both must be released here by hand.
	Memory::free_static(buffer);
	Memory::free_static(record);
}
