// Map items: keys, random edits of cells and items against a model with the point budget after every step, placement matrices, refused places and parameter lists, finding items, notifying them, clearing, and the skybox.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game3/map_item_test_support.h"
#include "scene/main/scene_main_loop.h"
#include "support/test_support.h"

using map_item_test::expected_placement;
using map_item_test::ItemSceneRef;
using map_item_test::make_item;
using map_item_test::make_item_scene;
using map_item_test::make_map;
using map_item_test::MapRef;
using Quorvel::Cell;
using Quorvel::Item;
using Quorvel::Map;
using test_support::ReportCapture;

namespace {

// Adds a new item of its own scene at the place.
ItemSceneRef place(const MapRef &p_map, int p_floor, int p_column, int p_row, int p_points, unsigned p_orientation,
		ItemSceneRef p_node = ItemSceneRef()) {
	// Callers that need the scene beforehand, to set its id or watch its signals, pass their own;
	// the others get a new one. Either way it is returned, so that the caller can check it
	// afterwards.
	if (p_node.is_null()) {
		p_node = make_item_scene();
	}
	Item item = make_item(p_node, p_points, p_orientation);
	p_map->add_item(p_floor, p_column, p_row, item);
	return p_node;
}

Variant string_array(std::initializer_list<const char *> p_names) {
	// The array gets its full size here and is then filled by index, so i must advance once per
	// name.
	Variant v(Variant::STRING_ARRAY, (int)p_names.size());
	int i = 0;
	for (const char *n : p_names) {
		v.array_set_string(i++, String(n));
	}
	return v;
}

Variant variant_array(std::initializer_list<Variant> p_values) {
	// Stays a VARIANT_ARRAY whatever the elements are, the type that add_item demands for
	// parameter values.
	Variant v(Variant::VARIANT_ARRAY, (int)p_values.size());
	int i = 0;
	for (const Variant &e : p_values) {
		v.array_set(i++, e);
	}
	return v;
}

class MapItems : public map_item_test::ItemTest {
protected:
	MapRef map;
	IRef<Node> parent;

