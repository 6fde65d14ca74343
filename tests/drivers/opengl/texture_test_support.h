// What the texture tests share: the file drivers, the PNG loader, an object store with an SQLite database, folders for "res://" and "tex://", and netpbm-made PNGs.
#ifndef TEXTURE_TEST_SUPPORT_H
#define TEXTURE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/opengl/texture_gl.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/test_png_files.h"
#include "os/memory.h"
#include "os/resource_path.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace texture_test {

using test_support::TempFolder;

inline std::string &resource_root() {
	static std::string root;
	return root;
}

// "res://" is the scratch folder, "tex://" its folder "textures".
inline String resources_in_root(const String &p_path) {
	String path = p_path;
	path.replace("tex://", String((resource_root() + "/textures/").c_str()));
	path.replace("res://", String((resource_root() + "/").c_str()));
	return path;
}

inline std::string S8(const String &p_string) {
	return p_string.utf8().get_data();
}

// An SQLite file with the object tables, the store's database while this lives.
class SQLiteDatabase {
	SQL_Client_SQLite *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

public:
	explicit SQLiteDatabase(const std::string &p_file, bool p_make_tables = true) {
		client = memnew(SQL_Client_SQLite(String(p_file.c_str())));
		if (p_make_tables) {
			client->query("CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, "
						  "creation_params BLOB, data BLOB)");
			client->query("CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)");
		}
		db = memnew(IAPI_DB_SQL(client));
		IAPI_Persist::get_singleton()->set_db(db);
	}
	~SQLiteDatabase() {
		IAPI_Persist::get_singleton()->set_db(nullptr);
		memdelete(db);
		memdelete(client);
	}
};

// The drivers, the PNG loader, a store, and a scratch folder as "res://" (with
// "textures" in it as "tex://"). Without a renderer the store has no "Texture"
// type; the OpenGL renderer registers it.
class TextureTest : public ::testing::Test {
protected:
	TempFolder resources;
	IAPI_Persist *store = nullptr;
	ImageLoader_PNG png_loader;

	void SetUp() override {
		test_support::ensure_memory_pools();
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		ImageLoader::add_image_format_loader(&png_loader);
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_EQ(IAPI_Persist::get_singleton(), store);
		resource_root() = resources.path();
		resource_path_set_translator(resources_in_root);
		std::filesystem::create_directory(resources / "textures");
	}
	void TearDown() override {
		resource_path_set_translator(nullptr);
		if (store) {
			memdelete(store);
		}
	}

	void register_texture_type() {
		if (!store->is_type_registered("Texture")) {
			store->register_type("Texture", Texture_GL::_iapi_default_instance_func, true);
		}
	}
};

// An image of the size and format whose every byte follows from its position,
// so that any misplaced byte shows.
inline Image patterned_image(int p_width, int p_height, Image::Format p_format) {
	int pixel = Image::get_format_pixel_size(p_format);
	DVector<uint8_t> data;
	data.resize(p_width * p_height * pixel);
	data.write_lock();
	uint8_t *w = data.write();
	for (int i = 0; i < p_width * p_height * pixel; i++) {
		w[i] = (uint8_t)(i * 7 + 3);
	}
	data.write_unlock();
	Image image;
	image.create(p_width, p_height, p_format, data);
	return image;
}

inline std::vector<uint8_t> bytes_of(const DVector<uint8_t> &p_data) {
	std::string s = png_test::to_string(p_data);
	return std::vector<uint8_t>(s.begin(), s.end());
}

// A binary PAM of the tuple type with the samples, for netpbm to turn into a PNG.
inline std::string pam(int p_width, int p_height, int p_depth, const char *p_tupltype, const std::vector<uint8_t> &p_samples) {
	std::string out = "P7\nWIDTH " + std::to_string(p_width) + "\nHEIGHT " + std::to_string(p_height) + "\nDEPTH " +
			std::to_string(p_depth) + "\nMAXVAL 255\nTUPLTYPE " + p_tupltype + "\nENDHDR\n";
	out.append(p_samples.begin(), p_samples.end());
	return out;
}

// Samples that vary with position and channel.
inline std::vector<uint8_t> varied_samples(int p_count) {
	std::vector<uint8_t> s((size_t)p_count);
	for (int i = 0; i < p_count; i++) {
		s[(size_t)i] = (uint8_t)((i * 37 + i / 5) & 0xFF);
	}
	return s;
}

} // namespace texture_test

#endif
