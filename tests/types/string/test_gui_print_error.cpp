// The GUI toolkit's reporter: its text, its byte handling and where it reports from.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "types/typedefs.h"

using test_support::ReportCapture;

TEST(GuiPrintError, PrefixesFileAndLine) {
	ReportCapture capture;
	GUI::__print_error("gui/button.cpp", 120, "No font set.");
	ASSERT_EQ(capture.reports().size(), 1u);
	EXPECT_EQ(capture.reports()[0].text, "GUI: gui/button.cpp:120 - No font set.");
	// It reports as itself, not as its caller.
	EXPECT_EQ(capture.reports()[0].file, "types/typedefs");
	EXPECT_GT(capture.reports()[0].line, 0);
}

TEST(GuiPrintError, NegativeAndZeroLines) {
	ReportCapture capture;
	GUI::__print_error("f", 0, "");
	GUI::__print_error("f", -3, "t");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "GUI: f:0 - ", "GUI: f:-3 - t" }));
}

TEST(GuiPrintError, HighBytesPassThroughUnchanged) {
	// The texts are taken byte for byte: a byte above 127 becomes a negative
	// character, and ascii(false) gives a negative character back as its low byte.
	ReportCapture capture;
	GUI::__print_error("f\xE9", 1, "caf\xC3\xA9");
	EXPECT_EQ(capture.single(), "GUI: f\xE9:1 - caf\xC3\xA9");
}

TEST(GuiPrintError, WithoutHookNothingHappens) {
	print_error_func = nullptr; // put back after the case (support/engine_state.h)
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	GUI::__print_error("f", 1, "t");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(print_error_func, nullptr) << "no hook is installed on the way";
}
