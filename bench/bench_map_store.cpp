// A map's stored block written as every store writes it: 10 floors of 100 x 100 cells, every other cell filled from 40 floor themes of 4 content packs, each floor and pack named by its path in a file object database; into memory (uploads and the local map store) and to a map file.
#include <benchmark/benchmark.h>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "fileio/serializer_array.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "os/memory.h"
#include "support/bench_main.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"

namespace {

using Quorvel::Cell;
using Quorvel::FloorThemeModel;
using Quorvel::Map;
using Quorvel::MapData;

const int PACKS = 4, FLOORS_PER_PACK = 10;

// The store, its database and the registry the map's themes come from,
// kept for the program.
struct Content {
	test_support::TempFolder folder;
	IAPI_DB_File *db = nullptr;
	MapData *data = nullptr;

	Content() {
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
		db = memnew(IAPI_DB_File(String(folder.path().c_str())));
		store->set_db(db);
		data = memnew(MapData);
		for (int p = 0; p < PACKS; p++) {
			IAPIRef pack(memnew(IAPIData));
			for (int f = 0; f < FLOORS_PER_PACK; f++) {
				IAPIRef scene(memnew(IAPIData));
				store->save(scene, "floors/" + String::num(p * FLOORS_PER_PACK + f, 0));
				pack->set("floors/" + String::num(f, 0) + "/scene", Variant(IRef<IObj>(scene)));
			}
			store->save(pack, "packs/" + String::num(p, 0));
			data->add_content_pack(pack);
			for (int f = 0; f < FLOORS_PER_PACK; f++) {
				FloorThemeModel theme;
				theme.content_pack = p;
				theme.floor_index = f;
				data->add_floor(theme);
			}
		}
	}
};

Content &content() {
	static Content *c = new Content;
	return *c;
}

IRef<Map> half_filled_map() {
	MapData *data = content().data; // the store first: a map lives in one of its slots
	IRef<Map> map = iref_from_new<Map>(memnew(Map(2, 2, 10, 100, 100)));
	map->set_map_data(data);
	Cell c;
	for (int f = 0; f < 10; f++) {
		for (int r = 0; r < 100; r++) {
			for (int col = (f + r) % 2; col < 100; col += 2) {
				c.floor_theme = (uint16_t)((f * 7 + r + col) % (PACKS * FLOORS_PER_PACK));
				map->set_cell(f, col, r, &c);
			}
		}
	}
	return map;
}

void BM_MapBlockInMemory(benchmark::State &state) {
	IRef<Map> map = half_filled_map();
	for (auto _ : state) {
		SerializerArray writer;
		Error err = map->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE);
		if (err != OK) {
			state.SkipWithError("the map was not written");
			break;
		}
		benchmark::DoNotOptimize(writer.get_array().size());
	}
	state.SetItemsProcessed(state.iterations() * 10 * 100 * 50);
}
BENCHMARK(BM_MapBlockInMemory)->Unit(benchmark::kMillisecond);

void BM_MapFile(benchmark::State &state) {
	IRef<Map> map = half_filled_map();
	String path = String((content().folder.path() + "/level.map").c_str());
	for (auto _ : state) {
		if (map->serialize_to_file(path) != OK) {
			state.SkipWithError("the map file was not written");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * 10 * 100 * 50);
}
BENCHMARK(BM_MapFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
