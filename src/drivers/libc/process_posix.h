// Running a program as a child process with an argument vector, never through a command interpreter.
#ifndef PROCESS_POSIX_H
#define PROCESS_POSIX_H

#include <stddef.h>

#include <string>

enum ProcessResult {
	PROCESS_NOT_STARTED, // no such program, or it could not be started
	PROCESS_FAILED, // it ended with a non-zero status or by a signal
	PROCESS_SUCCEEDED, // it ended with status 0
};

// Starts the program p_argv[0] (searched in PATH; p_argv ends with null) and
// waits until it has ended. No character of any argument has a special meaning.
// - p_input: when not null, its p_input_len bytes are written to the program's
//   standard input, which is then closed; else the standard input is empty.
// - r_output: when not null, receives everything the program writes to its
//   standard output.
// - p_quiet: output not collected, and the error output, go nowhere instead of
//   to this process's own streams.
// A program that stops reading its input early costs no signal to this process.
ProcessResult run_process(const char *const *p_argv, const char *p_input, size_t p_input_len, std::string *r_output,
		bool p_quiet);

#endif
