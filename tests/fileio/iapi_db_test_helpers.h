// Helpers of the object database tests: a store per test, objects holding every Variant kind, scratch folders, the sqlite3 tool and private file systems.
#ifndef IAPI_DB_TEST_HELPERS_H
#define IAPI_DB_TEST_HELPERS_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "fileio/test_serializer_files.h"
#include "os/memory.h"
#include "support/bytes.h"
#include "support/file_size_limit.h"
#include "support/object_tables.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"
#include "support/variant_arrays.h"
#include "types/iapi/iapi_persist.h"

namespace iapi_db_test {

using test_support::byte_array;
using test_support::Bytes;
using test_support::bytes_of;
using test_support::int_array;
using test_support::operator+;
using test_support::real_array;
using test_support::string_array;
using test_support::u32;
using test_support::variant_array;

using test_support::str;

inline String ustr(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

inline std::string hex(const Bytes &p_bytes) {
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for (uint8_t b : p_bytes) {
		out += digits[b >> 4];
		out += digits[b & 15];
	}
	return out;
}

using test_files::memory_bytes;

/* Files and tools */

using test_support::path_exists;
using test_support::read_file_bytes;
using test_support::run_tool;
using test_support::sqlite3_tool;
using test_support::TempFolder;
using test_support::write_file;

// The names in a folder, "." and ".." left out, sorted.
inline std::vector<std::string> folder_names(const std::string &p_dir) { return test_support::names_in_folder(p_dir); }

// The two tables as the database's maker would create them.
using test_support::OBJECT_TABLES;

// A small file system of its own mounted on a folder, in a mount namespace
// private to this test process (it goes away with the process at the
// latest), unmounted again when this goes.
class PrivateTmpfs {
	std::string dir;
	bool mounted = false;

public:
	PrivateTmpfs(const std::string &p_dir, const char *p_options) :
			dir(p_dir) {
		static bool unshared = false;
		if (!unshared) {
			if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
				return;
			}
			unshared = true;
		}
		mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, p_options) == 0;
	}
	~PrivateTmpfs() {
		if (mounted) {
			umount2(dir.c_str(), MNT_DETACH);
		}
	}
	// False where the process may not mount.
	bool is_mounted() const { return mounted; }
	bool make_read_only() { return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
};

/* Objects */

// A property bag whose stored objects are shared while alive.
class SharedData : public IAPIData {
	IOBJ_TYPE(SharedData, IAPIData);

public:
	static IAPIRef instance_func(const String &, const Table<String, Variant> &) {
		return IAPIRef(memnew(SharedData));
	}
};

// A property bag with a creation parameter "size", required by its creation function.
class SizedData : public IAPIData {
	IOBJ_TYPE(SizedData, IAPIData);

public:
	int size = 0;

	void set(String p_path, const Variant &p_value) override {
		if (p_path == "size") {
			size = p_value.get_int();
			return;
		}
		IAPIData::set(p_path, p_value);
	}
	Variant get(String p_path) const override {
		if (p_path == "size") {
			return size;
		}
		return IAPIData::get(p_path);
	}
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override {
		p_list->push_back(IAPI::PropertyInfo(Variant::INT, "size", IAPI::PropertyInfo::USAGE_CREATION_PARAM));
		IAPIData::get_property_list(p_list);
	}
	static IAPIRef instance_func(const String &, const Table<String, Variant> &p_params) {
		ERR_FAIL_COND_V(!p_params.has("size"), IAPIRef());
		SizedData *d = memnew(SizedData);
		d->size = p_params.get("size").get_int();
		return IAPIRef(d);
	}
};

inline IAPIRef data_object(std::initializer_list<std::pair<const char *, Variant> > p_values) {
	IAPIRef obj(memnew(IAPIData));
	for (const auto &kv : p_values) {
		obj->set(kv.first, kv.second);
	}
	return obj;
}

// Saves a "shared" object of a cached type (registered as "SharedData") and a
// "plain" one that is not, into the store's database, then loads each twice,
// the shared one by path and by its id (the first the database gives): one
// live object for the cached type, a new object per load for the other.
inline void expect_one_live_object_per_cached_row(IAPI_Persist *p_store, int p_first_id) {
	IAPIRef shared(memnew(SharedData));
	shared->set("name", Variant("shared"));
	ASSERT_EQ(p_store->save(shared, "shared"), OK);
	ASSERT_EQ(p_store->save(data_object({ { "name", Variant("plain") } }), "plain"), OK);
	shared = IAPIRef();

	IAPIRef a = p_store->load("shared");
	IAPIRef b = p_store->load(p_first_id);
	ASSERT_FALSE(a.is_null());
	EXPECT_EQ(a.ptr(), b.ptr());
	IAPIRef c = p_store->load("plain");
	IAPIRef d = p_store->load("plain");
	ASSERT_FALSE(c.is_null());
	EXPECT_NE(c.ptr(), d.ptr()) << "a type that is not cached gives a new object per load";
}

inline Image small_image() {
	DVector<uint8_t> pixels;
	for (int i = 0; i < 2 * 2 * 4; i++) {
		pixels.push_back((uint8_t)(i * 17));
	}
	return Image(2, 2, Image::FORMAT_RGBA, pixels);
}

// One value of every Variant kind but the object kinds, by property name.
inline std::vector<std::pair<std::string, Variant> > every_plain_kind() {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		m.elements[i] = (real_t)(i + 1) * 0.5f;
	}
	return {
		{ "nil", Variant() },
		{ "bool", Variant(true) },
		{ "int", Variant(-123456) },
		{ "real", Variant(2.718281828) },
		{ "string", Variant(ustr("h\xC3\xA9llo, \xE2\x82\xAC")) },
		{ "int_array", int_array({ 1, -2, 3 }) },
		{ "real_array", real_array({ 0.5, -1.25 }) },
		{ "string_array", string_array({ "a", "", "c" }) },
		{ "byte_array", byte_array({ 0, 255, 7 }) },
		{ "variant_array", variant_array({ Variant(1), Variant("two"), Variant(Vector3(1, 2, 3)) }) },
		{ "vector3", Variant(Vector3(1.5f, -2, 3)) },
		{ "matrix4", Variant(m) },
		{ "plane", Variant(Plane(0, 1, 0, -4)) },
		{ "rect3", Variant(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))) },
		{ "quat", Variant(Quat(0.5f, 0.5f, 0.5f, 0.5f)) },
		{ "color", Variant(Color(10, 20, 30, 40)) },
		{ "image", Variant(small_image()) },
	};
}

