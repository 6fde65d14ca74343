// Variant files, map files and the local map store saved where a link stands under the temporary's name, saves of one path nested in a configuration file's save, and a variant file's own loads and saves nested in its save or its reads, on real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fileio/config_file.h"
#include "game3/map_server_test_support.h"
#include "game3/variant_file.h"
#include "support/file_size_limit.h"

using map_test::long_text;
using map_test::small_map;
using map_test::std_of;
using map_test::str;
using test_support::is_regular_file;
using test_support::link_target;
using test_support::names_in_folder;
using test_support::read_file;
using test_support::ReportCapture;

namespace {


// Writes many entries into the file that emits the write signal, and runs
// the nested save in the middle of them.
class Writer : public SignalTarget {
public:
	ConfigApi *config = nullptr;
	int count = 400;
	std::function<void()> nested;

	void on_write() {
		config->set_section("game");
		for (int i = 0; i < count; i++) {
			if (i == count / 2 && nested) {
				nested();
			}
			config->add_entry(("key" + std::to_string(i)).c_str(), std::string(40, 'c').c_str(), "");
		}
	}
	void attach(ConfigApi &p_config) {
		config = &p_config;
		p_config.write_entry_signal.connect(Method(this, &Writer::on_write));
	}
};

class EntryCount : public SignalTarget {
public:
	int entries = 0;
	void on_entry(String, String, String) { entries++; }
};

// An object whose getter runs a step first, as a script's getter may.
class CallingObject : public IAPI {
	IOBJ_TYPE(CallingObject, IAPI);

public:
	std::function<void()> on_get;

	void set(String, const Variant &) override {}
	Variant get(String) const override {
		if (on_get) {
			on_get();
		}
		return Variant(5);
	}
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override {
		p_list->push_back(IAPI::PropertyInfo(Variant::INT, "n"));
	}
};

// The step a stored CallingObject's creation runs, as a script's creation function may.
std::function<void()> on_creation;

IAPIRef create_calling(const String &, const Table<String, Variant> &) {
	if (on_creation) {
		on_creation();
	}
	return IAPIRef(memnew(CallingObject));
}

const char *const IN_USE = "Condition ' files_in_use.has(this) ' failed. returned: ERR_FILE_ALREADY_IN_USE";

// The names a named-value file holds, sorted.
std::vector<std::string> var_names(const VariantFile &p_file) {
	Variant list = p_file.get_var_list();
	std::vector<std::string> names;
	for (int i = 0; list.get_type() == Variant::STRING_ARRAY && i < list.size(); i++) {
		names.push_back(std_of(list.array_get_string(i)));
	}
	std::sort(names.begin(), names.end());
	return names;
}

class SavesOfOnePath : public map_test::MapServerFixture {
protected:
	Quorvel::MapServer server{ "127.0.0.1", 80 };

	// Each save, given a link to someone else's file under its temporary's
	// name: it answers OK, writes nothing through the link, leaves it as it
	// was and puts a file of its own at the path.
	void expect_link_passed_by(const std::string &p_path, const std::function<Error()> &p_save) {
		std::string victim = folder / "victim";
		test_support::write_file(victim, "someone else's");
		std::string temporary = p_path + ".saving";
		ASSERT_EQ(symlink(victim.c_str(), temporary.c_str()), 0);
		EXPECT_EQ(p_save(), OK);
		EXPECT_EQ(read_file(victim), "someone else's") << "nothing is written through the link";
		EXPECT_TRUE(is_regular_file(p_path)) << "the path holds a file of its own, not the link";
		EXPECT_EQ(link_target(temporary), victim) << "the link is left as it was";
	}
};

} // namespace

TEST_F(SavesOfOnePath, AVariantFileWritesNothingThroughALinkUnderItsTemporarysName) {
	std::string path = folder / "values";
	VariantFile vf;
	vf.set("id", 4);
	{
		ReportCapture capture; // no file held yet
		expect_link_passed_by(path, [&] { return vf.save(str(path)); });
	}
	VariantFile back;
	ASSERT_EQ(back.load(str(path)), OK);
	EXPECT_EQ(back.get("id").get_int(), 4);
}

TEST_F(SavesOfOnePath, AMapFileWritesNothingThroughALinkUnderItsTemporarysName) {
	std::string path = folder / "level.map";
	IRef<Quorvel::Map> map = small_map(3, "Linked");
	expect_link_passed_by(path, [&] { return map->serialize_to_file(str(path)); });
	IRef<Quorvel::Map> back = small_map(1, "");
	ReportCapture capture; // the empty skybox name is reported
	ASSERT_EQ(back->load_from_file(str(path)), OK);
	EXPECT_EQ(std_of(back->get_map_name()), "Linked");
}

