// The store's choice of object database from the configuration: the SQLite file in the resources folder, the object-file folder, and values that name neither.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_test_helpers.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_db.h"

using namespace iapi_db_test;
using test_support::ReportCapture;

namespace {

class LoadDB : public DBTest {
protected:
	TempFolder resources;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		DBTest::SetUp();
		vars = memnew(GlobalVars);
		ASSERT_TRUE(vars);
		vars->set("path/resources", ustr(resources.path()));
	}
	void TearDown() override {
		// The store never destroys a database; what load_db made goes here.
		IAPI_DB *db = store ? store->get_db() : nullptr;
		if (store) {
			store->set_db(nullptr);
		}
		if (db) {
			memdelete(db);
		}
		memdelete(vars);
		DBTest::TearDown();
	}
};

TEST_F(LoadDB, TheDefaultConfigurationUsesSqliteDbInTheResourcesFolder) {
	std::string file = resources / "sqlite.db";
	sqlite3_tool(file, OBJECT_TABLES);
	{
		ReportCapture reports;
		store->load_db();
		EXPECT_TRUE(reports.texts().empty());
	}
	ASSERT_NE(store->get_db(), nullptr);
	EXPECT_EQ(store->get_db(), IAPI_DB::get_singleton());
	EXPECT_EQ(store->save(data_object({ { "v", Variant(1) } }), "first/object"), OK);
	EXPECT_EQ(sqlite3_tool(file, "SELECT id, path, type FROM objects"), "1|/first/object|IAPIData\n");
	IAPIRef back = store->load("first/object");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get("v").get_int(), 1);
}

TEST_F(LoadDB, TheSqliteFileIsNamedUnderTheResourcesFolder) {
	ASSERT_EQ(mkdir((resources / "data").c_str(), 0755), 0);
	std::string file = resources / "data/game.db";
	sqlite3_tool(file, OBJECT_TABLES);
	vars->set("sqlite_db_file", "data/game.db");
	store->load_db();
	ASSERT_EQ(store->save(data_object({}), "x"), OK);
	EXPECT_EQ(sqlite3_tool(file, "SELECT path FROM objects"), "/x\n");
	EXPECT_FALSE(path_exists(resources / "sqlite.db"));
}

TEST_F(LoadDB, LocalUsesTheObjectFileFolderUnderTheResources) {
	ASSERT_EQ(mkdir((resources / "objects").c_str(), 0755), 0);
	vars->set("iapi_db_type", "local");
	vars->set("local_db_path", "objects");
	store->load_db();
	ASSERT_NE(store->get_db(), nullptr);
	IAPIRef obj = data_object({ { "v", Variant(3) } });
	ASSERT_EQ(store->save(obj, "a//b"), OK);
	EXPECT_EQ(folder_names(resources / "objects"), (std::vector<std::string>{ "0" }));
	EXPECT_EQ(store->get_db()->get_ID("a//b"), 0) << "the file database keeps paths as given";
	EXPECT_FALSE(path_exists(resources / "sqlite.db"));
}

TEST_F(LoadDB, AnyOtherValueKeepsThePreviousDatabaseSilently) {
	for (const char *type : { "mysql", "", "SQLITE", "Local" }) {
		vars->set("iapi_db_type", type);
		ReportCapture reports;
		store->load_db();
		EXPECT_EQ(store->get_db(), nullptr) << type;
		EXPECT_TRUE(reports.texts().empty()) << type;
	}
	{
		ReportCapture reports;
		EXPECT_EQ(store->save(data_object({}), "x"), ERR_UNCONFIGURED);
		EXPECT_EQ(reports.single(), "Condition ' !db ' failed. returned: ERR_UNCONFIGURED");
	}

	vars->set("iapi_db_type", "sqlite");
	store->load_db();
	IAPI_DB *chosen = store->get_db();
	ASSERT_NE(chosen, nullptr);
	vars->set("iapi_db_type", 5);
	store->load_db();
	EXPECT_EQ(store->get_db(), chosen);
}

// Whether a program other than this one could lock the folder now, as
// util-linux flock finds.
bool held(const std::string &p_folder) {
	ProcessResult result;
	test_support::run_tool({ "flock", "-n", p_folder, "true" }, "", &result);
	return result != PROCESS_SUCCEEDED;
}

// load_db run again: the database that the earlier one made goes, and with
// it the program's hold on its folder; one that the same folder is opened
// for again keeps the folder held throughout.
TEST_F(LoadDB, ADatabaseThatLoadDbMadeGoesWhenLoadDbReplacesIt) {
	for (const char *name : { "a", "b" }) {
		ASSERT_EQ(mkdir((resources / name).c_str(), 0755), 0);
	}
	vars->set("iapi_db_type", "local");
	vars->set("local_db_path", "a");
	store->load_db();
	ASSERT_EQ(store->save(data_object({ { "v", Variant(1) } }), "first"), OK);
	ASSERT_TRUE(held(resources / "a"));
	store->load_db();
	EXPECT_TRUE(held(resources / "a")) << "the same folder, opened again";
	EXPECT_EQ(store->get_db()->get_ID("first"), 0);
	EXPECT_EQ(IAPI_DB::get_singleton(), store->get_db());
	vars->set("local_db_path", "b");
	store->load_db();
	EXPECT_FALSE(held(resources / "a")) << "the replaced database let go of its folder";
	EXPECT_TRUE(held(resources / "b"));
	EXPECT_EQ(IAPI_DB::get_singleton(), store->get_db());
	EXPECT_EQ(store->save(data_object({}), "second"), OK);
	EXPECT_EQ(folder_names(resources / "b"), (std::vector<std::string>{ "0" }));

	sqlite3_tool(resources / "sqlite.db", OBJECT_TABLES);
	vars->set("iapi_db_type", "sqlite");
	store->load_db();
	EXPECT_FALSE(held(resources / "b"));
	EXPECT_EQ(store->save(data_object({}), "third"), OK);
	EXPECT_EQ(sqlite3_tool(resources / "sqlite.db", "SELECT path FROM objects"), "/third\n");
}

// A database given with set_db stays its giver's: load_db replaces it and
// leaves it whole.
TEST_F(LoadDB, ADatabaseGivenWithSetDbStaysItsGivers) {
	TempFolder mine_folder;
	IAPI_DB_File mine(ustr(mine_folder.path()));
	store->set_db(&mine);
	vars->set("iapi_db_type", "sqlite");
	sqlite3_tool(resources / "sqlite.db", OBJECT_TABLES);
	store->load_db();
	EXPECT_NE(store->get_db(), &mine);
	EXPECT_TRUE(held(mine_folder.path()));
	EXPECT_EQ(mine.save(data_object({}), "mine"), OK);
	EXPECT_EQ(mine.get_ID("mine"), 0);
	// What load_db made and set_db then replaced is the caller's too.
	IAPI_DB *made = store->get_db();
	store->set_db(&mine);
	store->load_db();
	EXPECT_EQ(made->get_ID("x"), -1) << "not destroyed";
	IAPI_DB *latest = store->get_db();
	store->set_db(nullptr);
	memdelete(latest);
	store->set_db(made); // for the teardown
}

} // namespace
