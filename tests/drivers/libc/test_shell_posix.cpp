// The Linux shell service: xdg-open and xclip started without a shell (stand-ins record what they get), and the in-process clipboard.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "drivers/libc/shell_posix.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

using test_support::str;

// Puts stand-ins for the desktop tools first in PATH while it lives. Each
// records its arguments, and the clipboard lives in a file of the folder.
class FakeTools {
	std::string saved_path;

public:
	TempFolder folder;

	// PATH becomes the bin folder alone, so an installed xclip cannot be reached and the scripts
	// call /bin/cat by its full path. With p_with_tools false the folder stays empty and neither
	// tool is found.
	FakeTools(bool p_with_tools = true) {
		const char *path = getenv("PATH");
		saved_path = path ? path : "";
		folder.make_dir("bin");
		if (p_with_tools) {
			const std::string dir = folder.path();
			// The third argument picks the direction: -in stores standard input in the clipboard
			// file, and anything else prints that file, or exits with 1 while nothing has been
			// stored. The arguments go one per line into xclip.args, which each call overwrites.
			add_tool("xclip", "#!/bin/sh\n"
							  "printf '%s\\n' \"$@\" > '" + dir + "/xclip.args'\n"
							  "if [ \"$3\" = -in ]; then /bin/cat > '" + dir + "/clipboard'; exit 0; fi\n"
							  "if [ -f '" + dir + "/clipboard' ]; then /bin/cat '" + dir + "/clipboard'; exit 0; fi\n"
							  "exit 1\n");
			// The argument count comes first, so one path with spaces (1) can be told from a path
			// split into several arguments.
			add_tool("xdg-open", "#!/bin/sh\n"
								 "printf '%s\\n' \"$#\" \"$@\" > '" + dir + "/xdg-open.args'\n");
		}
		setenv("PATH", (folder / "bin").c_str(), 1);
	}
	~FakeTools() { setenv("PATH", saved_path.c_str(), 1); }

	void add_tool(const std::string &p_name, const std::string &p_script) {
		folder.write("bin/" + p_name, p_script);
		// The script has to be executable before it can be started through PATH.
		chmod((folder / ("bin/" + p_name)).c_str(), 0755);
	}
	std::string clipboard() const { return folder.read("clipboard"); }
	void set_clipboard(const std::string &p_bytes) const { folder.write("clipboard", p_bytes); }
};

// The base service, with nothing but the one operation a driver must give.
class PlainShell : public Shell {
public:
	void execute(String) override {}
};

} // namespace

// The newest shell that lives is the singleton: one that goes gives it back to
// the one it took over from, in whatever order they go.
TEST(Shell, TheNewestShellIsTheSingleton) {
	{
		PlainShell first;
		EXPECT_EQ(Shell::get_singleton(), &first);
		{
			ShellPosix second;
			EXPECT_EQ(Shell::get_singleton(), &second);
		}
		EXPECT_EQ(Shell::get_singleton(), &first);
	}
	EXPECT_EQ(Shell::get_singleton(), nullptr);
	// Made on the heap so that they can go out of order. With the middle one deleted first, third
	// must later hand over to first, not to the deleted second.
	PlainShell *first = new PlainShell;
	PlainShell *second = new PlainShell;
	PlainShell *third = new PlainShell;
	delete second;
	EXPECT_EQ(Shell::get_singleton(), third);
	delete third;
	EXPECT_EQ(Shell::get_singleton(), first);
	delete first;
	EXPECT_EQ(Shell::get_singleton(), nullptr);
}

TEST(Shell, BaseClipboardHoldsNothing) {
	PlainShell shell;
	shell.clipput("abc");
	EXPECT_EQ(shell.clipget().length(), 0);
	shell.print_clip();
}

TEST(ShellPosix, ClipputGivesTheToolExactlyTheTextAndALineFeed) {
	FakeTools tools;
	ShellPosix shell;
	// Quotes, dollar signs, backticks and backslashes would be altered if a shell read the text;
	// the empty string must still arrive as a lone line feed.
	const char *cases[] = {
		"abc",
		"say \"hi\"",
		"$HOME and $(id) and `id`",
		"back\\slash; | & > *",
		"",
	};
	for (const char *text : cases) {
		shell.clipput(text);
		EXPECT_EQ(tools.clipboard(), std::string(text) + "\n") << text;
	}
	// Holds the arguments of the last call in the loop.
	EXPECT_EQ(tools.folder.read("xclip.args"), "-selection\nclipboard\n-in\n");
}