TEST_F(SavesOfOnePath, TheLocalMapStoreWritesNothingThroughALinkUnderItsTemporarysName) {
	Table<String, Variant> record;
	record["id"] = 3;
	record["map"] = long_text(10, 'm');
	expect_link_passed_by(local_dir() + "/map_3", [&] { return server.store_local_map(record); });
	VariantFile back;
	ASSERT_EQ(back.load(str(local_dir() + "/map_3")), OK);
	EXPECT_EQ(back.get("id").get_int(), 3);
}

// A slot of the configuration file's write signal saves a variant file to
// the same path halfway through: both answer OK for whole files, and the
// path holds the configuration, moved onto it last.
TEST_F(SavesOfOnePath, AVariantFileSavedInsideAConfigurationSaveOfThePathLeavesOneWholeFile) {
	std::string path = folder / "shared";
	FileAccessPosix file;
	ConfigFile config(&file);
	config.set_path(str(path));
	Writer writer;
	writer.attach(config);
	Error inner_answer = FAILED;
	int inner_id = -1;
	writer.nested = [&] {
		VariantFile vf;
		vf.set("id", 12);
		vf.set("notes", long_text(20000, 'n'));
		ReportCapture capture; // no file held yet
		inner_answer = vf.save(str(path));
		VariantFile back;
		if (back.load(str(path)) == OK) {
			inner_id = back.get("id").get_int();
		}
	};
	ASSERT_EQ(config.save(), OK);
	EXPECT_EQ(inner_answer, OK);
	EXPECT_EQ(inner_id, 12) << "the inner save wrote a whole file";

	ConfigFile reader(&file);
	reader.set_path(str(path));
	EntryCount count;
	reader.read_entry_signal.connect(Method3<String, String, String>(&count, &EntryCount::on_entry));
	ASSERT_EQ(reader.load(), OK);
	EXPECT_EQ(count.entries, writer.count) << "the outer save wrote a whole file";
	EXPECT_EQ(read_file(path).substr(0, 8), "\n[game]\n");
	EXPECT_EQ(names_in_folder(folder.path()), (std::vector<std::string>{ "local", "shared" }));
}

TEST_F(SavesOfOnePath, TheLocalListingPassesByEveryTemporaryOfASave) {
	Table<String, Variant> record;
	record["id"] = 2;
	record["map"] = long_text(4, 'm');
	record["name"] = "Two";
	ASSERT_EQ(server.store_local_map(record), OK);
	// Whole copies of the record under temporary names, as saves in progress leave them.
	std::string stored = read_file(local_dir() + "/map_2");
	for (const char *name : { "map_2.saving", "map_2.saving.1", "map_7.saving.12" }) {
		test_support::write_file(local_dir() + "/" + name, stored);
	}
	EXPECT_EQ(std_of(server.get_local_listing()), "return {\n\t{ id = [[2]], name = [[Two]], },\n}");
}

// An object's getter, reached by the save, saves and loads the same file
// (each refused), clears it and sets a name: the save writes every value it
// was asked for, and then the object holds only the name set after the
// clear, and no file, as after a clear at any other time.
TEST_F(SavesOfOnePath, AVariantFileClearedInsideItsOwnSaveIsClearedOnceTheSaveHasWritten) {
	std::string path = folder / "values";
	VariantFile vf;
	vf.set("id", 4);
	{
		ReportCapture capture; // no file held yet
		ASSERT_EQ(vf.save(str(path)), OK);
	}
	store->register_type("CallingObject", create_calling);
	IRef<CallingObject> object = iref_from_new<CallingObject>(memnew(CallingObject));
	std::vector<Error> nested;
	bool kept_while_saving = false;
	object->on_get = [&] {
		if (nested.empty()) {
			nested.push_back(vf.save(str(path)));
			nested.push_back(vf.load(str(path)));
			vf.clear();
			kept_while_saving = vf.has_var("id") && vf.has_var("last");
			vf.set("after", "set after the clear");
		}
	};
	vf.set("object", Variant(IObjRef(object)));
	vf.set("last", "kept");
	ReportCapture capture;
	ASSERT_EQ(vf.save(str(path)), OK);
	EXPECT_EQ(nested, (std::vector<Error>{ ERR_FILE_ALREADY_IN_USE, ERR_FILE_ALREADY_IN_USE }));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ IN_USE, IN_USE }));
	EXPECT_TRUE(kept_while_saving) << "the save's values stay while it runs";
	EXPECT_EQ(var_names(vf), (std::vector<std::string>{ "after" }));
	EXPECT_EQ(std_of(vf.get("after").get_string()), "set after the clear");
	VariantFile back;
	ASSERT_EQ(back.load(str(path)), OK);
	EXPECT_EQ(var_names(back), (std::vector<std::string>{ "id", "last", "object" })) << "the save wrote what it was asked";
	EXPECT_EQ(back.get("id").get_int(), 4);
	EXPECT_EQ(std_of(back.get("last").get_string()), "kept");
	EXPECT_EQ(names_in_folder(folder.path()), (std::vector<std::string>{ "local", "values" }));

	capture.clear();
	object->on_get = nullptr;
	ASSERT_EQ(vf.save(str(path)), OK);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !file ' failed." })) << "the clear let go of the file";
	ASSERT_EQ(back.load(str(path)), OK);
	EXPECT_EQ(var_names(back), (std::vector<std::string>{ "after" }));
}

