// The shell service's singleton and its harmless clipboard defaults.
#include "os/shell.h"

Shell *Shell::singleton = nullptr;

Shell *Shell::get_singleton() {
	return singleton;
}

void Shell::clipput(String p_text) {
	(void)p_text;
}

String Shell::clipget() {
	return String();
}

void Shell::print_clip() {
	clipget();
}

Shell::Shell() {
	singleton = this;
}

Shell::~Shell() {
	// Leave no dangling singleton behind a destroyed service.
	if (singleton == this) {
		singleton = nullptr;
	}
}
