// The shell service's singleton and its harmless clipboard defaults.
#include "os/shell.h"

#include "types/singleton_chain.h"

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
	singleton_chain_enter(singleton, this, &Shell::previous);
}

Shell::~Shell() {
	// Neither a dangling singleton nor none while the program's own still lives.
	singleton_chain_leave(singleton, this, &Shell::previous);
}