// A value's creation, reached by the read of that value on demand, reads
// another value of the file (which works), loads and saves the file (each
// refused) and clears it: the outer read goes on where it was and gives its
// value whole, and then the object is empty; the file stays as it was.
TEST_F(SavesOfOnePath, AVariantFileClearedInsideAReadOfItsValueIsClearedOnceTheReadHasGivenIt) {
	store->register_type("CallingObject", create_calling);
	std::string path = folder / "values";
	{
		VariantFile out;
		out.set("before", "first");
		Variant objects(Variant::VARIANT_ARRAY, 2);
		objects.array_set(0, Variant(IObjRef(iref_from_new<CallingObject>(memnew(CallingObject)))));
		objects.array_set(1, Variant("after the object"));
		out.set("objects", objects);
		ReportCapture capture; // no file held yet
		ASSERT_EQ(out.save(str(path)), OK);
	}
	std::string stored = read_file(path);
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path)), OK);
	std::vector<Error> nested;
	std::string inner_value;
	bool kept_while_reading = false;
	on_creation = [&] {
		if (nested.empty()) {
			inner_value = std_of(vf.get("before").get_string());
			nested.push_back(vf.save(str(path)));
			nested.push_back(vf.load(str(path)));
			vf.clear();
			kept_while_reading = vf.has_var("before") && vf.has_var("objects");
		}
	};
	ReportCapture capture;
	Variant objects = vf.get("objects");
	on_creation = nullptr;
	EXPECT_EQ(nested, (std::vector<Error>{ ERR_FILE_ALREADY_IN_USE, ERR_FILE_ALREADY_IN_USE }));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ IN_USE, IN_USE }));
	EXPECT_EQ(inner_value, "first");
	EXPECT_TRUE(kept_while_reading) << "the file's names stay while the read runs";
	ASSERT_EQ(objects.get_type(), Variant::VARIANT_ARRAY);
	ASSERT_EQ(objects.size(), 2);
	EXPECT_EQ(std_of(objects.array_get(1).get_string()), "after the object") << "the outer read went on where it was";
	EXPECT_EQ(var_names(vf), std::vector<std::string>{}) << "cleared once the read ended";
	EXPECT_FALSE(vf.has_var("objects"));
	EXPECT_EQ(read_file(path), stored);
}

// The same clear, from the creation of each value that load_all_values reads:
// the walk over the names reads every one, and then the object is empty.
TEST_F(SavesOfOnePath, AVariantFileClearedWhileItLoadsAllItsValuesIsClearedOnceAllAreRead) {
	store->register_type("CallingObject", create_calling);
	std::string path = folder / "values";
	{
		VariantFile out;
		out.set("a", Variant(IObjRef(iref_from_new<CallingObject>(memnew(CallingObject)))));
		out.set("b", Variant(IObjRef(iref_from_new<CallingObject>(memnew(CallingObject)))));
		out.set("c", "text");
		ReportCapture capture; // no file held yet
		ASSERT_EQ(out.save(str(path)), OK);
	}
	VariantFile vf;
	ASSERT_EQ(vf.load(str(path)), OK);
	int creations = 0;
	on_creation = [&] {
		creations++;
		vf.clear();
	};
	ReportCapture capture;
	vf.load_all_values();
	on_creation = nullptr;
	EXPECT_EQ(creations, 2);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{});
	EXPECT_EQ(var_names(vf), std::vector<std::string>{});
}
