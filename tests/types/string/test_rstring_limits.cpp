// String length limit: texts longer than a block can hold are refused with a report, never wrapped.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/test_support.h"
#include "types/string/string_test_helpers.h"

using test_support::ReportCapture;

namespace {

const char *const TOO_LONG = "Condition ' p_len > MAX_LENGTH ' failed. returned: false";

// A read-only text of p_count elements of p_fill followed by a 0, built from one
// 1 MiB page set mapped over and over: gigabytes of address space, 2 MiB of memory.
template <class C>
class HugeText {
	static constexpr size_t CHUNK = 1 << 20;
	void *base = MAP_FAILED;
	size_t reserved = 0;

public:
	const C *text = nullptr;

	HugeText(uint64_t p_count, C p_fill) {
		uint64_t bytes = (p_count + 1) * sizeof(C);
		size_t chunks = (size_t)((bytes + CHUNK - 1) / CHUNK);
		int fd = memfd_create("huge_text", 0);
		if (fd < 0 || ftruncate(fd, CHUNK) != 0) {
			return;
		}
		C *pattern = (C *)mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
		if (pattern == MAP_FAILED) {
			close(fd);
			return;
		}
		for (size_t i = 0; i < CHUNK / sizeof(C); i++) {
			pattern[i] = p_fill;
		}
		munmap(pattern, CHUNK);
		reserved = chunks * CHUNK;
		base = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
		if (base == MAP_FAILED) {
			close(fd);
			return;
		}
		for (size_t c = 0; c < chunks; c++) {
			bool last = c + 1 == chunks;
			// The last chunk is a private copy, so the terminating 0 can be written.
			void *at = mmap((char *)base + c * CHUNK, CHUNK, last ? PROT_READ | PROT_WRITE : PROT_READ,
					(last ? MAP_PRIVATE : MAP_SHARED) | MAP_FIXED, fd, 0);
			if (at == MAP_FAILED) {
				close(fd);
				return;
			}
		}
		close(fd);
		C *chars = (C *)base;
		chars[p_count] = 0;
		text = chars;
	}
	~HugeText() {
		if (base != MAP_FAILED) {
			munmap(base, reserved);
		}
	}
};

// A string made from the too-long text is empty, and one it is appended to
// keeps what it held; each reports once.
template <class C>
void expect_built_and_appended_refused(const C *p_text, ReportCapture &r_capture) {
	String built(p_text);
	EXPECT_TRUE(built.empty());
	EXPECT_EQ(r_capture.single(), TOO_LONG);
	r_capture.clear();

	String appended("keep");
	appended += p_text;
	EXPECT_EQ(appended, "keep");
	EXPECT_EQ(r_capture.single(), TOO_LONG);
	r_capture.clear();
}

} // namespace

TEST(StringLimits, MaxLengthKeepsTheLargestBlockAt2GiB) {
	EXPECT_EQ(String::MAX_LENGTH, 536870909);
	EXPECT_EQ(4ull * String::MAX_LENGTH + 12, 1ull << 31);
}

TEST(StringLimits, TooLongByteTextIsRefused) {
	HugeText<char> huge((uint64_t)String::MAX_LENGTH + 1, 'a');
	ASSERT_NE(huge.text, nullptr);
	ReportCapture capture;
	expect_built_and_appended_refused(huge.text, capture);

	String parsed("keep");
	EXPECT_TRUE(parsed.parse_utf8(huge.text));
	EXPECT_EQ(parsed, "keep");
	EXPECT_EQ(capture.single(), TOO_LONG);
}

TEST(StringLimits, TooLongWideTextIsRefused) {
	HugeText<String::CharType> huge((uint64_t)String::MAX_LENGTH + 1, L'w');
	ASSERT_NE(huge.text, nullptr);
	ReportCapture capture;
	expect_built_and_appended_refused(huge.text, capture);

	// A count within the limit takes that many characters, however long the text.
	String head(huge.text, 3);
	EXPECT_EQ(head, "www");
	EXPECT_TRUE(capture.texts().empty());
}
