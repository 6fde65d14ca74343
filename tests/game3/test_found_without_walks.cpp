// Content packs found by object and items found by their scenes' stored ids, over long random runs, against walking models kept here.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "fileio/iapi_data.h"
#include "game3/map_data.h"
#include "game3/map_item_test_support.h"
#include "support/test_support.h"
#include "types/iapi/iapi_db.h"

using map_item_test::ItemSceneRef;
using map_item_test::make_item;
using map_item_test::make_item_scene;
using map_item_test::make_map;
using map_item_test::MapRef;
using Quorvel::FloorThemeModel;
using Quorvel::MapData;
using test_support::ReportCapture;

namespace {

class FoundWithoutWalks : public map_item_test::ItemTest {};

} // namespace

// Packs registered once, twice or never, null among them, with floors added
// between: each answers the first theme slot of its first entry.
TEST_F(FoundWithoutWalks, APackAnswersTheSlotOfItsFirstEntry) {
	std::mt19937 rng(961);
	std::vector<IRef<IAPI> > packs;
	for (int i = 0; i < 40; i++) {
		packs.push_back(iref_from_new<IAPI>(memnew(IAPIData)));
	}
	packs.push_back(IRef<IAPI>());
	std::unique_ptr<MapData> data(new MapData());
	// The model: each entry's pack (its index in packs) and first slot.
	std::vector<std::pair<int, int> > entries;
	int floors = 0;
	for (int step = 0; step < 1500; step++) {
		int what = (int)(rng() % 3);
		int which = (int)(rng() % packs.size());
		if (what == 0) {
			data->add_content_pack(packs[which]);
			entries.push_back({ which, floors });
		} else if (what == 1 && floors < MapData::MAX_FLOORS - 2) {
			FloorThemeModel m;
			m.content_pack = entries.empty() ? 0 : (int)entries.size() - 1;
			data->add_floor(m);
			floors++;
		}
		ASSERT_EQ(data->get_content_pack_count(), (int)entries.size());
		for (size_t p = 0; p < packs.size(); p++) {
			int expected = -1;
			for (const auto &e : entries) {
				if (e.first == (int)p) {
					expected = e.second;
					break;
				}
			}
			ASSERT_EQ(data->get_pack_index(packs[p]), expected) << "step " << step << " pack " << p;
		}
	}
}

// Items placed, replaced, taken out and cleared, their scenes given stored
// ids by a database or made instances (which answer -1) while placed: each
// id answers the smallest key of the items whose scenes answer it.
TEST_F(FoundWithoutWalks, AnItemTypeIsFoundAtTheSmallestKeyHoldingIt) {
	std::mt19937 rng(962);
	MapRef map = make_map(3, 4, 4);
	IRef<Node> parent = scene_test::make_node<Node>("items");
	map->set_item_parent(parent);
	std::vector<ItemSceneRef> scenes;
	for (int i = 0; i < 24; i++) {
		scenes.push_back(make_item_scene());
		IAPI_DB::iapi_set_objid(IRef<IAPI>(scenes.back()), 100 + i % 6);
	}
	std::map<Quorvel::ItemMapPosition, ItemSceneRef> model;
	for (int step = 0; step < 3000; step++) {
		int f = (int)(rng() % 3), c = (int)(rng() % 4), r = (int)(rng() % 4);
		ItemSceneRef scene = scenes[rng() % scenes.size()];
		switch (rng() % 10) {
			case 0:
				map->remove_item(f, c, r);
				model.erase(Quorvel::Map::item_pos(f, c, r));
				break;
			case 1:
				IAPI_DB::iapi_set_objid(IRef<IAPI>(scene), 100 + (int)(rng() % 8));
				break;
			case 2:
				scene->set_scene_instance(!scene->is_scene_instance());
				break;
			case 3:
				if (rng() % 20 == 0) {
					map->clear();
					model.clear();
				}
				break;
			default: {
				// A scene placed elsewhere first leaves its old cell.
				if (!scene->get_map().is_null()) {
					Vector3 at = scene->get_position();
					map->remove_item((int)at.y, (int)at.x, (int)at.z);
					model.erase(Quorvel::Map::item_pos((int)at.y, (int)at.x, (int)at.z));
				}
				Quorvel::Item item = make_item(scene, 1, 0);
				map->add_item(f, c, r, item);
				model[Quorvel::Map::item_pos(f, c, r)] = scene;
				break;
			}
		}
		ASSERT_EQ(map->get_item_map().size(), model.size()) << "step " << step;
		for (int id = 99; id < 110; id++) {
			std::tuple<int, int, int> expected(-1, -1, -1);
			for (const auto &entry : model) {
				if (entry.second->get_ID() == id) {
					int ef, ec, er;
					Quorvel::Map::get_location(entry.first, ef, ec, er);
					expected = std::make_tuple(ef, ec, er);
					break;
				}
			}
			int ff, fc, fr;
			map->find_item_type(id, ff, fc, fr);
			ASSERT_EQ(std::make_tuple(ff, fc, fr), expected) << "step " << step << " id " << id;
		}
	}
	ReportCapture reports;
	int ff, fc, fr;
	map->find_item_type(-1, ff, fc, fr);
	EXPECT_EQ(reports.single(), "Condition ' p_id == -1 ' failed.");
	EXPECT_EQ(std::make_tuple(ff, fc, fr), std::make_tuple(-1, -1, -1));
	map->clear();
}
