// The object store of one program run over an SQLite database file, and a second run of the test program that reads back what the first saved.
#ifndef TEST_SUPPORT_FRESH_PROCESS_STORE_H
#define TEST_SUPPORT_FRESH_PROCESS_STORE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "main/register_types.h"
#include "os/memory.h"
#include "support/run_program.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace test_support {

// A store with the engine's types registered, as the application has it,
// over the database file given to open.
class ProgramStoreTest : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;
	SQL_Client_SQLite *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		ensure_memory_pools();
		Mutex_SDL::set_as_default();
	}
	void open(const std::string &p_file) {
		store = memnew(IAPI_Persist(nullptr));
		register_engine_types();
		client = memnew(SQL_Client_SQLite(String::utf8(p_file.c_str())));
		db = memnew(IAPI_DB_SQL(client));
		store->set_db(db);
	}
	void TearDown() override {
		if (!store) {
			return;
		}
		store->set_db(nullptr);
		memdelete(db);
		memdelete(client);
		memdelete(store);
	}
};

// Runs this test program once more, only the named test, with the database
// file in the environment variable, and expects that test to have passed
// (not skipped).
inline void expect_fresh_reader_passes(const std::string &p_test, const char *p_env, const std::string &p_file, const std::string &p_cwd) {
	char path[PATH_MAX];
	ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
	ASSERT_GT(n, 0);
	std::string exe(path, (size_t)n);
	ProgramRun run = run_program(exe, { exe, "--gtest_filter=" + p_test }, p_cwd,
			{ { p_env, p_file }, { "SDL_VIDEODRIVER", "dummy" }, { "SDL_AUDIODRIVER", "dummy" } });
	EXPECT_EQ(run.status, 0) << run.out;
	EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
	EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;
}

} // namespace test_support

#endif
