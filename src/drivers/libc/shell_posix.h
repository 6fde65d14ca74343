// The shell service on a Linux desktop: xdg-open, and the clipboard through xclip or, failing that, one kept in the process.
#ifndef SHELL_POSIX_H
#define SHELL_POSIX_H

#include "os/shell.h"

// Commands are started with an argument vector, never through a command
// interpreter, and waited for. Where the clipboard tool or a display is
// missing, copy and paste still work within the program.
class ShellPosix : public Shell {
	String own_clipboard;

public:
	// Runs "xdg-open" with the path or URL as its one argument.
	void execute(String p_path) override;
	// Puts the text and one final line feed on the clipboard, as UTF-8.
	void clipput(String p_text) override;
	// The clipboard's text, decoded from UTF-8 (bytes that are not UTF-8 are
	// taken one character each) and cut at the first zero byte.
	String clipget() override;
};

#endif
