// The line editor's cut, copy and paste through the desktop clipboard tool of a real X display, checked with the tool itself.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "drivers/libc/shell_posix.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/display_clipboard.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/line_edit.h"

using namespace widget_test;

namespace {

// The shell is never handed to the field; it only has to exist while the script plays. The second
// selection runs from 8 to 11, so the cut takes "rld".
TEST_F(DisplayClipboard, CopyAndCutReachOtherPrograms) {
	ShellPosix shell;
	Field f("hello world");
	play(*f.edit, "> > S> S> S> C-c");
	EXPECT_EQ(read_clipboard(), "llo\n") << "the shell ends the text with a line feed";
	play(*f.edit, "$ S< S< S< C-x");
	EXPECT_EQ(read_clipboard(), "rld\n");
	EXPECT_EQ(str(f.edit->get_text()), "hello wo");
}

// The twelve characters of "from outside" go in after the a, which puts the cursor at 1 + 12 = 13.
TEST_F(DisplayClipboard, PasteTakesWhatAnotherProgramPut) {
	ShellPosix shell;
	Field f("ab");
	write_clipboard("from outside\n");
	play(*f.edit, "> C-v");
	EXPECT_EQ(str(f.edit->get_text()), "afrom outsideb") << "the line break is dropped";
	EXPECT_EQ(f.edit->get_cursor_pos(), 13);
	play(*f.edit, "C-z");
	EXPECT_EQ(str(f.edit->get_text()), "ab");
}

// "wxyz" would make 2 + 4 = 6 characters, so none of it goes in, not even the three that would
// fit. "xyz" makes exactly 5 and is accepted.
TEST_F(DisplayClipboard, PasteUnderAMaximumLengthIsAllOrNothing) {
	ShellPosix shell;
	Field f("ab");
	f.edit->set_max_length(5);
	write_clipboard("wxyz");
	play(*f.edit, "$ C-v");
	EXPECT_EQ(str(f.edit->get_text()), "ab");
	write_clipboard("xyz");
	play(*f.edit, "C-v");
	EXPECT_EQ(str(f.edit->get_text()), "abxyz");
}

// The missing line feed in the value read back is part of the proof: a text put there by the shell
// would end with one.
TEST_F(DisplayClipboard, AMaskedFieldLeavesTheClipboardAlone) {
	ShellPosix shell;
	Field f("password", true);
	write_clipboard("before");
	play(*f.edit, "S$ C-c C-x");
	EXPECT_EQ(read_clipboard(), "before");
	EXPECT_EQ(str(f.edit->get_text()), "password");
}

} // namespace
