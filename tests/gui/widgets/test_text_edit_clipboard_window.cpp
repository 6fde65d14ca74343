// The multi-line editor's cut, copy and paste through the desktop clipboard tool of a real X display, checked with the tool itself.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "drivers/libc/shell_posix.h"
#include "gui/widgets/display_clipboard.h"
#include "gui/widgets/text_edit_script.h"

using namespace widget_test;

namespace {

TEST_F(DisplayClipboard, ASelectionOverRowsReachesOtherProgramsWithOneLineFeedPerRow) {
	ShellPosix shell;
	Editor e("abc\ndef\nghi");
	play(*e.edit, "> Sdn Sdn C-c");
	EXPECT_EQ(read_clipboard(), "bc\ndef\ng\n");
	play(*e.edit, "C-x");
	EXPECT_EQ(e.rows(), std::vector<std::string>{ "ahi" });
}

TEST_F(DisplayClipboard, PasteTakesRowsAnotherProgramPut) {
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
