// The multi-line editor's cut, copy and paste through the desktop clipboard tool of a real X display, checked with the tool itself.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "drivers/libc/shell_posix.h"
#include "gui/widgets/text_edit_script.h"

using namespace widget_test;

namespace {

// What another program reads from the display's clipboard.
std::string read_clipboard() {
	FILE *f = popen("xclip -selection clipboard -out 2>/dev/null", "r");
	if (!f) {
		return "";
	}
	std::string out;
	char buf[256];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
		out.append(buf, n);
	}
	pclose(f);
	return out;
}

// Another program puts the text on the display's clipboard.
void write_clipboard(const std::string &p_text) {
	FILE *f = popen("xclip -selection clipboard -in > /dev/null 2>&1", "w");
	ASSERT_TRUE(f);
	fwrite(p_text.data(), 1, p_text.size(), f);
	pclose(f);
}

class TextDisplayClipboard : public testing::Test {
protected:
	void SetUp() override {
		if (!getenv("DISPLAY") || system("command -v xclip > /dev/null 2>&1") != 0) {
			GTEST_SKIP() << "needs a display and xclip";
		}
	}
};

TEST_F(TextDisplayClipboard, ASelectionOverRowsReachesOtherProgramsWithOneLineFeedPerRow) {
	ShellPosix shell;
	Editor e("abc\ndef\nghi");
	play(*e.edit, "> Sdn Sdn C-c");
	EXPECT_EQ(read_clipboard(), "bc\ndef\ng\n");
	play(*e.edit, "C-x");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "ahi" });
}

TEST_F(TextDisplayClipboard, PasteTakesRowsAnotherProgramPut) {
	ShellPosix shell;
	Editor e("ab");
	write_clipboard("one\r\ntwo");
	play(*e.edit, "> C-v");
	EXPECT_EQ(e.rows(), (std::vector<std::string>{ "aone", "twob" }));
	EXPECT_EQ(e.edit->get_col(), 3);
	EXPECT_EQ(e.edit->get_row(), 1);
	play(*e.edit, "C-z");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "ab" });
}

} // namespace
