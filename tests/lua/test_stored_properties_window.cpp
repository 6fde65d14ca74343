// Every stored property of every registered type, set through the script API at its edges, saved through both object databases, a variant file and a holder by the real program, comes back equal in its next run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "types/error_list.h"

namespace {

using test_support::lines_of;
using test_support::ProgramRun;
using test_support::TempFolder;

const char *const STORES[] = { "file", "sqlite", "holder", "variant" };

// Each store syncs every save to its disk: a folder in memory, where there is
// one, keeps the thousands of saves quick.
std::string quick_base() {
	struct stat s;
	return stat("/dev/shm", &s) == 0 && S_ISDIR(s.st_mode) ? "/dev/shm" : "/tmp";
}

// The sweep's run of the program on the folder, in this test's display (the
// renderer registers the render types): "save" or "load".
ProgramRun run_sweep(const TempFolder &p_base, const std::string &p_run) {
	p_base.write("main.lua", "RUN = \"" + p_run + "\"\n" + test_support::lua_fixture("lua/stored_properties/sweep.lua"));
	return test_support::run_engine(KESTRIN_EXECUTABLE, p_base.path(), {}, true);
}

} // namespace

TEST(StoredProperties, EveryValueASetterKeepsComesBackInTheNextRun) {
	TempFolder base(quick_base());
	base.make_dir("objects");
	ProgramRun saved = run_sweep(base, "save");
	ASSERT_EQ(saved.status, 0) << saved.out;

	// What was swept: every registered type, each with cases of its own.
	int cases = 0;
	std::vector<std::string> refused;
	bool summed = false;
	for (const std::string &line : lines_of(saved.out)) {
		if (line.rfind("swept ", 0) == 0) {
			std::istringstream list(line.substr(6));
			for (std::string entry; std::getline(list, entry, ',');) {
				std::istringstream fields(entry);
				std::string type;
				int count = 0;
				fields >> type >> count;
				EXPECT_GT(count, 0) << "no case of " << type;
				cases += count;
			}
		} else if (line.rfind("refused ", 0) == 0) {
			refused.push_back(line);
		} else if (line.rfind("saved, ", 0) == 0) {
			summed = true;
		}
	}
	EXPECT_TRUE(summed) << saved.out;
	EXPECT_GT(cases, 1000);
	// An animation makes its tracks from their names, and no track takes the
	// empty name: the save refuses an animation whose track was renamed so,
	// with an answer, and nothing is stored.
	std::vector<std::string> expected_refusals;
	for (const char *track : { "0", "1" }) {
		for (const char *store : STORES) {
			bool database = std::string(store) == "file" || std::string(store) == "sqlite";
			expected_refusals.push_back(std::string("refused ") + store + " Animation/tracks/" + track + "/name/1 " +
					std::to_string(database ? ERR_INVALID_PARAMETER : ERR_INVALID_DATA));
		}
	}
	EXPECT_EQ(refused, expected_refusals);

	// A fresh process loads each saved object back as it was saved.
	ProgramRun loaded = run_sweep(base, "load");
	ASSERT_EQ(loaded.status, 0) << loaded.out;
	int saves = cases * (int)(sizeof(STORES) / sizeof(STORES[0])) - (int)refused.size();
	// (A sound or texture whose file was set to a missing path reports it at
	// every load, as when it was set.)
	std::vector<std::string> differing;
	std::string summary;
	for (const std::string &line : lines_of(loaded.out)) {
		if (line.rfind("differs ", 0) == 0) {
			differing.push_back(line);
		} else if (line.rfind("loaded ", 0) == 0) {
			summary = line;
		}
	}
	EXPECT_EQ(summary, "loaded " + std::to_string(saves) + ", " + std::to_string(differing.size()) + " differ");
	EXPECT_TRUE(differing.empty()) << loaded.out.substr(0, 20000);
}
