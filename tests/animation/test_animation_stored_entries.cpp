// A stored animation whose creation parameter "track_names" no longer reads as such (a letter changed) is damage for a load from either object database and inline in a value, not an animation without its tracks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "animation/animation.h"
#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "support/fresh_process_store.h"
#include "support/object_tables.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

// Writes what an animation of two keyed tracks writes, under the creation
// parameter's name given: "track_names" as the engine writes it, or the name
// as a damaged store holds it.
class StoredAnimationForm : public IAPI {
	// Stored as the type it stands for.
	IOBJ_TYPE_NAMED("Animation", StoredAnimationForm, IAPI);

public:
	String names_param = "track_names";

	void set(String, const Variant &) override {}
	Variant get(String p_path) const override {
		if (p_path == names_param) {
			DVector<String> names;
			names.push_back("hips");
			names.push_back("arm");
			Variant v;
			v.set_string_array(names);
			return v;
		}
		if (p_path == "length") {
			return 2.0;
		}
		if (p_path.find("/name") >= 0) {
			return String(p_path == "tracks/0/name" ? "hips" : "arm");
		}
		if (p_path.find("/loc_keys") >= 0) {
			DVector<double> key;
			for (double r : { 0.5, 1.0, 2.0, 3.0 }) {
				key.push_back(r);
			}
			Variant v;
			v.set_real_array(key);
			return v;
		}
		return Variant();
	}
	void get_property_list(List<PropertyInfo> *p_list) const override {
		p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, names_param, PropertyInfo::USAGE_CREATION_PARAM));
		p_list->push_back(PropertyInfo(Variant::REAL, "length"));
		for (int i = 0; i < 2; i++) {
			String base = "tracks/" + String::num(i) + "/";
			p_list->push_back(PropertyInfo(Variant::STRING, base + "name"));
			p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, base + "loc_keys"));
		}
	}
};

enum Holder {
	STORED_ITSELF, // the animation is the stored object
	INLINE_IN_A_VALUE, // a stored bag holds it inline (written without an id)
};

class AnimationStoredEntries : public test_support::ProgramStoreTest {
protected:
	TempFolder folder;
	IAPI_DB_File *file_db = nullptr;

	void close_database() {
		if (file_db) {
			store->set_db(nullptr);
			memdelete(file_db);
			file_db = nullptr;
		}
		test_support::ProgramStoreTest::TearDown();
		store = nullptr;
		db = nullptr;
		client = nullptr;
	}
	void TearDown() override { close_database(); }

	// A store over a database of its own in a folder of its own.
	void open_database(bool p_sqlite, const std::string &p_name) {
		std::string place = folder.path() + "/" + p_name;
		mkdir(place.c_str(), 0755);
		ASSERT_TRUE(test_support::make_object_database(place + "/objects.db"));
		open(place + "/objects.db");
		if (!p_sqlite) {
			FileAccessPosix::set_as_default();
			DirAccessDirent::set_as_default();
			std::string objects = place + "/objects";
			mkdir(objects.c_str(), 0755);
			file_db = memnew(IAPI_DB_File(String::utf8(objects.c_str())));
			store->set_db(file_db);
		}
	}

	// Saves the form under the name given, at a path of its own, and loads it back.
	IAPIRef save_and_load(Holder p_holder, const char *p_names_param) {
		String path = String("anims/") + p_names_param;
		IRef<StoredAnimationForm> form = iref_from_new<StoredAnimationForm>(memnew(StoredAnimationForm));
		form->names_param = p_names_param;
		if (p_holder == STORED_ITSELF) {
			EXPECT_EQ(store->save(IAPIRef(form), path), OK);
			form = IRef<StoredAnimationForm>();
			return store->load(path);
		}
		IRef<IAPIData> bag = iref_from_new<IAPIData>(memnew(IAPIData));
		bag->set("walk", Variant(IObjRef(form)));
		EXPECT_EQ(store->save(IAPIRef(bag), path), OK);
		bag = IRef<IAPIData>();
		form = IRef<StoredAnimationForm>();
		IAPIRef loaded = store->load(path);
		if (loaded.is_null()) {
			return loaded;
		}
		return IAPIRef(loaded->get("walk").get_IOBJ());
	}
};

TEST_F(AnimationStoredEntries, TracksNamedWithoutTheirParameterAreDamage) {
	for (bool sqlite : { true, false }) {
		for (Holder holder : { STORED_ITSELF, INLINE_IN_A_VALUE }) {
			std::string what = std::string(sqlite ? "SQLite" : "file") + (holder == STORED_ITSELF ? ", stored itself" : ", inline");
			SCOPED_TRACE(what);
			open_database(sqlite, std::string(sqlite ? "sqlite" : "file") + (holder == STORED_ITSELF ? "_itself" : "_inline"));
			{
				// The control: the block as the engine writes it loads whole.
				IRef<Animation> whole = save_and_load(holder, "track_names");
				ASSERT_FALSE(whole.is_null());
				ASSERT_EQ(whole->get_track_count(), 2);
				EXPECT_EQ(whole->get("tracks/1/loc_keys").size(), 4);
				EXPECT_EQ(whole->get_length(), 2.0f);
			}
			for (const char *renamed : { "track_nXmes", "track_names2", "Track_names" }) {
				ReportCapture reports;
				IAPIRef loaded = save_and_load(holder, renamed);
				EXPECT_TRUE(loaded.is_null()) << renamed;
				EXPECT_NE(store->get_load_error(), OK) << renamed;
			}
			close_database();
		}
	}
}

} // namespace
