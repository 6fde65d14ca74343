// Error reporting: the report hooks, print_error/print_line and the fixed check forms.
#ifndef TYPEDEFS_H
#define TYPEDEFS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "types/error_list.h"

class String;

typedef float real_t;

// Process-wide hooks, null until the platform layer installs them at start-up.
typedef void (*PrintErrorFunc)(const char *p_file, int p_line, const char *p_text);
typedef void (*PrintFunc)(String p_text);
extern PrintErrorFunc print_error_func;
extern PrintFunc _print_func;

// Passes the report to print_error_func when one is installed; adds nothing to it.
void print_error(const char *p_file, int p_line, const char *p_text);
// Passes a copy of the text to _print_func when one is installed.
void print_line(String p_text);

namespace GUI {
// The GUI toolkit's reporter: "GUI: <file>:<line> - <text>", non-ASCII as "?".
void __print_error(const char *p_file, int p_line, const char *p_text);
}

// Placement construction that refuses to build an object larger than the room.
// noexcept so that a null result skips the constructor instead of running it on null.
void *operator new(size_t p_bytes, void *p_pointer, size_t p_alloc_check) noexcept;

namespace err_detail {

template <size_t N>
struct ReportFileName {
	char text[N];
};

// Reports name their source by its path under src/ without extension
// ("types/variant"); computed at compile time from __FILE__.
template <size_t N>
constexpr ReportFileName<N> report_file_name(const char (&p_path)[N]) {
	ReportFileName<N> r{};
	size_t start = 0;
	size_t len = N - 1;
	// Start after the last "src/" or "tests/" folder, else after the last '/'.
	for (size_t i = 0; i < len; i++) {
		if (p_path[i] == '/') {
			start = i + 1;
		}
	}
	for (size_t i = 0; i + 4 < len; i++) {
		bool at_folder_start = (i == 0 || p_path[i - 1] == '/');
		if (!at_folder_start) {
			continue;
		}
		if (p_path[i] == 's' && p_path[i + 1] == 'r' && p_path[i + 2] == 'c' && p_path[i + 3] == '/') {
			start = i + 4;
		} else if (i + 6 < len && p_path[i] == 't' && p_path[i + 1] == 'e' && p_path[i + 2] == 's' &&
				p_path[i + 3] == 't' && p_path[i + 4] == 's' && p_path[i + 5] == '/') {
			start = i + 6;
		}
	}
	size_t end = len;
	for (size_t i = start; i < len; i++) {
		if (p_path[i] == '.') {
			end = i;
		}
	}
	size_t o = 0;
	for (size_t i = start; i < end; i++) {
		r.text[o++] = p_path[i];
	}
	r.text[o] = 0;
	return r;
}

} // namespace err_detail

#define ERR_FILE_NAME                                                                      \
	([]() -> const char * {                                                                \
		static constexpr auto _report_file = ::err_detail::report_file_name(__FILE__);     \
		return _report_file.text;                                                          \
	}())

#define ERR_REPORT(m_text) print_error(ERR_FILE_NAME, __LINE__, m_text)

// The six check forms. The texts are built from the expressions exactly as
// written at the call site, so the code must spell them as the report reads.

#define ERR_FAIL_COND(m_cond)                                              \
	if (__builtin_expect(!!(m_cond), 0)) {                                 \
		ERR_REPORT("Condition ' " #m_cond " ' failed.");                   \
		return;                                                            \
	} else                                                                 \
		((void)0)

#define ERR_FAIL_COND_V(m_cond, m_retval)                                  \
	if (__builtin_expect(!!(m_cond), 0)) {                                 \
		ERR_REPORT("Condition ' " #m_cond " ' failed. returned: " #m_retval); \
		return m_retval;                                                   \
	} else                                                                 \
		((void)0)

#define ERR_CONTINUE(m_cond)                                               \
	if (__builtin_expect(!!(m_cond), 0)) {                                 \
		ERR_REPORT("Condition ' " #m_cond " ' failed. Continuing..:");     \
		continue;                                                          \
	} else                                                                 \
		((void)0)

// Fails for a negative index as well as for one not below the size.
#define ERR_FAIL_INDEX(m_index, m_size)                                          \
	if (__builtin_expect((m_index) < 0 || (m_index) >= (m_size), 0)) {           \
		ERR_REPORT("Index " #m_index " out of size (" #m_size ").");             \
		return;                                                                  \
	} else                                                                       \
		((void)0)

#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                              \
	if (__builtin_expect((m_index) < 0 || (m_index) >= (m_size), 0)) {           \
		ERR_REPORT("Index " #m_index " out of size (" #m_size ").");             \
		return m_retval;                                                         \
	} else                                                                       \
		((void)0)

#define ERR_FAIL_V(m_value)                                                \
	{                                                                      \
		ERR_REPORT("Method/Function Failed, returning: " #m_value);        \
		return m_value;                                                    \
	}

#define ERR_FAIL()                                                         \
	{                                                                      \
		ERR_REPORT("Method/Function Failed.");                             \
		return;                                                            \
	}

// A report whose text does not follow the expression as written (a fixed
// message, or a check whose quoted text differs from the code that tests it).
#define ERR_PRINT(m_text) ERR_REPORT(m_text)

#endif
