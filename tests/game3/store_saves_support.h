// Every store that saves a player's file, saved the same way by the tests of what a save leaves on disk: a configuration file, a variant file, a map file, a local map record and an object of the file database.
#ifndef STORE_SAVES_SUPPORT_H
#define STORE_SAVES_SUPPORT_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "fileio/config_file.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "game3/map_server_test_support.h"
#include "game3/variant_file.h"
#include "os/access_owner.h"
#include "support/file_size_limit.h"

namespace store_saves {

using map_test::std_of;
using map_test::str;
using test_support::ReportCapture;

enum Store {
	CONFIG_FILE,
	VARIANT_FILE,
	MAP_FILE,
	LOCAL_MAP,
	FILE_DATABASE,
};

struct StoreCase {
	Store store;
	const char *name;
};

const StoreCase EVERY_STORE[] = {
	{ CONFIG_FILE, "ConfigFile:save" },
	{ VARIANT_FILE, "VariantFile:save" },
	{ MAP_FILE, "Map:serialize_to_file" },
	{ LOCAL_MAP, "MapServer:store_local_map" },
	{ FILE_DATABASE, "IAPI_DB_File:save" },
};

inline std::string case_name(const StoreCase &p_store, const std::string &p_what) {
	return std::string(p_store.name) + ", " + p_what;
}

// Writes one entry, the save's stamp, as a game writes its settings.
class StampWriter : public SignalTarget {
public:
	ConfigFile *config = nullptr;
	int stamp = 0;
	void on_write() {
		config->set_section("game");
		config->add_entry("stamp", String::num(stamp, 0), "");
	}
};

class StampReader : public SignalTarget {
public:
	int stamp = -1;
	void on_entry(String, String p_key, String p_value) {
		if (p_key == "stamp") {
			stamp = p_value.to_int();
		}
	}
};

inline std::string folder_of(const std::string &p_path) {
	return p_path.substr(0, p_path.rfind('/'));
}

inline mode_t mode_of(const std::string &p_path) {
	struct stat st;
	return lstat(p_path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Runs p_body in a forked child and gives its answer (0 to 255, an Error for
// a save), or -1 when the child did not exit. Nothing else comes back: the
// parent looks at the files afterwards.
inline int run_in_child(const std::function<int()> &p_body) {
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid == 0) {
		_exit(p_body() & 0xFF); // no exit handlers of the test program in the child
	}
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
		return -1;
	}
	return WEXITSTATUS(status);
}

// The mask of the files this process makes, for a block of a test.
class Umask {
	mode_t old;

public:
	explicit Umask(mode_t p_mask) :
			old(umask(p_mask)) {}
	~Umask() { umask(old); }
};

// Each store saves a stamp (a number) to a path and reads it back. The file
// database names its files by id: its path is "0" in a folder of its own,
// the file of its one object, which each case's first save makes.
class StoreSaves : public map_test::MapServerFixture {
protected:
	Quorvel::MapServer server{ "127.0.0.1", 80 };
	std::unique_ptr<IAPI_DB_File> db;
	IAPIRef db_object;
	std::string db_folder;

	void TearDown() override {
		db.reset();
		db_object = IAPIRef();
		map_test::MapServerFixture::TearDown();
	}

	// A new folder under the case's folder and the path that the store saves to in it.
	std::string place(Store p_store, const std::string &p_folder, const std::string &p_name = "saved") {
		std::string dir = folder / p_folder;
		EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
		return dir + "/" + (p_store == FILE_DATABASE ? "0" : p_name);
	}

	Error save(Store p_store, const std::string &p_path, int p_stamp) {
		ReportCapture capture; // what a failed save reports is the answer's business
		switch (p_store) {
			case CONFIG_FILE: {
				FileAccessRef file(FileAccess::create());
				ConfigFile config(file.get());
				config.set_path(str(p_path));
				StampWriter writer;
				writer.config = &config;
				writer.stamp = p_stamp;
				config.write_entry_signal.connect(Method(&writer, &StampWriter::on_write));
				return config.save();
			}
			case VARIANT_FILE: {
				VariantFile values;
				values.set("stamp", p_stamp);
				values.set("notes", map_test::long_text(3000, 'v'));
				return values.save(str(p_path));
			}
			case MAP_FILE:
				return map_test::small_map(3, "stamp " + std::to_string(p_stamp))->serialize_to_file(str(p_path));
			case LOCAL_MAP: {
				Table<String, Variant> record;
				record["id"] = 3;
				record["map"] = map_test::long_text(3000, 'm');
				record["stamp"] = p_stamp;
				return server.store_local_map(record, str(p_path));
			}
			case FILE_DATABASE: {
				if (!db || db_folder != folder_of(p_path)) {
					db_folder = folder_of(p_path);
					db.reset(new IAPI_DB_File(str(db_folder)));
					db_object = IAPIRef(memnew(IAPIData));
				}
				db_object->set("stamp", p_stamp);
				db_object->set("notes", map_test::long_text(3000, 'd'));
				return db->save(db_object, "/thing");
			}
		}
		return FAILED;
	}

	// The stamp of the file at the path, -1 when it cannot be read as the store's.
	int stamp_of(Store p_store, const std::string &p_path) {
		ReportCapture capture;
		switch (p_store) {
			case CONFIG_FILE: {
				FileAccessRef file(FileAccess::create());
				ConfigFile config(file.get());
				config.set_path(str(p_path));
				StampReader reader;
				config.read_entry_signal.connect(Method3<String, String, String>(&reader, &StampReader::on_entry));
				return config.load() == OK ? reader.stamp : -1;
			}
			case VARIANT_FILE:
			case LOCAL_MAP: {
				VariantFile values;
				return values.load(str(p_path)) == OK && values.has_var("stamp") ? values.get("stamp").get_int() : -1;
			}
			case MAP_FILE: {
				IRef<Quorvel::Map> map = map_test::fresh_map();
				if (map->load_from_file(str(p_path)) != OK) {
					return -1;
				}
				std::string name = std_of(map->get_map_name());
				return name.rfind("stamp ", 0) == 0 ? atoi(name.c_str() + 6) : -1;
			}
			case FILE_DATABASE: {
				IAPI_DB_File reader(str(folder_of(p_path)));
				IAPIRef back(memnew(IAPIData));
				return reader.load(back, 0) == OK ? back->get("stamp").get_int() : -1;
			}
		}
		return -1;
	}
};

} // namespace store_saves

#endif
