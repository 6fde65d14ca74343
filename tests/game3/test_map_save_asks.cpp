// A map's save asks each content pack for the scene of each of its floors once, whichever store writes the map: a map file, the file object database or the SQL one; what the map's items reference is still listed as what it depends on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "game3/map_data.h"
#include "game3/map_item_scene.h"
#include "game3/map_server_test_support.h"
#include "os/http_peer.h"
#include "support/sqlite_object_store.h"

using map_test::str;
using Quorvel::Cell;
using Quorvel::FloorThemeModel;
using Quorvel::Item;
using Quorvel::Map;
using Quorvel::MapData;
using Quorvel::MapItemScene;

namespace {

typedef IRef<Map> MapRef;

// A content pack that counts how often it is asked for each floor's scene.
class CountingPack : public IAPIData {
	IOBJ_TYPE(CountingPack, IAPIData);

public:
	mutable std::map<std::string, int> asks;
	Variant get(String p_path) const override {
		if (p_path.left(7) == "floors/") {
			asks[p_path.utf8().get_data()]++;
		}
		return IAPIData::get(p_path);
	}
};

// An item scene whose one editable value is another stored object.
class LinkedScene : public MapItemScene {
	IOBJ_TYPE(LinkedScene, MapItemScene);

public:
	IAPIRef target;
	Variant get(String p_path) const override {
		if (p_path == "editable_values") {
			DVector<String> names;
			names.push_back("target");
			Variant v;
			v.set_string_array(names);
			return v;
		}
		if (p_path == "target") {
			return Variant(IRef<IObj>(target));
		}
		return MapItemScene::get(p_path);
	}
};

// One place a map is saved into, with the database that holds its content.
struct Store {
	const char *name;
	std::function<void(const std::string &p_folder)> open;
	std::function<Error(const MapRef &p_map, const std::string &p_folder)> save;
};

class MapSaveAsks : public map_test::MapServerFixture {
protected:
	MapData *data = nullptr;
	std::vector<IAPI_DB_File *> file_dbs;
	std::unique_ptr<test_support::SQLiteStore> sql_db;
	int stored = 0;

	void SetUp() override {
		map_test::MapServerFixture::SetUp();
		map_test::register_stored_type<CountingPack>(store);
		map_test::register_stored_type<LinkedScene>(store);
		net_test::ensure_process_clock(); // the item scenes' timed areas read it
		data = memnew(MapData);
	}
	void TearDown() override {
		memdelete(data);
		sql_db.reset();
		store->set_db(nullptr);
		for (IAPI_DB_File *db : file_dbs) {
			memdelete(db);
		}
		map_test::MapServerFixture::TearDown();
	}

	void open_file_db(const std::string &p_folder) {
		ASSERT_EQ(mkdir((p_folder + "/objects").c_str(), 0700), 0);
		file_dbs.push_back(memnew(IAPI_DB_File(str(p_folder + "/objects"))));
		store->set_db(file_dbs.back());
	}
	IAPIRef stored_object(IAPIRef p_object) {
		EXPECT_EQ(store->save(p_object, str("objects/" + std::to_string(stored++))), OK);
		return p_object;
	}

	// Each opens its database in a folder of its own; a map file names what
	// the file object database holds.
	std::vector<Store> stores() {
		return {
			{ "a map file", [this](const std::string &f) { open_file_db(f); },
					[](const MapRef &m, const std::string &f) { return m->serialize_to_file(str(f + "/level.map")); } },
			{ "the file object database", [this](const std::string &f) { open_file_db(f); },
					[this](const MapRef &m, const std::string &) { return store->save(IAPIRef(m), "maps/level"); } },
			{ "the SQL object database",
					[this](const std::string &f) { sql_db.reset(new test_support::SQLiteStore(f + "/objects.db")); },
					[this](const MapRef &m, const std::string &) { return store->save(IAPIRef(m), "/maps/level"); } },
		};
	}
};

} // namespace

TEST_F(MapSaveAsks, EachFloorOfAPackIsAskedOncePerSave) {
	int n = 0;
	for (const Store &s : stores()) {
		SCOPED_TRACE(s.name);
		std::string place = folder / ("store" + std::to_string(n++));
		ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
		s.open(place);
		// A pack of two floors, each used by cells on both floors of the map.
		CountingPack *pack = memnew(CountingPack);
		IAPIRef pack_ref(pack);
		pack->set("floors/0/scene", Variant(IRef<IObj>(stored_object(IAPIRef(memnew(IAPIData))))));
		pack->set("floors/1/scene", Variant(IRef<IObj>(stored_object(IAPIRef(memnew(IAPIData))))));
		stored_object(pack_ref);
		data->add_content_pack(pack_ref);
		int themes[2];
		for (int f = 0; f < 2; f++) {
			FloorThemeModel theme;
			theme.content_pack = data->get_content_pack_count() - 1;
			theme.floor_index = f;
			themes[f] = data->add_floor(theme);
		}
		MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 2, 4, 4)));
		map->set_map_data(data);
		map->set_id(7);
		for (int floor = 0; floor < 2; floor++) {
			for (int column = 0; column < 4; column++) {
				Cell cell;
				cell.floor_theme = (uint16_t)themes[column % 2];
				map->set_cell(floor, column, floor + 1, &cell);
			}
		}
		pack->asks.clear();
		ASSERT_EQ(s.save(map, place), OK);
		const std::map<std::string, int> once = { { "floors/0/scene", 1 }, { "floors/1/scene", 1 } };
		EXPECT_EQ(pack->asks, once);
		pack->asks.clear();
		ASSERT_EQ(s.save(map, place), OK);
		EXPECT_EQ(pack->asks, once) << "a second save asks again, once";
	}
}

TEST_F(MapSaveAsks, WhatAnItemReferencesIsADependency) {
	open_file_db(folder.path());
	IAPIRef target = stored_object(IAPIRef(memnew(IAPIData)));
	LinkedScene *scene = memnew(LinkedScene);
	IRef<MapItemScene> scene_ref = iref_from_new<MapItemScene>(scene);
	scene->target = target;
	stored_object(IAPIRef(scene_ref));
	IAPIRef pack = stored_object(IAPIRef(memnew(IAPIData)));

	MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 2, 4, 4)));
	map->set_map_data(data);
	Item item;
	item.node = scene_ref;
	item.content_pack = pack;
	map->add_item(1, 2, 3, item);
	List<int> dependencies;
	map->get_dependency_list(&dependencies);
	ASSERT_EQ(dependencies.size(), 1);
	EXPECT_EQ(dependencies.begin()->get(), target->get_ID());
}
