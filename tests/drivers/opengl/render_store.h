// Helpers of the render resource tests: an object store for one case, with or without the renderer's persistent types, and one over a SQLite database file or a folder of object files.
#ifndef RENDER_STORE_H
#define RENDER_STORE_H

#include <gtest/gtest.h>

#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/main_sdl.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "os/memory.h"
#include "support/object_tables.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace render_test {

// The object store of one case, as a run of the program has it; every handle
// must be gone before it is replaced or the case ends.
class RenderStore : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		new_store();
	}
	void TearDown() override { drop_store(); }

	void drop_store() {
		if (store) {
			memdelete(store);
			store = nullptr;
		}
	}
	// A new store with the types the OpenGL renderer registers, as the next
	// run of the program has once its window is open (without them, as it has
	// before).
	void new_store(bool p_render_types = true) {
		drop_store();
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_EQ(IAPI_Persist::get_singleton(), store);
		if (p_render_types) {
			Renderer_GL14::register_persistent_types();
		}
	}
};

// RenderStore with a renderer of the OpenGL driver's class made without a GL
// context: it stops at the entry points but makes its resources, whose
// surfaces keep their stores in memory.
template <class R>
class ContextlessRendererStore : public RenderStore {
protected:
	Renderer *renderer = nullptr;

	void SetUp() override {
		RenderStore::SetUp();
		test_support::ReportCapture capture; // the missing context
		renderer = memnew(R);
	}
	void TearDown() override {
		if (renderer) {
			memdelete(renderer);
			renderer = nullptr;
		}
		RenderStore::TearDown();
	}
};

// RenderStore over an object database of the case's own folder: a SQLite
// file made with the sqlite3 library, or (with file_database set before
// SetUp) a folder of object files; next_run reopens it as the next run of the
// program does.
class RenderSQLStore : public RenderStore {
protected:
	test_support::TempFolder folder;
	std::string db_file;
	std::string db_folder;
	bool file_database = false;
	SQL_Client_SQLite *client = nullptr;
	IAPI_DB *db = nullptr;

	void SetUp() override {
		RenderStore::SetUp();
		db_file = folder / "objects.db";
		db_folder = folder / "objects";
		if (file_database) {
			folder.make_dir("objects");
		} else {
			ASSERT_TRUE(test_support::make_object_database(db_file));
		}
		open_db();
	}
	void TearDown() override {
		close_db();
		RenderStore::TearDown();
	}
	void open_db() {
		if (file_database) {
			db = memnew(IAPI_DB_File(String::utf8(db_folder.c_str())));
		} else {
			client = memnew(SQL_Client_SQLite(String::utf8(db_file.c_str())));
			db = memnew(IAPI_DB_SQL(client));
		}
		store->set_db(db);
	}
	void close_db() {
		if (store) {
			store->set_db(nullptr);
		}
		if (db) {
			memdelete(db);
			db = nullptr;
		}
		if (client) {
			memdelete(client);
			client = nullptr;
		}
	}
	// A new store and database on the same file, as the next run of the
	// program has; every handle must have been dropped.
	void next_run() {
		close_db();
		new_store();
		open_db();
	}
	// The type of the object at the path: the row's type column as the sqlite3
	// library reads it, or the object file's type as the database reads it.
	std::string stored_type(const std::string &p_path) {
		if (!file_database) {
			return test_support::stored_type(db_file, p_path);
		}
		String type;
		db->get_type(db->get_ID(String::utf8(p_path.c_str())), type);
		return type.utf8().get_data();
	}
};

// A window opened by the application object, whose OpenGL renderer finds a
// store without the render types, as at start-up.
class WindowStore : public RenderStore {
protected:
	TimePosix time;
	Main *main = nullptr;

	void SetUp() override {
		RenderStore::SetUp();
		new_store(false);
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
		test_support::ReportCapture capture;
		main = Main::create();
		ASSERT_NE(main, nullptr);
		ASSERT_NE(Renderer_GL14::get_singleton(), nullptr);
	}
	void TearDown() override {
		if (main) {
			memdelete(main);
			main = nullptr;
		}
		RenderStore::TearDown();
	}
};

} // namespace render_test

#endif
