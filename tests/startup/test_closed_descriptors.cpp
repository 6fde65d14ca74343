// The real program started with some of its standard descriptors closed: no file it opens, its save's or a script's own, takes their place, and what it prints there goes nowhere.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/clock.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::TempFolder;

namespace {

struct ClosedDescriptorsCase {
	const char *name;
	std::vector<int> closed; // the descriptors closed before the program starts
};

const ClosedDescriptorsCase cases[] = {
	{ "standard_input", { 0 } },
	{ "standard_output", { 1 } },
	{ "standard_error", { 2 } },
	{ "output_and_error", { 1, 2 } },
	{ "all_three", { 0, 1, 2 } },
};

void PrintTo(const ClosedDescriptorsCase &p_case, std::ostream *r_out) {
	*r_out << p_case.name;
}

std::string case_name(const testing::TestParamInfo<ClosedDescriptorsCase> &p_info) {
	return p_info.param.name;
}

// Starts the program on the base folder as a shell does for "kestrin DIR 2>&-":
// the streams that stay open lead to /dev/null, the others are closed. Its
// process id, -1 when it cannot start.
pid_t start_with_closed(const std::string &p_base, const std::vector<int> &p_closed) {
	const std::string exe = KESTRIN_EXECUTABLE;
	const auto drivers = test_support::dummy_sdl_drivers();
	pid_t pid = fork();
	if (pid != 0) {
		return pid;
	}
	signal(SIGPIPE, SIG_DFL);
	int null_in = open("/dev/null", O_RDONLY);
	int null_out = open("/dev/null", O_WRONLY);
	dup2(null_in, 0);
	dup2(null_out, 1);
	dup2(null_out, 2);
	for (int fd = 3; fd < 1024; fd++) {
		close(fd);
	}
	for (int fd : p_closed) {
		close(fd);
	}
	if (chdir(p_base.c_str()) != 0) {
		_exit(126);
	}
	for (const auto &setting : drivers) {
		setenv(setting.first.c_str(), setting.second.c_str(), 1);
	}
	execl(exe.c_str(), exe.c_str(), p_base.c_str(), (char *)nullptr);
	_exit(127);
}

class ClosedDescriptors : public testing::TestWithParam<ClosedDescriptorsCase> {};

TEST_P(ClosedDescriptors, FilesKeepOnlyTheirOwnBytesAndNeverTakeAStandardDescriptor) {
	const ClosedDescriptorsCase &c = GetParam();
	TempFolder base;
	base.write("main.lua",
			test_support::lua_fixture("startup/closed_descriptors/game_that_saves_and_opens_its_own_file.lua"));
	pid_t pid = start_with_closed(base.path(), c.closed);
	ASSERT_GT(pid, 0);
	test_support::ProgramRun r = test_support::wait_for_end(pid);
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
	EXPECT_EQ(r.status, 0);

	// The file's text as its format writes it: a header line between blank
	// lines, then each entry as key, "=", value and one blank.
	EXPECT_EQ(test_support::read_file(base.path() + "/x.cfg"), "\n[s]\n\nk1=v1 \nk2=v2 \nk3=v3 \n");
	EXPECT_EQ(test_support::read_file(base.path() + "/result.txt"), "0");
	EXPECT_EQ(test_support::read_file(base.path() + "/own.txt"), "own text\n");
	// The open ones lead to /dev/null from the start, the closed ones once the program holds them.
	EXPECT_EQ(test_support::read_file(base.path() + "/fds.txt"), "0 /dev/null\n1 /dev/null\n2 /dev/null\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ClosedDescriptors, testing::ValuesIn(cases), case_name);

} // namespace
