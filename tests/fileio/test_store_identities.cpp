// The store a database names: every spelling of one folder or SQLite file gives one identity, another folder or file another, and a database that cannot vouch for its store (a subclass, SQLite's private databases, a folder or file that is not there) none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/sqlite_test_helpers.h"
#include "os/resource_path.h"
#include "support/rooted_resources.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

// A folder with the store "objects" (a folder, or an SQLite file), a link to
// it, a folder "sub" beside it, and "res://" rooted in the folder; the
// drivers that the start-up installs.
class StoreIdentities : public iapi_db_test::DBTest {
protected:
	TempFolder folder;

	void SetUp() override {
		DBTest::SetUp();
		folder.make_dir("sub");
		test_support::resource_root() = folder.path();
		resource_path_set_translator(test_support::resources_in_folder);
	}
	void TearDown() override {
		resource_path_set_translator(nullptr);
		DBTest::TearDown();
	}

	void make_store(bool p_folder) {
		if (p_folder) {
			folder.make_dir("objects");
		} else {
			folder.write("objects", "");
		}
		std::filesystem::create_symlink("objects", folder / "link");
	}
	// What the system names the store by, links resolved: the oracle.
	std::string canonical_store() const { return std::filesystem::canonical(folder / "objects").string(); }
};

// One way of writing the store's name.
struct Spelling {
	const char *what;
	std::function<std::string(const TempFolder &)> name;
};

const Spelling SPELLINGS[] = {
	{ "res:// and the name", [](const TempFolder &) { return std::string("res://objects"); } },
	{ "the absolute path", [](const TempFolder &p_folder) { return p_folder / "objects"; } },
	{ "a doubled slash", [](const TempFolder &p_folder) { return p_folder.path() + "//objects"; } },
	{ "a \".\" component", [](const TempFolder &p_folder) { return p_folder / "./objects"; } },
	{ "a \"..\" component", [](const TempFolder &p_folder) { return p_folder / "sub/../objects"; } },
	{ "a link to it", [](const TempFolder &p_folder) { return p_folder / "link"; } },
	{ "the path relative to the working directory", [](const TempFolder &p_folder) {
		 return std::filesystem::relative(p_folder / "objects", std::filesystem::current_path()).string();
	 } },
};

class IAPI_DB_FileOfAnotherClass : public IAPI_DB_File {
public:
	using IAPI_DB_File::IAPI_DB_File;
};

class IAPI_DB_SQLOfAnotherClass : public IAPI_DB_SQL {
public:
	using IAPI_DB_SQL::IAPI_DB_SQL;
};

} // namespace

TEST_F(StoreIdentities, EveryNameOfAFolderGivesTheFileDatabaseOneIdentity) {
	make_store(true);
	const std::string expected = "folder:" + canonical_store();
	for (const Spelling &s : SPELLINGS) {
		IAPI_DB_File db(String(s.name(folder).c_str()));
		EXPECT_EQ(str(db.get_store_identity()), expected) << s.what;
	}
	IAPI_DB_File trailing(String((folder / "objects/").c_str()));
	EXPECT_EQ(str(trailing.get_store_identity()), expected) << "a trailing slash";
}

TEST_F(StoreIdentities, AFileDatabaseNamesNoStoreItCannotVouchFor) {
	make_store(true);
	folder.make_dir("other");
	IAPI_DB_File other(String((folder / "other").c_str()));
	EXPECT_EQ(str(other.get_store_identity()), "folder:" + std::filesystem::canonical(folder / "other").string());
	{
		ReportCapture reports; // the folder cannot be entered
		IAPI_DB_File missing(String((folder / "missing").c_str()));
		EXPECT_EQ(str(missing.get_store_identity()), "") << "a folder that is not there";
	}
	IAPI_DB_FileOfAnotherClass subclass(String((folder / "objects").c_str()));
	EXPECT_EQ(str(subclass.get_store_identity()), "") << "a subclass";
}

TEST_F(StoreIdentities, EveryNameOfAnSQLiteFileGivesItsClientAndDatabaseOneIdentity) {
	make_store(false);
	const std::string expected = "sqlite:" + canonical_store();
	for (const Spelling &s : SPELLINGS) {
		SQL_Client_SQLite client(String(s.name(folder).c_str()));
		EXPECT_EQ(str(client.get_store_identity()), expected) << s.what;
		IAPI_DB_SQL db(&client);
		EXPECT_EQ(str(db.get_store_identity()), expected) << s.what;
	}
}

TEST_F(StoreIdentities, AnSQLiteDatabaseNamesNoStoreItCannotVouchFor) {
	make_store(false);
	SQL_Client_SQLite other(String((folder / "sub/other.db").c_str()));
	EXPECT_EQ(str(other.get_store_identity()), "") << "before SQLite made the file";
	ASSERT_EQ(other.query("CREATE TABLE t (x)"), OK);
	EXPECT_EQ(str(other.get_store_identity()), "sqlite:" + std::filesystem::canonical(folder / "sub/other.db").string())
			<< "once it made it";
	for (const char *own : { "", ":memory:" }) {
		SQL_Client_SQLite client(own);
		EXPECT_EQ(str(client.get_store_identity()), "") << "\"" << own << "\", a database of each connection's own";
	}
	sqlite_test::WaitCountingClient client_subclass(String((folder / "objects").c_str()));
	EXPECT_EQ(str(client_subclass.get_store_identity()), "") << "a subclass of the client";
	IAPI_DB_SQL over_subclass(&client_subclass);
	EXPECT_EQ(str(over_subclass.get_store_identity()), "") << "a database over a subclass of the client";
	SQL_Client_SQLite client(String((folder / "objects").c_str()));
	IAPI_DB_SQLOfAnotherClass subclass(&client);
	EXPECT_EQ(str(subclass.get_store_identity()), "") << "a subclass of the database";
}
