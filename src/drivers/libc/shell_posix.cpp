// The shell service on a Linux desktop: xdg-open, and the clipboard through xclip or, failing that, one kept in the process.
#include "drivers/libc/shell_posix.h"

#include <string.h>

#include <string>

#include "drivers/libc/process_posix.h"
#include "drivers/libc/system_text.h"

void ShellPosix::execute(String p_path) {
	CharString target = p_path.utf8();
	const char *argv[] = { "xdg-open", target.get_data(), nullptr };
	run_process(argv, nullptr, 0, nullptr, false);
}

void ShellPosix::clipput(String p_text) {
	String text = p_text + "\n";
	own_clipboard = text;
	CharString bytes = text.utf8();
	const char *argv[] = { "xclip", "-selection", "clipboard", "-in", nullptr };
	// Quiet: xclip stays behind to serve the selection and must not hold our streams.
	run_process(argv, bytes.get_data(), strlen(bytes.get_data()), nullptr, true);
}

String ShellPosix::clipget() {
	const char *argv[] = { "xclip", "-selection", "clipboard", "-out", nullptr };
	std::string out;
	if (run_process(argv, nullptr, 0, &out, true) != PROCESS_SUCCEEDED) {
		// No tool, no display or nothing on the clipboard: what the program put there itself.
		return own_clipboard;
	}
	// c_str() ends the text at its first zero byte.
	return system_text_decode(out.c_str());
}
