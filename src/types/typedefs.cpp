// Error reporting: the report hooks and the functions that call them.
#include "types/typedefs.h"

#include "types/string/rstring.h"

PrintErrorFunc print_error_func = nullptr;
PrintFunc _print_func = nullptr;

void print_error(const char *p_file, int p_line, const char *p_text) {
	// Read without a lock: the hooks are written once at start-up, before other threads.
	PrintErrorFunc func = print_error_func;
	if (func) {
		func(p_file, p_line, p_text);
	}
}

void print_line(String p_text) {
	PrintFunc func = _print_func;
	if (func) {
		func(p_text);
	}
}

void *operator new(size_t p_bytes, void *p_pointer, size_t p_alloc_check) noexcept {
	if (p_bytes > p_alloc_check) {
		ERR_PRINT("Condition ' p_bytes > p_alloc_check ' failed. returned: nil");
		return nullptr;
	}
	return p_pointer;
}

void GUI::__print_error(const char *p_file, int p_line, const char *p_text) {
	String text = String("GUI: ") + String(p_file) + ":" + String::num(p_line) + " - " + String(p_text);
	CharString bytes = text.ascii(false);
	print_error(ERR_FILE_NAME, __LINE__, bytes.get_data());
}
