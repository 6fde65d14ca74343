// Main scripts run by the real program from the script API tests: on a base folder, or from a temporary folder holding the script as its main.lua.
#ifndef PROGRAM_RUN_H
#define PROGRAM_RUN_H

#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "support/run_program.h"

namespace program_run {

using test_support::ProgramRun;

// Starts the program on the base folder, with the script's arguments after it,
// in that folder and without a display or sound.
inline ProgramRun run_program(const std::string &p_base, const std::vector<std::string> &p_args = {}) {
	std::string exe = KESTRIN_EXECUTABLE;
	std::vector<std::string> argv = { exe, p_base };
	argv.insert(argv.end(), p_args.begin(), p_args.end());
	return test_support::run_program(exe, argv, p_base, test_support::dummy_sdl_drivers());
}

inline ProgramRun run_script(const std::string &p_main) {
	TempFolder base;
	base.write("main.lua", p_main);
	return run_program(base.path());
}

} // namespace program_run

#endif
