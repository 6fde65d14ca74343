// The report hooks installed at start-up.
#ifndef PRINT_ERROR_LIBC_H
#define PRINT_ERROR_LIBC_H

#include "types/typedefs.h"

// Both ignore their arguments: the running program prints no report.
void print_error_libc(const char *p_file, int p_line, const char *p_text);
void print_string_libc(String p_text);

// Installs the two hooks above.
void set_print_error_libc();

#endif
