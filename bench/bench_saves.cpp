// A save of each store onto a file that exists already, in a real folder: a configuration file of 20 entries, a variant file, a map file, a local map record and an object in the file database.
#include <benchmark/benchmark.h>

#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/config_file.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_test_helpers.h"
#include "game3/map.h"
#include "game3/map_server.h"
#include "game3/variant_file.h"
#include "support/bench_main.h"
#include "support/temp_folder.h"
#include "types/global_vars.h"

namespace {

// Times repeated saves in several storage formats. Each benchmark makes a temporary folder, points
// the shared services at it through start_services, builds its data, and saves once before the
// timed loop so that the timed saves meet a file already in place. The data is built outside the
// loop, so the loop measures saving alone. The folder is declared first and so destroyed last,
// after the objects that use it.
String ustr(const std::string &p_text) {
	return String(p_text.c_str());
}

// The drivers, the object store and the settings the stores read, as start-up makes them.
void start_services(const std::string &p_resources) {
	// Both pointers live for the whole process and are filled together, so testing store answers
	// for vars too. The first benchmark to run does the full set-up; later ones only move
	// path/resources to their own folder.
	static IAPI_Persist *store = nullptr;
	static GlobalVars *vars = nullptr;
	if (store) {
		vars->set("path/resources", ustr(p_resources));
		return;
	}
	Mutex_SDL::set_as_default();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	store = memnew(IAPI_Persist(nullptr));
	store->register_type("IAPIData", IAPIData::instance_func);
	vars = memnew(GlobalVars);
	vars->set("path/resources", ustr(p_resources));
	vars->set("http_base_path", "/maps");
	vars->set("quor_version", "1.5");
}

// Reports a failure but does not leave the calling benchmark. When the untimed first save fails,
// the error set here keeps the timed loop from running at all.
void check(Error p_err, benchmark::State &p_state) {
	if (p_err != OK) {
		p_state.SkipWithError("the save failed");
	}
}

// Writes 20 entries of one section, as a game's settings are.
class SettingsWriter : public SignalTarget {
public:
	// Must be set before write_entry_signal fires, as on_write uses it without a null test.
	ConfigFile *config = nullptr;
	void on_write() {
		config->set_section("game");
		for (int i = 0; i < 20; i++) {
			config->add_entry("key" + String::num(i, 0), "value of the entry " + String::num(i, 0), "");
		}
	}
};

void BM_SaveConfigFile(benchmark::State &state) {
	test_support::TempFolder folder;
	start_services(folder.path());
	// Declared before config, which keeps its address, so that it is destroyed after it.
	FileAccessPosix file;
	ConfigFile config(&file);
	config.set_path(ustr(folder / "settings.cfg"));
	SettingsWriter writer;
	writer.config = &config;
	config.write_entry_signal.connect(Method(&writer, &SettingsWriter::on_write));
	check(config.save(), state);
	for (auto _ : state) {
		check(config.save(), state);
	}
}
BENCHMARK(BM_SaveConfigFile)->Unit(benchmark::kMicrosecond);

Variant byte_array(int p_size) {
	Variant v(Variant::BYTE_ARRAY, p_size);
	for (int i = 0; i < p_size; i++) {
		// The cast keeps the low eight bits, so the bytes repeat every 256: index 255 holds 255,
		// index 256 holds 0 again.
		v.array_set_byte(i, (uint8_t)i);
	}
	return v;
}

void BM_SaveVariantFile(benchmark::State &state) {
	test_support::TempFolder folder;
	start_services(folder.path());
	String path = ustr(folder / "values");
	VariantFile values;
	values.set("id", 4);
	values.set("name", "a saved game");
	values.set("pixels", byte_array(4096));
	check(values.save(path), state);
	for (auto _ : state) {
		check(values.save(path), state);
	}
}
BENCHMARK(BM_SaveVariantFile)->Unit(benchmark::kMicrosecond);

void BM_SaveMapFile(benchmark::State &state) {
	test_support::TempFolder folder;
	start_services(folder.path());
	String path = ustr(folder / "level.map");
	IRef<Quorvel::Map> map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2.0f, 2.0f, 4, 32, 32)));
	map->set_id(3);
	map->set_map_name("Level");
	// The temporary std::string lives until the end of this statement, so its c_str() is valid
	// while the String is built.
	map->set_description(String(std::string(4096, 'd').c_str()));
	check(map->serialize_to_file(path), state);
	for (auto _ : state) {
		check(map->serialize_to_file(path), state);
	}
}
BENCHMARK(BM_SaveMapFile)->Unit(benchmark::kMicrosecond);

void BM_StoreLocalMap(benchmark::State &state) {
	test_support::TempFolder folder;
	// Made beneath the folder given as path/resources, before the first store; mode 0700 gives
	// access to the owner only.
	mkdir((folder / "local").c_str(), 0700);
	start_services(folder.path());
	Quorvel::MapServer server("127.0.0.1", 80);
	Table<String, Variant> record;
	record["id"] = 3;
	record["map"] = byte_array(8192);
	record["notes"] = "the player's notes";
	check(server.store_local_map(record), state);
	for (auto _ : state) {
		check(server.store_local_map(record), state);
	}
}
BENCHMARK(BM_StoreLocalMap)->Unit(benchmark::kMicrosecond);

void BM_SaveToFileDatabase(benchmark::State &state) {
	test_support::TempFolder folder;
	start_services(folder.path());
	IAPI_DB_File db(ustr(folder.path()));
	// One object is built here and saved to the same path each time, so its 1024 bytes of pixels
	// are not rebuilt in the loop.
	IAPIRef obj = iapi_db_test::data_object({ { "index", Variant(1) }, { "name", Variant("item") }, { "pixels", byte_array(1024) } });
	check(db.save(obj, "/pack/item"), state);
	for (auto _ : state) {
		check(db.save(obj, "/pack/item"), state);
	}
}
BENCHMARK(BM_SaveToFileDatabase)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
