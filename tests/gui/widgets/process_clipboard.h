// A shell whose clipboard is the one kept inside the process, for editing tests that must not reach a display's clipboard.
#ifndef TESTS_GUI_WIDGETS_PROCESS_CLIPBOARD_H
#define TESTS_GUI_WIDGETS_PROCESS_CLIPBOARD_H

#include <stdlib.h>

#include <string>

#include "drivers/libc/shell_posix.h"

namespace widget_test {

// While it lives the display is hidden, so the clipboard tool fails and the shell keeps the text itself.
struct ProcessClipboard {
	std::string saved;
	bool had_display;
	ShellPosix *shell;
	ProcessClipboard() {
		const char *d = getenv("DISPLAY");
		had_display = d != nullptr;
		saved = d ? d : "";
		unsetenv("DISPLAY");
		shell = memnew(ShellPosix);
	}
	~ProcessClipboard() {
		memdelete(shell);
		if (had_display) {
			setenv("DISPLAY", saved.c_str(), 1);
		}
	}
};

} // namespace widget_test

#endif
