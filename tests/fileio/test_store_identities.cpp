// The store a database names, by what the file system knows the folder or SQLite file as (device, inode and what tells it from another made later at that inode): every name of one (spellings, links, a hard link, another mount) gives one identity, kept across the store's own saves; another folder or file gives another, a file put in the SQLite file's place its own, and so does a folder or file made anew at a deleted one's inode; a database that cannot vouch for its store (a subclass, SQLite's private databases, a folder or file that is not there) none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/sqlite_test_helpers.h"
#include "os/resource_path.h"
#include "support/freed_inode.h"
#include "support/object_tables.h"
#include "support/rooted_resources.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

// p_kind, the device and the inode of what the path names, as stat tells
// them, and its birth mark where the file system keeps one.
std::string identity_of(const char *p_kind, const std::string &p_path) {
	struct stat st;
	if (stat(p_path.c_str(), &st) != 0) {
		return "(nothing at " + p_path + ")";
	}
	std::string birth = test_support::birth_mark(p_path);
	return std::string(p_kind) + ":" + std::to_string((unsigned long long)st.st_dev) + ":" +
			std::to_string((unsigned long long)st.st_ino) + (birth.empty() ? "" : ":" + birth);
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
	// What the file system knows the store as: the oracle.
	std::string store_identity(const char *p_kind) const { return identity_of(p_kind, folder / "objects"); }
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
	const std::string expected = store_identity("folder");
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
	EXPECT_EQ(str(other.get_store_identity()), identity_of("folder", folder / "other"));
	EXPECT_NE(str(other.get_store_identity()), store_identity("folder"));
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
	const std::string expected = store_identity("sqlite");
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
	EXPECT_EQ(str(other.get_store_identity()), identity_of("sqlite", folder / "sub/other.db")) << "once it made it";
	EXPECT_NE(str(other.get_store_identity()), store_identity("sqlite"));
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

// A hard link is another name of the one file: SQLite reaches the same
// database through it. A copy of the file is another database.
TEST_F(StoreIdentities, AHardLinkToAnSQLiteFileIsTheSameStoreAndACopyAnother) {
	make_store(false);
	ASSERT_TRUE(test_support::make_object_database(folder / "objects"));
	std::filesystem::create_hard_link(folder / "objects", folder / "sub/hard.db");
	std::filesystem::copy_file(folder / "objects", folder / "sub/copy.db");
	SQL_Client_SQLite through_link(String((folder / "sub/hard.db").c_str()));
	EXPECT_EQ(str(through_link.get_store_identity()), store_identity("sqlite")) << "the hard link";
	IAPI_DB_SQL db(&through_link);
	EXPECT_EQ(str(db.get_store_identity()), store_identity("sqlite")) << "a database over the hard link";
	SQL_Client_SQLite copy(String((folder / "sub/copy.db").c_str()));
	EXPECT_EQ(str(copy.get_store_identity()), identity_of("sqlite", folder / "sub/copy.db")) << "the copy";
	EXPECT_NE(str(copy.get_store_identity()), store_identity("sqlite")) << "the copy";
}

// The file database writes each object file anew and renames it into the
// folder, and SQLite writes into its file in place (VACUUM too): the store
// names itself as before, as the file system still knows it.
TEST_F(StoreIdentities, AStoreKeepsItsIdentityAcrossItsOwnSaves) {
	for (bool is_folder : { true, false }) {
		const char *kind = is_folder ? "folder" : "sqlite";
		TempFolder place;
		std::string at = place / "objects";
		std::unique_ptr<SQL_Client_SQLite> client;
		std::unique_ptr<IAPI_DB> db;
		if (is_folder) {
			place.make_dir("objects");
			db.reset(new IAPI_DB_File(String(at.c_str())));
		} else {
			ASSERT_TRUE(test_support::make_object_database(at)) << kind;
			client.reset(new SQL_Client_SQLite(String(at.c_str())));
			db.reset(new IAPI_DB_SQL(client.get()));
		}
		const std::string before = str(db->get_store_identity());
		EXPECT_EQ(before, identity_of(kind, at)) << kind;
		store->set_db(db.get());
		IAPIRef kept = iapi_db_test::data_object({ { "n", Variant(1) } });
		for (int i = 0; i < 3; i++) {
			kept->set("n", Variant(i));
			ASSERT_EQ(store->save(kept, "kept"), OK) << kind << ", save " << i;
			ASSERT_EQ(store->save(iapi_db_test::data_object({ { "n", Variant(i) } }), ("new" + std::to_string(i)).c_str()), OK)
					<< kind << ", save " << i;
		}
		if (client) {
			ASSERT_EQ(client->query("VACUUM"), OK);
		}
		store->set_db(nullptr);
		EXPECT_EQ(str(db->get_store_identity()), before) << kind << ", after the saves";
		EXPECT_EQ(identity_of(kind, at), before) << kind << ", the file system after the saves";
		db.reset();
	}
}

// Each statement opens the SQLite file at the path: a file put in its place
// (renamed over it) is the store from then on, and none while none is there.
// The file database holds the folder it entered; one entered only later, once
// it was made, names itself from then on.
TEST_F(StoreIdentities, AStoreNamesWhatIsAtItsPathWhenItUsesIt) {
	make_store(false);
	SQL_Client_SQLite client(String((folder / "objects").c_str()));
	const std::string first = store_identity("sqlite");
	EXPECT_EQ(str(client.get_store_identity()), first);
	folder.write("sub/replacement", "");
	ASSERT_EQ(rename((folder / "sub/replacement").c_str(), (folder / "objects").c_str()), 0);
	EXPECT_EQ(str(client.get_store_identity()), store_identity("sqlite")) << "the file put in its place";
	ASSERT_EQ(unlink((folder / "objects").c_str()), 0);
	EXPECT_EQ(str(client.get_store_identity()), "") << "no file there";

	ReportCapture reports; // the folder cannot be entered at first
	IAPI_DB_File later(String((folder / "later").c_str()));
	EXPECT_EQ(str(later.get_store_identity()), "") << "before the folder is there";
	folder.make_dir("later");
	String type;
	later.get_type(0, type); // any operation enters the folder now there
	EXPECT_EQ(str(later.get_store_identity()), identity_of("folder", folder / "later")) << "once entered";
}

// A folder mounted at a second place (a bind mount, in a mount namespace of a
// child's own) is one folder there too, and so is an SQLite file inside it:
// the paths differ with every link resolved, the identities do not. Skipped
// where the system lets no process make a mount namespace.
TEST_F(StoreIdentities, AnotherMountOfAFolderIsTheSameStore) {
	make_store(true);
	ASSERT_TRUE(test_support::make_object_database(folder / "objects/inside.db"));
	folder.make_dir("mounted");
	int out[2];
	ASSERT_EQ(pipe(out), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		close(out[0]);
		if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
				mount((folder / "objects").c_str(), (folder / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0) {
			_exit(77);
		}
		std::string text;
		{
			char *resolved = realpath((folder / "mounted").c_str(), nullptr);
			text += std::string(resolved ? resolved : "") + "\n";
			free(resolved);
			IAPI_DB_File at_mount(String((folder / "mounted").c_str()));
			text += str(at_mount.get_store_identity()) + "\n";
			SQL_Client_SQLite inside(String((folder / "mounted/inside.db").c_str()));
			text += str(inside.get_store_identity()) + "\n";
		}
		ssize_t written = write(out[1], text.data(), text.size());
		_exit(written == (ssize_t)text.size() ? 0 : 1);
	}
	close(out[1]);
	std::string text;
	char buffer[512];
	for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) {
		text.append(buffer, (size_t)n);
	}
	close(out[0]);
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	if (WEXITSTATUS(status) == 77) {
		GTEST_SKIP() << "no mount namespace for this process";
	}
	ASSERT_EQ(WEXITSTATUS(status), 0);
	std::vector<std::string> lines;
	for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
		lines.push_back(text.substr(start, end - start));
	}
	ASSERT_EQ(lines.size(), 3u) << text;
	EXPECT_NE(lines[0], std::filesystem::canonical(folder / "objects").string()) << "a second path, links resolved";
	IAPI_DB_File at_folder(String((folder / "objects").c_str()));
	EXPECT_EQ(lines[1], str(at_folder.get_store_identity())) << "the folder";
	EXPECT_EQ(lines[1], store_identity("folder")) << "the folder";
	SQL_Client_SQLite inside(String((folder / "objects/inside.db").c_str()));
	EXPECT_EQ(lines[2], str(inside.get_store_identity())) << "the SQLite file inside it";
	EXPECT_EQ(lines[2], identity_of("sqlite", folder / "objects/inside.db")) << "the SQLite file inside it";
}