	void SetUp() override {
		map_item_test::ItemTest::SetUp();
		// 6 floors, 9 columns and 7 rows, with unequal measures, so that swapped axes show up as
		// wrong places or matrices.
		map = make_map(6, 9, 7, 2.5f, 1.5f);
		parent = scene_test::make_node<Node>("items");
		map->set_item_parent(parent);
	}
	void TearDown() override {
		// The map is released before its item parent, and both before the base fixture is torn
		// down.
		map.clear();
		parent.clear();
		map_item_test::ItemTest::TearDown();
	}
};

TEST(MapItemKeys, KeysPackFloorColumnAndRowInOneByteEach) {
	struct Case {
		int floor, column, row;
		// The floor is the lowest byte, then the column, then the row: 2 + 3 * 256 + 4 * 65536 =
		// 262914. Each index keeps only its low 8 bits, so floor 256 gives the key of floor 0 and
		// floor -1 that of floor 255. A key alone cannot show that a place was out of range.
		unsigned key;
	} cases[] = {
		{ 2, 3, 4, 262914 },
		{ 0, 0, 0, 0 },
		{ 255, 255, 255, 0xFFFFFF },
		{ 256, 0, 0, 0 },
		{ 1, 257, 0, 1 | 1 << 8 },
		{ -1, 0, 0, 255 },
	};
	for (const Case &c : cases) {
		std::string name = std::to_string(c.floor) + "," + std::to_string(c.column) + "," + std::to_string(c.row);
		EXPECT_EQ(Map::item_pos(c.floor, c.column, c.row), c.key) << name;
		// Started at a value no key can give, so an output left unwritten fails the checks.
		int f = -9, col = -9, r = -9;
		Map::get_location(c.key, f, col, r);
		// What comes back is the wrapped index, not the one passed in: the key made from floor 256
		// gives floor 0.
		EXPECT_EQ(f, (int)(c.key & 255)) << name;
		EXPECT_EQ(col, (int)((c.key >> 8) & 255)) << name;
		EXPECT_EQ(r, (int)((c.key >> 16) & 255)) << name;
	}
}

// The model: cell themes and the items by place.
struct ModelItem {
	// The scene expected at the place. Comparing it by identity tells a replaced item from the new
	// one even if points and orientation agree.
	ItemSceneRef node;
	int points;
	unsigned orientation;
};

// Floor, column, row, in the order of the map's own arguments.
typedef std::tuple<int, int, int> Place;

// The ASSERT lines leave only this helper, so a caller in a loop has to test HasFatalFailure() to
// stop at the first bad step.
void expect_items_match(const MapRef &p_map, const IRef<Node> &p_parent, const std::map<Place, ModelItem> &p_items,
		const std::string &p_step) {
	int budget = 0;
	for (const auto &e : p_items) {
		// The budget is summed afresh from the model each time, so an error in the map's running
		// total shows at the step that makes it.
		budget += e.second.points;
	}
	ASSERT_EQ(p_map->edit_get_total_used_points(), budget) << p_step;
	ASSERT_EQ(p_map->get_item_map().size(), p_items.size()) << p_step;
	// Equal counts mean that no scene of a replaced or removed item still hangs under the parent.
	ASSERT_EQ(p_parent->get_child_count(), (int)p_items.size()) << p_step;
	for (const auto &e : p_items) {
		int f, c, r;
		std::tie(f, c, r) = e.first;
		ASSERT_TRUE(p_map->has_item(f, c, r)) << p_step;
		Item got = p_map->get_item(f, c, r);
		EXPECT_TRUE(got.node == e.second.node) << p_step;
		EXPECT_EQ(got.points, e.second.points) << p_step;
		EXPECT_EQ(got.orientation, e.second.orientation) << p_step;
		const ItemSceneRef &node = e.second.node;
		EXPECT_TRUE(node->get_parent() == p_parent) << p_step;
		EXPECT_TRUE(node->get_map() == p_map) << p_step;
		// The scene's position holds column, floor, row, while the key of the model is floor,
		// column, row.
		EXPECT_EQ(node->get_position(), Vector3((float)c, (float)f, (float)r)) << p_step;
		EXPECT_EQ(node->get_orientation(), (int)e.second.orientation) << p_step;
		// The expected matrix comes from the test support and not from the map's own placement
		// method. The small tolerance leaves room for float rounding.
		matrix_model::M4 want = expected_placement(f, c, r, e.second.orientation, p_map->get_floor_height(), p_map->get_cell_size());
		EXPECT_LT(want.relative_distance(node->get_local_matrix()), 1e-6) << p_step;
	}
}

TEST_F(MapItems, RandomEditsMatchAModelOfCellsAndItems) {
	// A fixed seed, so that a failing step number can be run again.
	std::mt19937 rng(4242);
	const int floors = map->get_floor_count(), columns = map->get_column_count(), rows = map->get_row_count();
	std::map<Place, int> cells;
	std::map<Place, ModelItem> items;
	auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
	for (int step = 0; step < 1500; step++) {
		std::string name = "step " + std::to_string(step);
		Place at(pick(floors), pick(columns), pick(rows));
		int f, c, r;
		std::tie(f, c, r) = at;
		// Out of ten draws, 0 and 1 write a cell, 2 to 4 add an item, 5 and 6 turn one, 7 and 8
		// remove one, and 9 tries a place off the map.
		int what = pick(10);
		if (what < 2) {
			Cell cell;
			// Two times in three a theme from 0 to 39 is written. Otherwise the untouched default
			// cell goes in, which is empty and so clears the place.
			if (pick(3)) {
				cell.floor_theme = (uint16_t)pick(40);
				cells[at] = cell.floor_theme;
			} else {
				cells.erase(at);
			}
			map->set_cell(f, c, r, &cell);
		} else if (what < 5) {
			ItemSceneRef node = make_item_scene();
			Item item = make_item(node, pick(12), (unsigned)pick(4));
			if (pick(4) == 0) {
				// A malformed parameter list: the item stays and counts.
				ReportCapture reports;
				// One name against a nil value list: this must give one report, and the item is
				// still stored with its points.
				map->add_item(f, c, r, item, string_array({ "visible" }), Variant());
				EXPECT_EQ(reports.texts().size(), 1u) << name;
			} else {
				map->add_item(f, c, r, item);
			}
			// Overwrites any entry the place had, so the next check requires the old scene to be
			// gone and its points taken back.
			items[at] = ModelItem{ node, item.points, item.orientation };
		} else if (what < 7) {
			// A turn: the stored item placed again with another orientation.
			Item item = map->get_item(f, c, r);
			// An empty place answers an item without a scene; there is nothing to turn there.
			if (!item.node.is_null()) {
				// Adds 1 to 3 modulo 4, so the orientation always changes: from 1 it goes to 2, 3
				// or 0.
				item.orientation = (item.orientation + 1 + pick(3)) % 4;
				// The same scene is added again where it already stands. Its points must count
				// once and it must remain a single child of the parent.
				map->add_item(f, c, r, item);
				items[at].orientation = item.orientation;
			}
		} else if (what < 9) {
			// Often there is no item here; the removal must then change nothing, just as the erase
			// does in the model.
			map->remove_item(f, c, r);
			items.erase(at);
		} else {
			// Places off the map are refused and change nothing.
			ReportCapture reports;
			// One past the end in each direction, one negative floor, and floor 256 + f. That last
			// one has the same key as the picked place, so a map that checked only keys would
			// replace the item there.
			int off[][3] = { { floors, 0, 0 }, { 0, columns, 0 }, { 0, 0, rows }, { -1, 0, 0 }, { 256 + f, c, r } };
			const int *o = off[pick(5)];
			place(map, o[0], o[1], o[2], 3, 0);
			EXPECT_EQ(reports.texts().size(), 1u) << name;
		}
		expect_items_match(map, parent, items, name);
		if (HasFatalFailure()) {
			return;
		}
	}
	// Cells are compared once, after all steps, which also shows that the item edits left them
	// alone.
	for (const auto &e : cells) {
		int f, c, r;
		std::tie(f, c, r) = e.first;
		EXPECT_EQ(map->get_cell(f, c, r).floor_theme, e.second);
	}
}

TEST_F(MapItems, AnItemIsPlacedAtItsCellsCentreAndTurned) {
	MapRef m = make_map(3, 4, 5, 2, 2);
	IRef<Node> p = scene_test::make_node<Node>("p");
	m->set_item_parent(p);
	ItemSceneRef node = make_item_scene();
	Item item = make_item(node, 0, 1);
	m->add_item(1, 2, 3, item);
	Matrix4 local = node->get_local_matrix();
	// With cell size and floor height both 2, column 2 has its centre at 2.5 * 2 = 5 and row 3 at
	// 3.5 * 2 = 7. Floor 1 lies at height 2, with no half step added.
	EXPECT_EQ(local.get_translation(), Vector3(5, 2, 7));
	EXPECT_LT(expected_placement(1, 2, 3, 1, 2, 2).relative_distance(local), 1e-6);
	EXPECT_LT(expected_placement(1, 2, 3, 1, 2, 2).relative_distance(m->get_position_for_item(1, 2, 3, 1)), 1e-6);
}

TEST_F(MapItems, ReplacingAnItemTakesBackTheOldPoints) {
	place(map, 1, 1, 1, 5, 0);
	EXPECT_EQ(map->edit_get_total_used_points(), 5);
	Item second = make_item(make_item_scene(), 3, 0);
	map->add_item(1, 1, 1, second);
	// 3 and not 8: the 5 points of the old item go before the new ones are added.
	EXPECT_EQ(map->edit_get_total_used_points(), 3);
	EXPECT_EQ(parent->get_child_count(), 1);
}

TEST_F(MapItems, AnItemWithoutASceneEmptiesItsCell) {
	place(map, 2, 2, 2, 4, 0);
	ReportCapture reports;
	Item empty;
	// These points must never reach the budget, since the item has no scene.
	empty.points = 9;
	map->add_item(2, 2, 2, empty);
	EXPECT_EQ(reports.single(), "Condition ' !p_item.node ' failed.");
	// The call is reported, yet it still takes out the item that was there, with its 4 points and
	// its scene.
	EXPECT_FALSE(map->has_item(2, 2, 2));
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
	EXPECT_EQ(parent->get_child_count(), 0);
}

TEST_F(MapItems, ParametersAreSetOnTheSceneAndMalformedListsAreReported) {
	struct Case {
		const char *name;
		Variant names, values;
		const char *report; // null: applied
	};
	Variant two = string_array({ "script", "name" });
	// The names are looked at first: nil names mean no parameters, so the value 3 in the last case
	// is not reported though it is no array. Names may come as strings or as variants.
	Case cases[] = {
		{ "applied", two, variant_array({ Variant(), Variant("lamp") }), nullptr },
		{ "applied, names as variants", variant_array({ Variant("name") }), variant_array({ Variant("lamp") }), nullptr },
		{ "size mismatch", two, variant_array({ Variant() }), "Condition ' p_param_values.size() != p_param_names.size() ' failed." },
		{ "values not an array", two, Variant(3), "Condition ' p_param_values.get_type() != Variant::VARIANT_ARRAY ' failed." },
		{ "names nil", Variant(), Variant(3), nullptr },
	};
	int column = 0;
	for (Case &c : cases) {
		ItemSceneRef node = make_item_scene();
		// Starts under another name, so that "lamp" can only come from the parameters.
		node->set_name("item");
		ReportCapture reports;
		Item item = make_item(node, 2, 0);
		int before = map->edit_get_total_used_points();
		map->add_item(0, column, 0, item, c.names, c.values);
		EXPECT_TRUE(map->has_item(0, column, 0)) << c.name;
		// A malformed list spoils only the parameters: the item is in the map and its 2 points
		// count in every case.
		EXPECT_EQ(map->edit_get_total_used_points(), before + 2) << c.name;
		bool named = c.names.get_type() != Variant::NIL;
		if (c.report) {
			EXPECT_EQ(reports.single(), c.report) << c.name;
		} else {
			EXPECT_TRUE(reports.texts().empty()) << c.name;
		}
		// On a size mismatch no parameter is set at all, not even those that have a value.
		EXPECT_EQ(node->get_name() == String("lamp"), named && !c.report) << c.name;
		map->remove_item(0, column, 0);
		EXPECT_EQ(map->edit_get_total_used_points(), before) << c.name;
		column++;
	}
}

TEST_F(MapItems, PlacesBeyondTheKeyRangeHoldNoItem) {
	// Sits at key 0, the key that each of the places with a 256 below wraps to. Without a range
	// check they would find this item, and the removal would take it.
	place(map, 0, 0, 0, 1, 0);
	EXPECT_TRUE(map->has_item(0, 0, 0));
	EXPECT_FALSE(map->has_item(256, 0, 0));
	EXPECT_TRUE(map->get_item(0, 256, 0).node.is_null());
	map->remove_item(0, 0, 256);
	EXPECT_TRUE(map->has_item(0, 0, 0));
	EXPECT_EQ(map->edit_get_total_used_points(), 1);
}

TEST_F(MapItems, ItemsLeftOffTheMapByAResizeCanStillBeRemoved) {
	// The last place of the 6 x 9 x 7 map, so the smaller size leaves it outside in all three
	// directions.
	place(map, 5, 8, 6, 7, 0);
	map->set_map_size(2, 3, 4);
	EXPECT_TRUE(map->has_item(5, 8, 6));
	// Removal has to go by the item table and not by the current size, or the item and its 7
	// points could never be taken out.
	map->remove_item(5, 8, 6);
	EXPECT_FALSE(map->has_item(5, 8, 6));
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
}

// A resize keeps every item, off the new size too; the stored form names
// only the items whose places a stored map can name, so what the writer gives
// the reader places again.
TEST_F(MapItems, AResizeKeepsEveryItemAndStoresThoseOnTheNewSize) {
	struct Spot {
		int floor, column, row, points;
	};
	// The points are powers of two, so a wrong total tells which items are missing; all six
	// together make 63.
	const std::vector<Spot> spots = { { 0, 3, 3, 1 }, { 0, 1, 1, 2 }, { 5, 0, 0, 4 }, { 1, 8, 0, 8 }, { 1, 0, 6, 16 },
		{ 4, 2, 3, 32 } };
	struct Case {
		int floors, columns, rows;
	} cases[] = { { 1, 2, 2 }, { 1, 4, 4 }, { 5, 9, 7 }, { 6, 8, 7 }, { 6, 9, 6 }, { 2, 3, 4 }, { 6, 9, 7 }, { 8, 12, 12 } };
	for (const Case &c : cases) {
		std::string what = std::to_string(c.floors) + " x " + std::to_string(c.columns) + " x " + std::to_string(c.rows);
		// Back to the full size first, because add_item would refuse the spots that the last case
		// left off the map.
		map->set_map_size(6, 9, 7);
		std::vector<ItemSceneRef> nodes;
		for (const Spot &s : spots) {
			nodes.push_back(place(map, s.floor, s.column, s.row, s.points, 0));
		}
		map->set_map_size(c.floors, c.columns, c.rows);
		List<IAPI::PropertyInfo> properties;
		map->get_property_list(&properties);
		std::set<std::string> stored;
		for (int p = 0; p < properties.size(); p++) {
			stored.insert(properties[p].path.utf8().get_data());
		}
		int points = 0;
		for (size_t i = 0; i < spots.size(); i++) {
			const Spot &s = spots[i];
			// At 1 x 2 x 2 only the spot (0, 1, 1) is on the map, so of the six only "item/65792"
			// and its properties may be listed.
			bool on = s.floor < c.floors && s.column < c.columns && s.row < c.rows;
			points += s.points;
			EXPECT_TRUE(map->has_item(s.floor, s.column, s.row)) << what << ": item " << i;
			EXPECT_EQ(nodes[i]->get_parent() == parent, true) << what << ": item " << i << "'s scene";
			std::string name = "item/" + std::to_string(Map::item_pos(s.floor, s.column, s.row));
			EXPECT_EQ(stored.count(name), on ? 1u : 0u) << what << ": " << name;
			EXPECT_EQ(stored.count(name + "/properties"), on ? 1u : 0u) << what << ": " << name << "/properties";
		}
		// Items off the new size still count towards the budget.
		EXPECT_EQ(map->edit_get_total_used_points(), points) << what;
		// Empties the places for the next case, which puts new scenes at the same spots.
		map->clear();
	}
}

TEST_F(MapItems, WithoutAnItemParentTheItemIsKeptButHangsNowhere) {
	// A map of its own, since the fixture's has an item parent already.
	MapRef m = make_map(2, 2, 2);
	ItemSceneRef node = make_item_scene();
	place(m, 1, 1, 1, 6, 2, node);
	EXPECT_TRUE(m->has_item(1, 1, 1));
	EXPECT_TRUE(node->get_parent().is_null());
	EXPECT_EQ(m->edit_get_total_used_points(), 6);
}

TEST_F(MapItems, RemovingAnItemDetachesItsScriptBeforeItLeavesItsParent) {
	ItemSceneRef node = make_item_scene();
	std::vector<std::string> seen;
	struct Watch : SignalTarget {
		// Hides the outer vector of the same name, so the test links the two by pointer before
		// anything is recorded.
		std::vector<std::string> *seen;
		ItemSceneRef node;
		void on_set(const String &p_path, const Variant &p_value) {
			if (p_path == "script") {
				// Records the type of the value together with whether the scene has a parent at
				// that moment, which makes the order of the two steps visible.
				seen->push_back(std::string("script ") + (p_value.get_type() == Variant::STRING ? "string" : "other") +
						(node->get_parent().is_null() ? " detached" : " attached"));
			}
		}
	} watch;
	watch.seen = &seen;
	watch.node = node;
	// Connected before the item is added, so a script write made while adding would be recorded
	// too and break the count of one.
	node->layer_set_signal.connect(Method2<const String &, const Variant &>(&watch, &Watch::on_set));
	place(map, 3, 3, 3, 0, 0, node);
	map->remove_item(3, 3, 3);
	ASSERT_EQ(seen.size(), 1u);
	// The script is overwritten with a string while the scene is still under its parent. If the
	// parent were left first, this would end in "detached".
	EXPECT_EQ(seen[0], "script string attached");
	EXPECT_TRUE(node->get_parent().is_null());
	// Drops the reference the watch itself holds on the scene.
	watch.node.clear();
}

TEST_F(MapItems, FindingAnItemByItsStoredIdTakesTheSmallestKey) {
	struct Placed {
		int floor, column, row, id;
	} placed[] = { { 4, 1, 2, 70 }, { 0, 5, 2, 70 }, { 1, 0, 3, 70 }, { 2, 2, 1, 71 } };
	// The item with the smallest key is placed first but has the highest floor, so a search
	// ordered by floor would answer (0, 5, 2) instead.
	for (const Placed &p : placed) {
		ItemSceneRef node = make_item_scene();
		node->set_ID(p.id);
		place(map, p.floor, p.column, p.row, 0, 0, node);
	}
	int f, c, r;
	// The keys for id 70 are 131332 for (4, 1, 2), 132352 for (0, 5, 2) and 196609 for (1, 0, 3).
	map->find_item_type(70, f, c, r);
	// Row first, then column, then floor: (4, 1, 2) has the smallest key.
	EXPECT_EQ(std::make_tuple(f, c, r), std::make_tuple(4, 1, 2));
	// An id that no item has sets all three outputs to -1 without an error, so callers must check
	// them before use.
	map->find_item_type(99, f, c, r);
	EXPECT_EQ(std::make_tuple(f, c, r), std::make_tuple(-1, -1, -1));
	{
		ReportCapture reports;
		// -1 is refused as an id with a report; the outputs are still set to -1.
		map->find_item_type(-1, f, c, r);
		EXPECT_EQ(reports.single(), "Condition ' p_id == -1 ' failed.");
		EXPECT_EQ(std::make_tuple(f, c, r), std::make_tuple(-1, -1, -1));
	}
	// Moves the item parent, to show that find_item_pos answers the cell's place with the parent's
	// transform applied, unlike get_position_for_item.
	parent->set_local_matrix(scene_test::translated(10, 20, 30));
	Vector3 at = map->find_item_pos(71);
	Vector3 cell = map->get_position_for_item(2, 2, 1, 0).get_translation();
	EXPECT_EQ(at, cell + Vector3(10, 20, 30));
	// A missing item gives the zero vector, which cannot be told from an item that really stands
	// at the origin.
	EXPECT_EQ(map->find_item_pos(99), Vector3());
}

// Counts the calls of "edit_mode_changed" that reach each item.
TEST_F(MapItems, NotifyingReachesEveryItemOnlyWithAnItemParent) {
	std::vector<ItemSceneRef> nodes;
	// Has its full size from the start, because the counters keep pointers to its elements and
	// growing it would break them.
	std::vector<int> calls(3, 0);
	struct Counter : SignalTarget {
		int *count;
		void on_call(const String &p_method, const List<Variant> &, Variant &) {
			if (p_method == "edit_mode_changed") {
				(*count)++;
			}
		}
	} counters[3];
	for (int i = 0; i < 3; i++) {
		nodes.push_back(make_item_scene());
		counters[i].count = &calls[i];
		nodes[i]->layer_call_signal.connect(
				Method3<const String &, const List<Variant> &, Variant &>(&counters[i], &Counter::on_call));
		place(map, i, i, i, 0, 0, nodes[i]);
	}
	map->set_edit_mode(true);
	map->edit_set_active_level(2);
	map->edit_set_floors_visible(1, 1);
	// The mode is already on, yet the items are told again: the map notifies on every call, which
	// makes four. Leaving out repeated states is up to the item scene.
	map->set_edit_mode(true);
	EXPECT_EQ(calls, std::vector<int>(3, 4));
	// The items remain in the map, but without an item parent the notification is skipped, so the
	// counts stay at 4.
	map->set_item_parent(IRef<Node>());
	map->notify_items();
	EXPECT_EQ(calls, std::vector<int>(3, 4));
}

TEST_F(MapItems, ClearingEmptiesTheTableTheBudgetAndTheItemParent) {
	for (int i = 0; i < 4; i++) {
		place(map, i, i, i, i + 1, 0);
	}
	// A child that belongs to no item; clearing the map empties the parent completely and takes
	// this one too.
	parent->add_child(scene_test::make_node<Node>("other"));
	map->clear();
	EXPECT_TRUE(map->get_item_map().empty());
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
	EXPECT_EQ(parent->get_child_count(), 0);
	// Clearing takes the contents but keeps the size.
	EXPECT_EQ(map->get_floor_count(), 6);
}

// An item out of the map, whether removed or cleared, has its scene at no
// place, of no map and under no parent: also one that hangs under an item
// parent the map had before, or under the parent it had when it was added.
TEST_F(MapItems, AnItemTakenOutLeavesItsSceneUnplacedWhereverItHung) {
	struct Case {
		const char *what;
		bool cleared; // else removed
	};
	const Case cases[] = { { "removed", false }, { "cleared", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ItemSceneRef under_first = make_item_scene();
		place(map, 1, 2, 3, 1, 0, under_first);
		IRef<Node> second = scene_test::make_node<Node>("second");
		// Changing the item parent does not move the items already placed, so under_first stays
		// below the old one.
		map->set_item_parent(second);
		ItemSceneRef under_second = make_item_scene();
		place(map, 2, 2, 3, 1, 0, under_second);
		IRef<Node> own = scene_test::make_node<Node>("own");
		ItemSceneRef under_own = make_item_scene();
		// The scene has a parent before it is added, and add_item does not take it from there; the
		// item is stored all the same.
		own->add_child(under_own);
		{
			test_support::ReportCapture refused; // (its own parent keeps it)
			place(map, 3, 2, 3, 1, 0, under_own);
		}
		// Checks the setup: the scenes really hang under different parents, so the removal cannot
		// rely on the current item parent.
		ASSERT_TRUE(under_first->get_parent() == parent);
		ASSERT_TRUE(under_own->get_parent() == own);
		if (c.cleared) {
			map->clear();
		} else {
			map->remove_item(1, 2, 3);
			map->remove_item(2, 2, 3);
			map->remove_item(3, 2, 3);
		}
		EXPECT_TRUE(map->get_item_map().empty());
		const std::pair<const char *, ItemSceneRef> scenes[] = { { "under the first parent", under_first },
			{ "under the second parent", under_second }, { "under its own parent", under_own } };
		for (const auto &scene : scenes) {
			EXPECT_TRUE(scene.second->get_parent().is_null()) << scene.first;
			// The link to the map has to be cleared explicitly here, since the map is still alive
			// and a weak link would go on finding it.
			EXPECT_TRUE(scene.second->get_map().is_null()) << scene.first;
			EXPECT_EQ(scene.second->get_position(), Vector3(-1, -1, -1)) << scene.first;
		}
		// Puts the fixture's parent back, because the next case expects its first item under it.
		map->set_item_parent(parent);
	}
}

TEST_F(MapItems, DestroyingTheMapLeavesItemScenesUnderTheParent) {
	ItemSceneRef node = make_item_scene();
	place(map, 1, 2, 3, 1, 0, node);
	map.clear();
	// The parent owns a reference of its own to the scene, so the scene outlives the map; just its
	// link to the map goes null.
	EXPECT_TRUE(node->get_parent() == parent);
	EXPECT_TRUE(node->get_map().is_null());
}

TEST_F(MapItems, TheSkyboxHangsUnderTheSceneRoot) {
	SceneMainLoop loop;
	IRef<SceneNode> root = scene_test::make_node<SceneNode>("root");
	// The skybox is hung under this root, so the tree must be set before the map is given one.
	loop.set_scene_tree(root);
	IRef<SceneNode> a = scene_test::make_node<SceneNode>("a");
	IRef<SceneNode> b = scene_test::make_node<SceneNode>("b");
	map->set_skybox(a);
	EXPECT_TRUE(a->get_parent() == IRef<Node>(root));
	// Replacing takes the old skybox from the root before the new one counts; setting null below
	// only takes the old one off.
	map->set_skybox(b);
	EXPECT_TRUE(a->get_parent().is_null());
	EXPECT_TRUE(b->get_parent() == IRef<Node>(root));
	EXPECT_TRUE(map->get_skybox() == b);
	map->set_skybox(IRef<SceneNode>());
	EXPECT_TRUE(b->get_parent().is_null());
	EXPECT_TRUE(map->get_skybox().is_null());
	map->set_skybox(a);
	// Destroying the map does not detach the skybox, so the test takes it from the root by hand
	// afterwards.
	map.clear();
	EXPECT_TRUE(a->get_parent() == IRef<Node>(root));
	root->remove_child(a);
	// Releases the tree while the loop is still alive.
	loop.set_scene_tree(IRef<SceneNode>());
}

TEST_F(MapItems, WithoutASceneTreeTheSkyboxIsOnlyStored) {
	IRef<SceneNode> a = scene_test::make_node<SceneNode>("a");
	// No main loop exists in this test, so there is no root to hang it under; the map just keeps
	// the reference.
	map->set_skybox(a);
	EXPECT_TRUE(map->get_skybox() == a);
	EXPECT_TRUE(a->get_parent().is_null());
}

} // namespace
