// The shell service: opens URLs and files with the desktop's application, and moves text to and from the clipboard.
#ifndef OS_SHELL_H
#define OS_SHELL_H

#include "types/string/rstring.h"

// One instance, made at start-up. Every operation runs to its end on the calling thread.
class Shell {
	static Shell *singleton;
	Shell *previous = nullptr; // the singleton again when this one goes

public:
	// The most recently constructed shell that still lives, or null before
	// start-up makes one. When it goes (a script's, collected), the one it
	// took over from is the singleton again.
	static Shell *get_singleton();

	// Passes a URL, file or folder to the desktop's default application.
	virtual void execute(String p_path) = 0;
	// Puts the text on the clipboard. Without a driver: nothing.
	virtual void clipput(String p_text);
	// The clipboard's text. Without a driver: an empty string.
	virtual String clipget();
	// Reads the clipboard and discards the text; shows nothing.
	void print_clip();

	Shell();
	virtual ~Shell();
};

#endif
