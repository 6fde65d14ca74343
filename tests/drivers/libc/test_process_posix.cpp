// Child processes started with an argument vector: results, literal arguments, pipes, early exits.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "drivers/libc/process_posix.h"

// Runs small command-line programs through run_process and checks the result and the collected
// output. Each call gives an argument vector closed by a null pointer, input bytes with their
// count (null and 0 for none) and a string for the output, or null. The result separates a program
// that could not be started from one that ran and failed.
TEST(ProcessPosix, MissingProgramIsNotStarted) {
	const char *argv[] = { "kestrin-no-such-program", nullptr };
	std::string out;
	EXPECT_EQ(run_process(argv, nullptr, 0, &out, true), PROCESS_NOT_STARTED);
	EXPECT_EQ(out, "");
}

TEST(ProcessPosix, ExitStatusDecidesSuccess) {
	const char *yes[] = { "true", nullptr };
	const char *no[] = { "false", nullptr };
	EXPECT_EQ(run_process(yes, nullptr, 0, nullptr, true), PROCESS_SUCCEEDED);
	EXPECT_EQ(run_process(no, nullptr, 0, nullptr, true), PROCESS_FAILED);
}

TEST(ProcessPosix, ArgumentsReachTheProgramLiterally) {
	const char *cases[] = {
		"plain",
		"two words",
		"$HOME `id` $(id) \"q\" 'a' \\ ; | & > < * ?",
		"",
	};
	for (const char *arg : cases) {
		// printf with %s adds no newline, so the output must equal the argument exactly; a shell
		// in between would expand or split it.
		const char *argv[] = { "printf", "%s", arg, nullptr };
		std::string out;
		EXPECT_EQ(run_process(argv, nullptr, 0, &out, true), PROCESS_SUCCEEDED) << arg;
		EXPECT_EQ(out, arg);
	}
}

TEST(ProcessPosix, InputGoesToTheProgramAndOutputComesBack) {
	std::string text("line one\nzero \0 byte\n\xc3\xa9", 22);
	const char *argv[] = { "cat", nullptr };
	std::string out;
	EXPECT_EQ(run_process(argv, text.data(), text.size(), &out, true), PROCESS_SUCCEEDED);
	EXPECT_EQ(out, text);
}

// This is more than a Linux pipe holds by default, so the output has to be drained while the
// program runs, or it would block on writing.
TEST(ProcessPosix, LargeOutputIsCollectedWhole) {
	const char *argv[] = { "head", "-c", "1000000", "/dev/zero", nullptr };
	std::string out;
	EXPECT_EQ(run_process(argv, nullptr, 0, &out, true), PROCESS_SUCCEEDED);
	EXPECT_EQ(out.size(), 1000000u);
}

// true exits without reading, so writing 4 MiB meets a closed pipe. The default SIGPIPE would end
// the test process, and the unread input must not turn success into failure.
TEST(ProcessPosix, ProgramThatIgnoresItsInputCostsNoSignal) {
	std::string big(4 * 1024 * 1024, 'x');
	const char *argv[] = { "true", nullptr };
	EXPECT_EQ(run_process(argv, big.data(), big.size(), nullptr, true), PROCESS_SUCCEEDED);
	// Still alive and able to run another.
	EXPECT_EQ(run_process(argv, nullptr, 0, nullptr, true), PROCESS_SUCCEEDED);
}

TEST(ProcessPosix, WithoutInputTheProgramReadsNothing) {
	const char *argv[] = { "cat", nullptr };
	std::string out;
	EXPECT_EQ(run_process(argv, nullptr, 0, &out, true), PROCESS_SUCCEEDED);
	EXPECT_EQ(out, "");
}

// The program ignores SIGPIPE, so that a closed standard stream cannot end
// it; an ignored signal stays ignored across exec, and a program it starts
// gets the default back.
TEST(ProcessPosix, TheProgramStartsWithSigpipeAtItsDefault) {
	void (*before)(int) = signal(SIGPIPE, SIG_IGN);
	const char *argv[] = { "grep", "^SigIgn:", "/proc/self/status", nullptr };
	std::string out;
	ProcessResult result = run_process(argv, nullptr, 0, &out, true);
	// Restored before the ASSERT, which leaves the test when it fails.
	signal(SIGPIPE, before);
	ASSERT_EQ(result, PROCESS_SUCCEEDED);
	// The mask is hexadecimal with signal n at bit n - 1: SIGPIPE is 13 on Linux, so bit 12,
	// 0x1000, must be clear.
	unsigned long long ignored = strtoull(out.c_str() + strlen("SigIgn:"), nullptr, 16);
	EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out;
}