TEST(ShellPosix, ClipputThenClipgetGivesTheTextWithItsLineFeed) {
	FakeTools tools;
	ShellPosix shell;
	shell.clipput("abc");
	EXPECT_EQ(str(shell.clipget()), "abc\n");
	// The read has overwritten the arguments of the copy, so -out is what remains.
	EXPECT_EQ(tools.folder.read("xclip.args"), "-selection\nclipboard\n-out\n");
}

TEST(ShellPosix, ClipboardTextIsUTF8BothWays) {
	FakeTools tools;
	ShellPosix shell;
	String text = "caf";
	// One wide character, which reaches the tool as the two bytes C3 A9.
	text += (wchar_t)0xE9;
	shell.clipput(text);
	EXPECT_EQ(tools.clipboard(), "caf\xc3\xa9\n");

	// Five bytes that decode to three characters.
	tools.set_clipboard("\xc3\xa9t\xc3\xa9");
	String got = shell.clipget();
	ASSERT_EQ(got.length(), 3);
	EXPECT_EQ(got[0], 0xE9);
	EXPECT_EQ(got[1], 't');
}

TEST(ShellPosix, ClipboardBytesThatAreNotUTF8AreTakenOneEach) {
	FakeTools tools;
	ShellPosix shell;
	// FF never occurs in UTF-8, so decoding fails and each byte becomes the character of the same
	// value.
	tools.set_clipboard("a\xff");
	String got = shell.clipget();
	ASSERT_EQ(got.length(), 2);
	EXPECT_EQ(got[0], 'a');
	EXPECT_EQ(got[1], 0xFF);
}

TEST(ShellPosix, ClipboardIsCutAtAZeroByte) {
	FakeTools tools;
	ShellPosix shell;
	// The length is given because a plain literal would already end at the zero byte here, before
	// the shell sees it.
	tools.set_clipboard(std::string("ab\0cd", 5));
	EXPECT_EQ(str(shell.clipget()), "ab");
}

TEST(ShellPosix, WithoutTheToolCopyAndPasteStillWorkInTheProgram) {
	FakeTools no_tools(false);
	ShellPosix shell;
	EXPECT_EQ(shell.clipget().length(), 0);
	// With no tool to take it, the text is held in the process, with the same line feed added.
	shell.clipput("kept here");
	EXPECT_EQ(str(shell.clipget()), "kept here\n");
}

TEST(ShellPosix, WithoutADisplayTheRealToolFallsBackToo) {
	if (system("command -v xclip > /dev/null 2>&1") != 0) {
		GTEST_SKIP() << "xclip is not installed";
	}
	const char *display = getenv("DISPLAY");
	// Copied before unsetenv, since the environment's own string may not outlive the change; the
	// pointer is later tested for null and not read.
	std::string saved = display ? display : "";
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	ShellPosix shell;
	shell.clipput("no display");
	EXPECT_EQ(str(shell.clipget()), "no display\n");
	if (display) {
		setenv("DISPLAY", saved.c_str(), 1);
	}
}

TEST(ShellPosix, ExecuteHandsOverOnePathEvenWithSpaces) {
	FakeTools tools;
	ShellPosix shell;
	shell.execute("/tmp/a folder/my file.txt");
	// Read straight after the call, so the test relies on the tool having finished when execute
	// returns.
	EXPECT_EQ(tools.folder.read("xdg-open.args"), "1\n/tmp/a folder/my file.txt\n");
	shell.execute("http://example.invalid/?a=1&b=$HOME;`id`");
	EXPECT_EQ(tools.folder.read("xdg-open.args"), "1\nhttp://example.invalid/?a=1&b=$HOME;`id`\n");
}

TEST(ShellPosix, ExecuteWithoutTheToolDoesNothing) {
	FakeTools no_tools(false);
	ShellPosix shell;
	ReportCapture capture;
	// Covers both execute and print_clip, so a message printed by either one fails the test.
	testing::internal::CaptureStdout();
	shell.execute("/tmp/anything");
	shell.print_clip();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "print_clip shows nothing";
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(str(shell.clipget()), "") << "nothing was put on the clipboard";
}
