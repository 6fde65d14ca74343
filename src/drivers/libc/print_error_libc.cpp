// The report hooks installed at start-up.
#include "drivers/libc/print_error_libc.h"

#include "types/string/rstring.h"

void print_error_libc(const char *p_file, int p_line, const char *p_text) {
	(void)p_file;
	(void)p_line;
	(void)p_text;
}

void print_string_libc(String p_text) {
	(void)p_text;
}

// Overwrites both hook pointers without keeping their old values, so a caller wanting those back
// must save them first.
void set_print_error_libc() {
	print_error_func = print_error_libc;
	_print_func = print_string_libc;
}