// An empty folder or file at the path, made as a backup is put back or a
// database made anew: what fills it is written into it after.
void make_empty_store(bool p_folder, const std::string &p_path) {
	if (p_folder) {
		std::filesystem::create_directory(p_path);
	} else {
		test_support::write_file(p_path, "");
	}
}

// Deletes the store at the path, which no database holds, and makes an empty
// one in its place, at its inode where the file system gives it again. True
// when it did.
bool make_store_anew(bool p_folder, const std::string &p_path) {
	struct stat st;
	if (stat(p_path.c_str(), &st) != 0) {
		ADD_FAILURE() << "nothing at " << p_path;
		return false;
	}
	std::filesystem::remove_all(p_path);
	return test_support::make_at_freed_inode(p_path, (uint64_t)st.st_ino,
			[&](const std::string &p_made) { make_empty_store(p_folder, p_made); });
}

// A folder or an SQLite file deleted once no database holds it, and another
// made in its place at the inode the file system freed (a backup put back, a
// database made anew): the store is another, though its device and inode are
// the old ones, and a database on it names the new one.
TEST_F(StoreIdentities, AStoreMadeAnewAtADeletedStoresInodeIsAnotherStore) {
	for (bool is_folder : { true, false }) {
		const char *kind = is_folder ? "folder" : "sqlite";
		TempFolder place;
		std::string at = place / "objects";
		auto identity = [&]() {
			if (is_folder) {
				IAPI_DB_File db(String(at.c_str()));
				return str(db.get_store_identity());
			}
			SQL_Client_SQLite client(String(at.c_str()));
			IAPI_DB_SQL db(&client);
			EXPECT_EQ(str(client.get_store_identity()), str(db.get_store_identity())) << kind;
			return str(db.get_store_identity());
		};
		make_empty_store(is_folder, at);
		const std::string first = identity();
		EXPECT_EQ(first, identity_of(kind, at)) << kind;
		bool reused = make_store_anew(is_folder, at);
		const char *where = reused ? ", at the freed inode" : ", at another inode";
		const std::string second = identity();
		EXPECT_EQ(second, identity_of(kind, at)) << kind << where;
		EXPECT_NE(second, first) << kind << where;
		EXPECT_EQ(identity(), second) << kind << ", asked again";
	}
}

