// The clipboard of a real X display as other programs see it, through the clipboard tool, for the editors' window tests.
#ifndef TESTS_GUI_WIDGETS_DISPLAY_CLIPBOARD_H
#define TESTS_GUI_WIDGETS_DISPLAY_CLIPBOARD_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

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

// Another program puts the text on the display's clipboard.
inline void write_clipboard(const std::string &p_text) {
	FILE *f = popen("xclip -selection clipboard -in > /dev/null 2>&1", "w");
	ASSERT_TRUE(f);
	fwrite(p_text.data(), 1, p_text.size(), f);
	pclose(f);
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
