// The map client tests' fixture: a configuration with a resources folder holding "local", the file drivers, small maps and their stored bytes.
#ifndef MAP_SERVER_TEST_SUPPORT_H
#define MAP_SERVER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "game3/map.h"
#include "game3/map_item_scene.h"
#include "game3/map_server.h"
#include "os/memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_test_support.h"

namespace map_test {

inline String str(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

inline std::string std_of(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

inline std::string bytes_of(const DVector<uint8_t> &p_bytes) {
	std::string out;
	for (int i = 0; i < p_bytes.size(); i++) {
		out += (char)p_bytes.get(i);
	}
	return out;
}

// Two lower-case hexadecimal digits per byte.
inline std::string hex_of(const std::string &p_bytes) {
	static const char *const digits = "0123456789abcdef";
	std::string out;
	for (unsigned char c : p_bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

// The map's stored property block as the service and the store carry it.
inline std::string stored_bytes(const IRef<Quorvel::Map> &p_map) {
	SerializerArray writer;
	EXPECT_EQ(p_map->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE), OK);
	return bytes_of(writer.get_array());
}

// A small map with an id and a name, so that its block is not the default one.
inline IRef<Quorvel::Map> small_map(int p_id, const std::string &p_name) {
	IRef<Quorvel::Map> map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2.0f, 2.0f, 2, 4, 4)));
	map->set_id(p_id);
	map->set_map_name(str(p_name));
	return map;
}

// An empty map, of the small map's size.
inline IRef<Quorvel::Map> fresh_map() {
	return iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2.0f, 2.0f, 2, 4, 4)));
}

// Makes a map of the small map's size for the store, which saves and loads
// objects only of the types it can make.
inline IAPIRef make_stored_map(const String &, const Table<String, Variant> &) {
	return IAPIRef(fresh_map());
}

// Registers T under its own name, made as a new T: a case's store saves an
// object only when it can make one of its type again.
template <class T>
void register_stored_type(IAPI_Persist *p_store) {
	if (!p_store->is_type_registered(T::get_type_static())) {
		p_store->register_type(T::get_type_static(), IAPI_Persist::instance_default<T>);
	}
}

// Maps are counted objects: each case has its own object store, which can
// make the records, maps and item scenes that the cases store.
class MapServerFixture : public iapi_test::StoreTest {
protected:
	test_support::TempFolder folder;
	GlobalVars *vars = nullptr;

	std::string local_dir() { return folder / "local"; }

	void SetUp() override {
		test_support::ensure_memory_pools();
		iapi_test::StoreTest::SetUp();
		store->register_type("IAPIData", IAPIData::instance_func);
		store->register_type(Quorvel::Map::get_type_static(), make_stored_map);
		register_stored_type<Quorvel::MapItemScene>(store);
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		vars = memnew(GlobalVars);
		vars->set("path/resources", str(folder.path()));
		vars->set("http_base_path", "/maps");
		vars->set("quor_version", "1.5");
		ASSERT_EQ(mkdir(local_dir().c_str(), 0700), 0);
	}
	void TearDown() override {
		memdelete(vars);
		iapi_test::StoreTest::TearDown();
	}
};

// A long text, written by the stream in one block, as a large saved value is.
inline Variant long_text(int p_size, char p_fill) {
	return Variant(String(std::string((size_t)p_size, p_fill).c_str()));
}

} // namespace map_test

#endif