// The store's object of a cached type is live when the player deletes the
// store and puts a backup in its place, at the freed inode: a database on the
// store put back reads the backup's object, never the live one, while a
// database opened again on a store that stayed finds the live one.
TEST_F(StoreIdentities, ALiveObjectOfADeletedStoreIsNeverTheAnswerOfTheStorePutInItsPlace) {
	for (bool is_folder : { true, false }) {
		const char *kind = is_folder ? "folder" : "sqlite";
		TempFolder place;
		std::unique_ptr<SQL_Client_SQLite> client;
		std::unique_ptr<IAPI_DB> db;
		auto open = [&](const std::string &p_at) {
			store->set_db(nullptr);
			db.reset();
			if (is_folder) {
				db.reset(new IAPI_DB_File(String(p_at.c_str())));
			} else {
				client.reset(new SQL_Client_SQLite(String(p_at.c_str())));
				db.reset(new IAPI_DB_SQL(client.get()));
			}
			store->set_db(db.get());
		};
		auto name_of = [](const IAPIRef &p_object) {
			return p_object.is_null() ? std::string("(none)") : str(p_object->get("name").get_string());
		};
		for (const char *name : { "backup", "objects" }) {
			if (is_folder) {
				place.make_dir(name);
			} else {
				ASSERT_TRUE(test_support::make_object_database(place / name)) << kind;
			}
			open(place / name);
			IAPIRef saved(memnew(iapi_db_test::SharedData));
			saved->set("name", Variant(name));
			ASSERT_EQ(store->save(saved, "obj"), OK) << kind << ", " << name;
		}
		open(place / "objects");
		IAPIRef live = store->load("obj");
		ASSERT_EQ(name_of(live), "objects") << kind;
		open(place / "objects");
		EXPECT_EQ(store->load("obj").ptr(), live.ptr()) << kind << ", the store opened again";

		store->set_db(nullptr);
		db.reset();
		client.reset();
		bool reused = make_store_anew(is_folder, place / "objects");
		if (is_folder) {
			std::filesystem::copy(place / "backup", place / "objects", std::filesystem::copy_options::recursive);
		} else {
			test_support::write_file(place / "objects", test_support::read_file(place / "backup"));
		}
		const char *where = reused ? ", put back at the freed inode" : ", put back at another inode";
		open(place / "objects");
		IAPIRef loaded = store->load("obj");
		EXPECT_EQ(name_of(loaded), "backup") << kind << where;
		EXPECT_NE(loaded.ptr(), live.ptr()) << kind << where;
		store->set_db(nullptr);
		db.reset();
	}
}