// An object holding every plain kind, an object written inline (it has no
// id), a reference by id to p_stored and an on-demand reference to it.
inline IAPIRef every_kind_object(const IAPIRef &p_stored) {
	IAPIRef obj(memnew(IAPIData));
	for (const auto &kv : every_plain_kind()) {
		obj->set(ustr(kv.first), kv.second);
	}
	obj->set("inline", Variant(data_object({ { "name", Variant("inner") }, { "n", Variant(7) } })));
	obj->set("by_id", Variant(p_stored));
	obj->set("on_demand", Variant(IObjOnDemand(p_stored->get_ID())));
	return obj;
}

// What a reloaded every_kind_object must hold; p_stored_id is the id of the
// object it references.
inline void expect_every_kind(const IAPIRef &p_obj, int p_stored_id, const char *p_case) {
	ASSERT_FALSE(p_obj.is_null()) << p_case;
	for (const auto &kv : every_plain_kind()) {
		Variant back = p_obj->get(ustr(kv.first));
		EXPECT_EQ(back.get_type(), kv.second.get_type()) << p_case << ": " << kv.first;
		EXPECT_EQ(hex(memory_bytes(back)), hex(memory_bytes(kv.second))) << p_case << ": " << kv.first;
	}
	IAPIRef inner = p_obj->get("inline").get_IOBJ();
	ASSERT_FALSE(inner.is_null()) << p_case;
	EXPECT_EQ(inner->get_ID(), -1) << p_case << ": an inline object has no id of its own";
	EXPECT_EQ(str(inner->get("name").get_string()), "inner") << p_case;
	EXPECT_EQ(inner->get("n").get_int(), 7) << p_case;
	IAPIRef referenced = p_obj->get("by_id").get_IOBJ();
	ASSERT_FALSE(referenced.is_null()) << p_case;
	EXPECT_EQ(referenced->get_ID(), p_stored_id) << p_case;
	EXPECT_EQ(str(referenced->get("name").get_string()), "referenced") << p_case;
	Variant od = p_obj->get("on_demand");
	EXPECT_EQ(od.get_type(), Variant::IOBJ_OD) << p_case;
	EXPECT_EQ(od.get_IOBJ_OD().get_ID(), p_stored_id) << p_case;
}

/* The store */

// A store of its own per test with the drivers start-up installs, the
// property bag and the two test types registered.
class DBTest : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		new_store();
	}
	void TearDown() override {
		if (store) {
			memdelete(store);
			store = nullptr;
		}
	}
	// Replaces the store by a new one, as a new run of the program has: every
	// handle must have been dropped.
	void new_store() {
		if (store) {
			memdelete(store);
		}
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_TRUE(store);
		store->register_type("IAPIData", IAPIData::instance_func);
		store->register_type("SharedData", SharedData::instance_func, true);
		store->register_type("SizedData", SizedData::instance_func);
	}
};

} // namespace iapi_db_test

#endif
