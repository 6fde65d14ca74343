// The clipboard of a real X display as other programs see it, through the clipboard tool, for the editors' window tests.
#ifndef TESTS_GUI_WIDGETS_DISPLAY_CLIPBOARD_H
#define TESTS_GUI_WIDGETS_DISPLAY_CLIPBOARD_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace widget_test {

// What another program reads from the display's clipboard.
inline std::string read_clipboard() {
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

// The clipboard tool hands its text to a process of its own that takes the
// selection after the tool itself has ended: on a loaded machine a reader can
// come first and see the text before. What another program reads, once it is
// the text expected or a few seconds have passed.
inline std::string read_clipboard_once(const std::string &p_expected) {
	std::string out = read_clipboard();
	for (int i = 0; i < 60 && out != p_expected; i++) {
		usleep(50 * 1000);
		out = read_clipboard();
	}
	return out;
}

// Another program puts the text on the display's clipboard (and it is there
// before the test goes on).
inline void write_clipboard(const std::string &p_text) {
	FILE *f = popen("xclip -selection clipboard -in > /dev/null 2>&1", "w");
	ASSERT_TRUE(f);
	fwrite(p_text.data(), 1, p_text.size(), f);
	pclose(f);
	read_clipboard_once(p_text);
}

class DisplayClipboard : public testing::Test {
protected:
	void SetUp() override {
		if (!getenv("DISPLAY") || system("command -v xclip > /dev/null 2>&1") != 0) {
			GTEST_SKIP() << "needs a display and xclip";
		}
	}
};

} // namespace widget_test

#endif
