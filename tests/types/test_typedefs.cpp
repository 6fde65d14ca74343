// Error codes, the report hooks and the texts of the six check forms.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "types/typedefs.h"

using test_support::ReportCapture;

namespace {

// The checks quote their arguments as written, so the parameter names of these helpers are part of
// the texts expected below; renaming p_bad breaks a test.
int fail_cond(bool p_bad) {
	ERR_FAIL_COND_V(p_bad, -1);
	return 0;
}

void fail_cond_void(int p_main_loop) {
	ERR_FAIL_COND(!p_main_loop);
}

int fail_index(int p_row, int row_count) {
	// A valid index is returned unchanged and is at least 0, so -1 can only mean that the check
	// failed.
	ERR_FAIL_INDEX_V(p_row, row_count, -1);
	return p_row;
}

int continue_loop() {
	int passes = 0;
	for (int i = 0; i < 3; i++) {
		bool configured = i != 1;
		// Only i = 1 fails. The check then skips the increment and goes on with the loop, so two
		// of the three passes count.
		ERR_CONTINUE(!configured);
		passes++;
	}
	return passes;
}

Error fail_with_value() {
	// The macro itself returns, so no return statement follows.
	ERR_FAIL_V(ERR_COMPILATION_FAILED);
}

void fail_plain() {
	ERR_FAIL();
}

} // namespace

TEST(ErrorCodes, NumbersAreTheScriptVisibleOnes) {
	// Values spread over the enum: a code added or removed before one of them shifts its number.
	// One inserted between 17 and 19, for example, would move ERROR_QUERY_FAILED.
	EXPECT_EQ(OK, 0);
	EXPECT_EQ(FAILED, 1);
	EXPECT_EQ(ERR_FILE_CANT_OPEN, 12);
	EXPECT_EQ(ERR_FILE_EOF, 17);
	EXPECT_EQ(ERROR_QUERY_FAILED, 19);
	EXPECT_EQ(ERR_CANT_AQUIRE_RESOURCE, 23);
	EXPECT_EQ(ERR_INVALID_PARAMETER, 25);
	EXPECT_EQ(ERR_BUG, 32);
	EXPECT_EQ(ERR_OMFG_THIS_IS_VERY_VERY_BAD, 33);
	EXPECT_EQ(ERR_WTF, ERR_OMFG_THIS_IS_VERY_VERY_BAD);
}

TEST(Reporting, WithoutHookNothingHappens) {
	print_error_func = nullptr; // put back after the case (support/engine_state.h)
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	// The check must still return its value when nobody listens; only the report is dropped.
	EXPECT_EQ(fail_cond(true), -1);
	print_error("x", 1, "y");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(print_error_func, nullptr) << "no hook is installed on the way";
}

TEST(Reporting, CheckFormsProduceTheirFixedTexts) {
	ReportCapture capture;
	EXPECT_EQ(fail_cond(true), -1);
	EXPECT_EQ(capture.single(), "Condition ' p_bad ' failed. returned: -1");
	capture.clear();

	// Zero makes the negated condition true, and the quoted text keeps the negation.
	fail_cond_void(0);
	EXPECT_EQ(capture.single(), "Condition ' !p_main_loop ' failed.");
	capture.clear();

	EXPECT_EQ(continue_loop(), 2);
	EXPECT_EQ(capture.single(), "Condition ' !configured ' failed. Continuing..:");
	capture.clear();

	EXPECT_EQ(fail_with_value(), ERR_COMPILATION_FAILED);
	// The returned code is quoted by its name, not by its number.
	EXPECT_EQ(capture.single(), "Method/Function Failed, returning: ERR_COMPILATION_FAILED");
	capture.clear();

	fail_plain();
	EXPECT_EQ(capture.single(), "Method/Function Failed.");
}

TEST(Reporting, IndexCheckFailsBelowZeroAndAtSize) {
	ReportCapture capture;
	struct Case {
		int index;
		bool fails;
	} cases[] = { { -1, true }, { 0, false }, { 4, false }, { 5, true } };
	for (const Case &c : cases) {
		// The capture lives across all cases, so each starts from an empty list for its own count
		// of reports.
		capture.clear();
		int r = fail_index(c.index, 5);
		EXPECT_EQ(r == -1, c.fails) << "index " << c.index;
		EXPECT_EQ(capture.reports().size(), c.fails ? 1u : 0u) << "index " << c.index;
		if (c.fails) {
			// The text names the arguments and does not give their values.
			EXPECT_EQ(capture.reports()[0].text, "Index p_row out of size (row_count).");
		}
	}
}

TEST(Reporting, FileIsPathWithoutExtensionAndLineIsTheCheck) {
	ReportCapture capture;
	// Must stay directly above the ERR_PRINT: the + 1 stands for the line right after this one.
	int line = __LINE__ + 1;
	ERR_PRINT("plain message");
	ASSERT_EQ(capture.reports().size(), 1u);
	EXPECT_EQ(capture.reports()[0].file, "types/test_typedefs");
	EXPECT_EQ(capture.reports()[0].line, line);
	EXPECT_EQ(capture.reports()[0].text, "plain message");
}

TEST(Reporting, ReportFileNameTrimsSourcePaths) {
	struct Case {
		const char *expected;
		// A std::string, so the text is copied while the object returned by report_file_name()
		// still exists.
		std::string got;
	} cases[] = {
		{ "types/variant", err_detail::report_file_name("/w/main/src/types/variant.cpp").text },
		{ "os/memory", err_detail::report_file_name("/a/src/os/memory.h").text },
		{ "fileio/iapi_db_file", err_detail::report_file_name("src/fileio/iapi_db_file.cpp").text },
		{ "loose", err_detail::report_file_name("/x/y/loose.cpp").text },
		{ "resrc/x", err_detail::report_file_name("/p/src/resrc/x.cpp").text },
	};
	// The name starts after a directory called exactly src, also when the path begins with it; the
	// src at the end of "resrc" does not count. Without such a directory only the file name is
	// left, and the extension is dropped in each case.
	for (const Case &c : cases) {
		EXPECT_EQ(c.got, c.expected);
	}
}

TEST(GuardedPlacement, FitsExactlyAndRefusesOneByteMore) {
	ReportCapture capture;
	alignas(8) unsigned char room[8];
	// The third argument is the room available. The operator is called directly, so it only checks
	// the size and gives back the address; nothing is constructed.
	void *fits = operator new(8, (void *)room, (size_t)8);
	EXPECT_EQ(fits, (void *)room);
	EXPECT_TRUE(capture.reports().empty());
	// Nine bytes into eight: the refusal is a null pointer and one report, not an exception.
	void *refused = operator new(9, (void *)room, (size_t)8);
	EXPECT_EQ(refused, nullptr);
	EXPECT_EQ(capture.single(), "Condition ' p_bytes > p_alloc_check ' failed. returned: nil");
}
