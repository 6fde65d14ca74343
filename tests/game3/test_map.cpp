// The map object: construction, size changes and clearing against a model, refused sizes and lengths, the editor state, the bundle index and the gameplay script.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "game3/map.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using Quorvel::Cell;
using Quorvel::Map;
using test_support::ReportCapture;

namespace {

// Checks the map as a grid of floors, columns and rows that stores its filled cells, and the state
// that hangs on it: editor settings, bundle indices, the gameplay script and the link to its
// MapData. Random writes and resizes are applied to a map and to a simple model side by side, then
// the two are compared. Refusals are checked through the captured reports, often by exact text.
// Script tests use doubles that append to one shared event log, which makes the order of load,
// instance, construct and unload visible. Tests that build a Map on the stack set up the memory
// pools first; the others derive from StoreTest.
typedef IRef<Map> MapRef;

// The new map is owned by the returned reference and dies with the last one. The default arguments
// match the values a default-constructed Map is expected to have.
MapRef make_map(float p_height = 2, float p_cell = 2, int p_floors = 100, int p_columns = 100, int p_rows = 100) {
	return iref_from_new<Map>(memnew(Map(p_height, p_cell, p_floors, p_columns, p_rows)));
}

// The casts narrow silently, so themes must fit 16 bits and orientations 8. Theme 0 is a filled
// cell; an empty one has Cell::FLOOR_EMPTY.
Cell themed(int p_theme, int p_orientation = 1) {
	Cell c;
	c.floor_theme = (uint16_t)p_theme;
	c.floor_orientation = (uint8_t)p_orientation;
	return c;
}

// The model: sizes and the themes of the filled places.
struct MapModel {
	int floors = 0;
	int columns = 0;
	int rows = 0;
	// Holds an entry for each filled place and none for an empty one, so its size is the number of
	// cells the map should store.
	std::map<std::tuple<int, int, int>, int> themes; // (floor, column, row) -> theme

	// Ranges run from 0 up to but not including the size, as in the map.
	bool inside(int f, int c, int r) const { return f >= 0 && f < floors && c >= 0 && c < columns && r >= 0 && r < rows; }
};

// The ASSERTs leave this helper alone, so a mismatch does not stop the calling test; p_step tells
// which step it came from.
void expect_matches(const MapRef &p_map, const MapModel &p_model, const std::string &p_step) {
	ASSERT_EQ(p_map->get_floor_count(), p_model.floors) << p_step;
	ReportCapture reports; // a map without floors reports its counts
	ASSERT_EQ(p_map->get_column_count(), p_model.floors ? p_model.columns : 0) << p_step;
	ASSERT_EQ(p_map->get_row_count(), p_model.floors ? p_model.rows : 0) << p_step;
	int stored = 0;
	for (int f = 0; f < p_model.floors; f++) {
		Quorvel::Floor *floor = p_map->get_floor(f);
		ASSERT_NE(floor, nullptr) << p_step;
		EXPECT_EQ(floor->get_column_count(), p_model.columns) << p_step;
		EXPECT_EQ(floor->get_row_count(), p_model.rows) << p_step;
		for (int r = 0; r < p_model.rows; r++) {
			// A row's size is the number of cells it stores, not the number of columns.
			stored += floor->get_row(r)->size();
		}
	}
	// Works together with the loop below: equal counts rule out stray cells, and the lookups
	// confirm that each expected one is there with the right theme.
	EXPECT_EQ(stored, (int)p_model.themes.size()) << p_step;
	for (const auto &e : p_model.themes) {
		int f, c, r;
		std::tie(f, c, r) = e.first;
		EXPECT_EQ(p_map->get_cell(f, c, r).floor_theme, e.second) << p_step;
	}
}

TEST(MapConstruction, ADefaultMapIsLargeEmptyAndInPlayMode) {
	test_support::ensure_memory_pools();
	Map map;
	EXPECT_EQ(map.get_floor_count(), 100);
	EXPECT_EQ(map.get_column_count(), 100);
	EXPECT_EQ(map.get_row_count(), 100);
	EXPECT_EQ(map.get_floor_height(), 2.0f);
	EXPECT_EQ(map.get_cell_size(), 2.0f);
	EXPECT_EQ(map.get_id(), -1);
	EXPECT_EQ(map.get_next_level_id(), 0);
	EXPECT_EQ(map.get_type(), "Quorvel::Map");
	EXPECT_TRUE(map.is_type("Quorvel::Map"));
	EXPECT_TRUE(map.is_type("IAPI"));
	EXPECT_TRUE(map.is_type("IObj"));
	EXPECT_FALSE(map.is_type("Node"));
	EXPECT_EQ(map.get_name(), "Map");
	EXPECT_FALSE(map.is_edit_mode());
	const Map::Edit *e = map.get_edit_data();
	EXPECT_EQ(e->floors_below_count, 30);
	EXPECT_EQ(e->floors_above_count, 30);
	EXPECT_TRUE(e->grid_visible);
	EXPECT_TRUE(e->path_visible);
	EXPECT_EQ(e->current_floor, -1);
	EXPECT_EQ(e->current_row, -1);
	EXPECT_EQ(e->current_col, -1);
	EXPECT_EQ(e->total_used_points, 0);
	EXPECT_TRUE(e->grid_color == Color(0, 0, 0, 255));
	EXPECT_TRUE(e->grid_material.is_null());
	EXPECT_EQ(map.get_bundles().size(), 0);
	EXPECT_TRUE(map.get_game_iapi().is_null());
	EXPECT_EQ(map.get_script_name(), "");
	// The first, a middle and the last floor are sampled.
	for (int f : { 0, 50, 99 }) {
		EXPECT_TRUE(map.get_floor(f)->is_empty()) << f;
	}
}

TEST(MapConstruction, SizesOutsideOneTo255AreRefused) {
	test_support::ensure_memory_pools();
	struct Case {
		int floors, columns, rows;
		const char *report;
	};
	// Each row has a single bad size, so exactly one report is due. 0 and 256 sit just outside the
	// accepted range.
	const Case cases[] = {
		{ 0, 10, 10, "Condition ' p_floors <1 || p_floors>0xFF ' failed." },
		{ 256, 10, 10, "Condition ' p_floors <1 || p_floors>0xFF ' failed." },
		{ -1, 10, 10, "Condition ' p_floors <1 || p_floors>0xFF ' failed." },
		{ 3, 0, 10, "Condition ' p_columns <1 || p_columns>0xFF ' failed." },
		{ 3, 256, 10, "Condition ' p_columns <1 || p_columns>0xFF ' failed." },
		{ 3, 10, 0, "Condition ' p_rows <1 || p_rows>0xFF ' failed." },
		{ 3, 10, 1000, "Condition ' p_rows <1 || p_rows>0xFF ' failed." },
	};
	for (const Case &k : cases) {
		std::string name = std::to_string(k.floors) + "," + std::to_string(k.columns) + "," + std::to_string(k.rows);
		ReportCapture reports;
		Map map(2, 2, k.floors, k.columns, k.rows);
		EXPECT_EQ(reports.single(), k.report) << name;
		reports.clear();
		// Refused sizes leave a map without floors. Asking for the floor count is silent, while
		// the column count answers 0 and reports, which is why the reports are cleared around it.
		EXPECT_EQ(map.get_floor_count(), 0) << name;
		EXPECT_EQ(map.get_column_count(), 0) << name;
		EXPECT_EQ(reports.single(), "Condition ' floor_count<=0 ' failed. returned: 0") << name;
		reports.clear();
		Cell c = themed(1);
		map.set_cell(0, 0, 0, &c);
		EXPECT_TRUE(map.get_cell(0, 0, 0).is_empty()) << name;
		// Two equal reports, one from the write and one from the read.
		EXPECT_EQ(reports.texts(), std::vector<std::string>(2, "Index p_floor out of size (floor_count).")) << name;
		// The rest of the map is whole.
		EXPECT_EQ(map.get_id(), -1) << name;
		EXPECT_EQ(map.get_edit_data()->floors_below_count, 30) << name;
	}
	ReportCapture reports;
	// 255 on every axis is the largest size, accepted without a report.
	Map largest(2, 2, 255, 255, 255);
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_EQ(largest.get_floor_count(), 255);
}

TEST(MapConstruction, LengthsMustBeFiniteAndPositive) {
	test_support::ensure_memory_pools();
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		float height, cell;
		int reports;
		float want_height, want_cell;
	};
	// A refused length falls back to 2 and the other one is judged by itself: (3, inf) keeps
	// height 3, takes cell size 2 and reports once, while two bad lengths report twice.
	const Case cases[] = {
		{ nan, 2, 1, 2, 2 },
		{ 3, inf, 1, 3, 2 },
		{ -inf, nan, 2, 2, 2 },
		{ 0, -1, 2, 2, 2 },
		{ 0.5f, 7.25f, 0, 0.5f, 7.25f },
	};
	for (const Case &k : cases) {
		std::string name = std::to_string(k.height) + "," + std::to_string(k.cell);
		ReportCapture reports;
		Map map(k.height, k.cell, 1, 1, 1);
		EXPECT_EQ((int)reports.texts().size(), k.reports) << name;
		EXPECT_EQ(map.get_floor_height(), k.want_height) << name;
		EXPECT_EQ(map.get_cell_size(), k.want_cell) << name;
		// A bad length does not refuse the map; the sizes still apply.
		EXPECT_EQ(map.get_floor_count(), 1) << name;
	}
}

TEST(MapCells, RandomWritesOverFloorsMatchADenseGrid) {
	test_support::ensure_memory_pools();
	const int F = 6, C = 40, R = 30;
	Map map(2, 2, F, C, R);
	// Dense copy of the map, indexed by floor, then row, then column: floor 1, column 3, row 2 is
	// (1 · 30 + 2) · 40 + 3 = 1283.
	std::vector<int> grid(F * C * R, Cell::FLOOR_EMPTY);
	std::mt19937 rng(5);
	ReportCapture reports;
	int expected_reports = 0;
	for (int i = 0; i < 30000; i++) {
		// Places up to two beyond every edge: those are refused.
		int f = (int)(rng() % (F + 4)) - 2;
		int c = (int)(rng() % (C + 4)) - 2;
		int r = (int)(rng() % (R + 4)) - 2;
		bool inside = f >= 0 && f < F && c >= 0 && c < C && r >= 0 && r < R;
		// About a third of the writes are empty, so that filled places are emptied again as well
		// as overwritten.
		int theme = rng() % 3 == 0 ? (int)Cell::FLOOR_EMPTY : (int)(rng() % 500);
		Cell cell = themed(theme);
		// A null cell must clear a place just as an empty cell does. Null is passed only when the
		// theme is empty, so the grid's value is right either way.
		map.set_cell(f, c, r, rng() % 7 == 0 && theme == Cell::FLOOR_EMPTY ? nullptr : &cell);
		if (inside) {
			grid[(f * R + r) * C + c] = theme;
		} else {
			// Each write outside the map gives exactly one report, even when the cell written is
			// empty.
			expected_reports++;
		}
	}
	EXPECT_EQ((int)reports.texts().size(), expected_reports);
	// From here on all reads are inside the map and must be silent.
	reports.clear();
	for (int f = 0; f < F; f++) {
		for (int r = 0; r < R; r++) {
			for (int c = 0; c < C; c++) {
				int want = grid[(f * R + r) * C + c];
				ASSERT_EQ(map.get_cell(f, c, r).floor_theme, want) << f << "," << c << "," << r;
				ASSERT_EQ(map.get_cell_or_empty(f, c, r).floor_theme, want) << f << "," << c << "," << r;
			}
		}
	}
	EXPECT_TRUE(reports.texts().empty());
}

TEST(MapCells, LookingBeyondTheEdgesIsSilentAndEmpty) {
	test_support::ensure_memory_pools();
	Map map(2, 2, 3, 4, 5);
	Cell c = themed(9);
	map.set_cell(0, 0, 0, &c);
	ReportCapture reports;
	// One step outside each of the six sides, each with the other two indices valid.
	for (auto p : { std::make_tuple(-1, 0, 0), std::make_tuple(0, -1, 0), std::make_tuple(0, 0, -1), std::make_tuple(3, 0, 0),
				 std::make_tuple(0, 4, 0), std::make_tuple(0, 0, 5) }) {
		Cell got = map.get_cell_or_empty(std::get<0>(p), std::get<1>(p), std::get<2>(p));
		EXPECT_TRUE(got.is_empty());
		// A default cell comes back, not a neighbour or the filled one at the origin.
		EXPECT_EQ(got.col, 0);
	}
	EXPECT_TRUE(reports.texts().empty());
	// The plain getter gives the same empty cell for the same kind of place but reports it, naming
	// the index that was out of range.
	EXPECT_TRUE(map.get_cell(3, 0, 0).is_empty());
	EXPECT_EQ(reports.single(), "Index p_floor out of size (floor_count).");
	reports.clear();
	EXPECT_EQ(map.get_floor(3), nullptr);
	EXPECT_EQ(reports.single(), "Index p_floor out of size (floor_count).");
	reports.clear();
	EXPECT_TRUE(map.get_cell(0, 4, 0).is_empty());
	EXPECT_EQ(reports.single(), "Index p_column out of size (column_count).");
}

class MapSize : public StoreTest {};

TEST_F(MapSize, ResizesAgainstAModel) {
	MapRef map = make_map(2, 2, 3, 8, 8);
	MapModel model{ 3, 8, 8, {} };
	std::mt19937 rng(11);
	for (int step = 0; step < 300; step++) {
		std::string name = "step " + std::to_string(step);
		// About one step in four resizes and the others write a cell, so cells pile up between
		// resizes.
		if (rng() % 4 == 0) {
			// Sizes from -1 to 257 per axis; outside 1..255 nothing changes.
			int axis[3];
			for (int &a : axis) {
				int pick = (int)(rng() % 6);
				// Of six picks, one gives -1 to 1, one gives 255 to 257, and the other four give 1
				// to 12. Both limits are hit often while most maps stay small enough to compare
				// after every step.
				a = pick == 0 ? (int)(rng() % 3) - 1 : pick == 1 ? 255 + (int)(rng() % 3) : 1 + (int)(rng() % 12);
			}
			ReportCapture reports;
			map->set_map_size(axis[0], axis[1], axis[2]);
			bool valid = true;
			for (int a : axis) {
				valid = valid && a >= 1 && a <= 255;
			}
			// One bad axis is enough to refuse the whole resize, and a refusal must be reported.
			EXPECT_EQ(reports.texts().empty(), valid) << name;
			if (valid) {
				// A successful resize also drops all cells, so the new model starts without
				// themes, even when the size is unchanged.
				model = MapModel{ axis[0], axis[1], axis[2], {} };
			}
		} else {
			// The remainder can equal the size, one past the last index, so some writes are
			// refused and must leave the map as it was.
			int f = (int)(rng() % (model.floors + 1));
			int c = (int)(rng() % (model.columns + 1));
			int r = (int)(rng() % (model.rows + 1));
			int theme = (int)(rng() % 20);
			Cell cell = themed(theme);
			ReportCapture reports;
			map->set_cell(f, c, r, &cell);
			if (model.inside(f, c, r)) {
				model.themes[std::make_tuple(f, c, r)] = theme;
			}
		}
		expect_matches(map, model, name);
		EXPECT_EQ(map->get_bundles().size(), 0) << name;
	}
}

class MapClear : public StoreTest {};

TEST_F(MapClear, EmptiesTheMapAndKeepsItsSize) {
	MapRef map = make_map(2, 2, 4, 9, 7);
	// Its themes stay empty through the writes below because it describes the map after the clear.
	MapModel model{ 4, 9, 7, {} };
	std::mt19937 rng(3);
	for (int i = 0; i < 500; i++) {
		int f = (int)(rng() % 4), c = (int)(rng() % 9), r = (int)(rng() % 7);
		Cell cell = themed((int)(rng() % 30));
		map->set_cell(f, c, r, &cell);
	}
	// From here the test sets a value other than the expected one in each field that clear resets,
	// and marks the ones it must keep: the next level id, the active level, the grid's visibility
	// and the item parent.
	map->set_id(42);
	map->set_next_level_id(43);
	map->set_map_name("Tower");
	map->set_description("up");
	map->set_song("wind");
	map->get_edit_data()->total_used_points = 17;
	map->edit_set_active_level(2);
	map->edit_set_grid_visible(false);
	IRef<Node> parent = iref_from_new<Node>(memnew(Node));
	// Weak references watch the children without keeping them alive. Each local child reference
	// ends with its round, which leaves the parent as the owner.
	std::vector<WeakRef<Node> > children;
	for (int i = 0; i < 3; i++) {
		IRef<Node> child = iref_from_new<Node>(memnew(Node));
		child->set_name(String::num(i));
		parent->add_child(child);
		WeakRef<Node> w;
		w = child;
		children.push_back(w);
	}
	map->set_item_parent(parent);

	map->clear();
	expect_matches(map, model, "after clear");
	EXPECT_EQ(map->get_id(), -1);
	EXPECT_EQ(map->get_next_level_id(), 43);
	EXPECT_EQ(map->get_map_name(), "");
	EXPECT_EQ(map->get_description(), "");
	EXPECT_EQ(map->get_song(), "");
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
	EXPECT_EQ(map->get_edit_data()->active_level, 2);
	EXPECT_FALSE(map->edit_is_grid_visible());
	EXPECT_TRUE(map->get_item_parent() == parent);
	// The parent node itself survives and stays attached; its children are what clear removes.
	EXPECT_EQ(parent->get_child_count(), 0);
	for (const WeakRef<Node> &w : children) {
		EXPECT_TRUE(w.is_null()); // nothing else held them
	}
	EXPECT_EQ(map->get_bundles().size(), 0);
}

TEST(MapBundles, TheIndexFollowsTheBundleGrid) {
	test_support::ensure_memory_pools();
	Map map;
	EXPECT_EQ(map.get_bundle_size_cr(), 10);
	EXPECT_EQ(map.get_bundle_size_floor(), 10);
	// Column blocks vary fastest, then row blocks, then floor blocks; each
	// axis has one block more than its cells fill.
	for (int f = 0; f < 100; f += 7) {
		for (int r = 0; r < 100; r += 9) {
			for (int c = 0; c < 100; c += 11) {
				// 100 cells in blocks of 10 fill 10 blocks, and one more makes 11 per axis, hence
				// both factors.
				int want = ((f / 10) * 11 + r / 10) * 11 + c / 10;
				// The arguments go floor, row, column, unlike the cell calls, which take floor,
				// column, row. Swapping two of them still compiles.
				ASSERT_EQ(map.get_bundle_idx(f, r, c), want);
				int bf, br, bc;
				// The way back gives the first cell of the block, not the cell asked about: floor
				// 25 comes back as 20.
				map.get_bundle_pos(want, bf, br, bc);
				EXPECT_EQ(bf, f / 10 * 10);
				EXPECT_EQ(br, r / 10 * 10);
				EXPECT_EQ(bc, c / 10 * 10);
			}
		}
	}
	// Blocks 2, 3 and 9 give (2 · 11 + 3) · 11 + 9 = 284.
	EXPECT_EQ(map.get_bundle_idx(25, 37, 99), 284);
	// Without bundles a refresh request and a cell change touch nothing else.
	map.request_bundle_refresh(0);
	Cell cell = themed(1);
	map.set_cell(1, 2, 3, &cell);
	EXPECT_EQ(map.get_bundles().size(), 0);
}

TEST(MapBundles, FarOffPlacesGiveTheGridsIndexOrNoneWhenAnIntCannotHoldIt) {
	test_support::ensure_memory_pools();
	Map map;
	// 100 floors, rows and columns in blocks of 10: an 11 x 11 x 11 grid.
	auto model = [](long long f, long long r, long long c) {
		// Worked out in long long so that the model cannot overflow where an int would. Division
		// truncates towards zero, so floor -10 is block -1 and gives index -121.
		long long idx = ((f / 10) * 11 + r / 10) * 11 + c / 10;
		// Exactly -1 stands for an index that does not fit. Other negative indices are returned as
		// they are, and places beyond the map are not refused: floor 150, row 37, column 99 gives
		// 1857.
		return idx < INT32_MIN || idx > INT32_MAX ? -1 : (int)idx;
	};
	// INT32_MIN for both row and column is needed to test the negative side of the sum; a large
	// floor or row already overflows by itself, but a large column does not, since it is not
	// multiplied.
	const int cases[][3] = {
		{ INT32_MAX, 0, 0 },
		{ 0, INT32_MAX, 0 },
		{ 0, 0, INT32_MAX },
		{ INT32_MIN, 0, 0 },
		{ 0, INT32_MIN, INT32_MIN },
		{ INT32_MAX, INT32_MAX, INT32_MAX },
		{ INT32_MIN, INT32_MIN, INT32_MIN },
		{ 177477989, 0, 0 }, // the last floor block whose index an int holds
		{ 177477990, 0, 0 }, // the first one past it
		{ -10, 0, 0 },
		{ 150, 37, 99 },
	};
	for (const auto &c : cases) {
		int want = model(c[0], c[1], c[2]);
		EXPECT_EQ(map.get_bundle_idx(c[0], c[1], c[2]), want) << c[0] << "," << c[1] << "," << c[2];
	}
	EXPECT_EQ(map.get_bundle_idx(INT32_MAX, 0, 0), -1);
	EXPECT_EQ(map.get_bundle_idx(0, 0, INT32_MAX), INT32_MAX / 10);
	// Floor block 17747798 times 121 is 2147483558, still within an int; one more block adds 121
	// and passes the limit of 2147483647.
	EXPECT_EQ(map.get_bundle_idx(177477989, 0, 0), 17747798 * 121);
}

TEST(MapEdit, SettersStoreTheEditorState) {
	test_support::ensure_memory_pools();
	Map map(2, 2, 2, 2, 2);
	// The values are all different so that two swapped fields would show. The order is floor,
	// column, row, then cursor width and height.
	map.edit_set_current_cell(1, 2, 3, 4, 5);
	map.edit_set_selection(6, 7, 8, 9, 10);
	map.edit_set_floors_visible(11, 12);
	map.edit_set_grid_color(Color(1, 2, 3, 4));
	map.edit_set_cursor_color(Color(5, 6, 7, 8));
	map.edit_set_selection_color(Color(9, 10, 11, 12));
	map.edit_set_path_visible(false);
	// The pointer refers to the map's live editor state, so the edit mode set further down can be
	// read through it.
	const Map::Edit *e = map.get_edit_data();
	EXPECT_EQ(std::vector<int>({ e->current_floor, e->current_col, e->current_row, e->cursor_width, e->cursor_height }),
			std::vector<int>({ 1, 2, 3, 4, 5 }));
	EXPECT_EQ(std::vector<int>({ e->selection_floor, e->selection_start_col, e->selection_start_row, e->selection_end_col,
					  e->selection_end_row }),
			std::vector<int>({ 6, 7, 8, 9, 10 }));
	EXPECT_EQ(e->floors_below_count, 11);
	EXPECT_EQ(e->floors_above_count, 12);
	EXPECT_TRUE(e->grid_color == Color(1, 2, 3, 4));
	EXPECT_TRUE(e->cursor_color == Color(5, 6, 7, 8));
	EXPECT_TRUE(e->selection_color == Color(9, 10, 11, 12));
	EXPECT_FALSE(e->path_visible);
	map.set_edit_mode(true);
	EXPECT_TRUE(map.is_edit_mode());
	// Setting the same mode twice must not toggle it.
	map.set_edit_mode(true);
	EXPECT_TRUE(e->edit_mode);
	map.set_edit_mode(false);
	EXPECT_FALSE(map.is_edit_mode());
}

// Script doubles registered under the scripting bridge's type name.
struct ScriptLog {
	std::vector<std::string> events;
};
// Points to the running test's log and is null between tests. The doubles write through it without
// a check, so none may be called after TearDown; maps held by a test's local references end before
// that.
ScriptLog *script_log = nullptr;

// Stands in for a running script: it logs the calls that reach it and offers one property, speed,
// and one method, jump, so a test can tell what the map passed on from what it answered itself.
class FakeInstance : public ScriptInstance {
public:
	IAPIRef owner;
	Error construct() override {
		script_log->events.push_back("construct");
		return OK;
	}
	Variant call(String p_method, const List<Variant> &) override {
		script_log->events.push_back("call " + test_support::str(p_method));
		return Variant(7);
	}
	void set(String p_path, const Variant &) override { script_log->events.push_back("set " + test_support::str(p_path)); }
	Variant get(String p_path) const override { return p_path == "speed" ? Variant(3) : Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) const override { p_list->push_back(PropertyInfo(Variant::INT, "speed")); }
	void get_method_list(List<MethodInfo> *p_list) const override { p_list->push_back(MethodInfo("jump")); }
};

// Stands in for a script file: it logs the load and hands out a FakeInstance, reading nothing from
// disk.
class FakeScript : public Script {
public:
	Error parse(const String &) override { return OK; }
	Error load(const String &p_path) override {
		script_log->events.push_back("load " + test_support::str(p_path));
		// Any path containing "missing" fails to load, which lets a test choose the failure by
		// name.
		return test_support::str(p_path).find("missing") != std::string::npos ? ERR_FILE_NOT_FOUND : OK;
	}
	IRef<ScriptInstance> instance(IAPIRef p_owner) override {
		script_log->events.push_back("instance");
		// The request is logged before this check, so an "instance" event alone does not prove
		// that an instance was made.
		if (p_owner.is_null()) {
			return IRef<ScriptInstance>();
		}
		return iref_from_new<ScriptInstance>(memnew(FakeInstance));
	}
	String get_file() const override { return ""; }
	void set_storage_mode(StorageMode) override {}
	StorageMode get_storage_mode() const override { return STORAGE_FILE; }
	void set_storage_file(String) override {}
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};

// Has the shape the store expects of a factory, and ignores both arguments.
IAPIRef make_fake_script(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(FakeScript));
}

class MapScript : public StoreTest {
protected:
	ScriptLog log;
	void SetUp() override {
		// The base comes first because it prepares the store that the type is registered in.
		StoreTest::SetUp();
		script_log = &log;
		store->register_type("ScriptLua", make_fake_script);
	}
	void TearDown() override {
		script_log = nullptr;
		StoreTest::TearDown();
	}
};

TEST_F(MapScript, AScriptIsInstancedOnTheMapAndUnloadedWhenReplaced) {
	MapRef map = make_map(2, 2, 1, 1, 1);
	map->set_script("rules/race.lua");
	// The instance is constructed after it exists, and the load comes before both.
	EXPECT_EQ(log.events, std::vector<std::string>({ "load rules/race.lua", "instance", "construct" }));
	EXPECT_EQ(map->get_script_name(), "rules/race.lua");
	ASSERT_FALSE(map->get_game_iapi().is_null());
	// What the map does not answer goes to the instance.
	EXPECT_EQ(map->get("speed").get_type(), Variant::INT);
	List<IAPI::MethodInfo> methods;
	map->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 1);
	List<IAPI::PropertyInfo> properties;
	map->get_property_list(&properties);
	// The map's own stored entries, then the instance's one, last.
	ASSERT_GE(properties.size(), 1);
	// The instance's property comes after the map's own, whose number is not fixed here.
	EXPECT_TRUE(properties[properties.size() - 1].path == "speed");
	log.events.clear();
	map->set_script("res://rules/race.lua");
	// The old instance is told to unload before the new script loads. The path reaches the script
	// as written, with its prefix.
	EXPECT_EQ(log.events, std::vector<std::string>({ "call unload", "load res://rules/race.lua", "instance", "construct" }));
	log.events.clear();
	map->clear();
	// Clearing the map unloads the script as well and forgets its name.
	EXPECT_EQ(log.events, std::vector<std::string>({ "call unload" }));
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(map->get_script_name(), "");
	log.events.clear();
	map->set_script("");
	// An empty name asks for no script, and since clear has already dropped the old one there is
	// nothing to unload either.
	EXPECT_TRUE(log.events.empty());
	methods.clear();
	map->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
}

TEST_F(MapScript, AScriptThatDoesNotLoadLeavesNone) {
	MapRef map = make_map(2, 2, 1, 1, 1);
	map->set_script("rules/race.lua");
	log.events.clear();
	ReportCapture reports;
	map->set_script("rules/missing.lua");
	EXPECT_EQ(reports.single(), "Condition ' script->load(p_script) != OK ' failed.");
	// The old script is unloaded before the new one is tried, so a failed load leaves the map with
	// no script rather than the previous one. No instance is asked for.
	EXPECT_EQ(log.events, std::vector<std::string>({ "call unload", "load rules/missing.lua" }));
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(map->get_script_name(), "");
}

TEST_F(MapScript, NamesOutsideTheGamesScriptsAreRefusedBeforeLoading) {
	MapRef map = make_map(2, 2, 1, 1, 1);
	// Absolute paths, drive letters, other schemes, a second scheme inside the path, and ways up
	// through .. with either kind of slash.
	const char *names[] = {
		"/etc/passwd", "C:/game/rules.lua", "c:rules.lua", "tex://rules.lua", "http://host/rules.lua",
		"res://../rules.lua", "rules/../../x.lua", "..", "res://a/res://b.lua", "res:///abs.lua", "\\\\server\\share.lua",
		"a\\..\\b.lua",
	};
	for (const char *name : names) {
		// Installed again each round, so that a refused name is seen to unload a script that was
		// running.
		map->set_script("rules/race.lua");
		log.events.clear();
		ReportCapture reports;
		map->set_script(name);
		EXPECT_EQ(reports.texts().size(), 1u) << name;
		// No load event may appear: the name is turned down before the script double sees it.
		EXPECT_EQ(log.events, std::vector<std::string>({ "call unload" })) << name;
		EXPECT_TRUE(map->get_game_iapi().is_null()) << name;
		EXPECT_EQ(map->get_script_name(), "") << name;
	}
}

TEST_F(MapScript, WithoutTheScriptTypeNothingIsInstanced) {
	// Replacing the store drops the type registered in SetUp, so the map finds nothing under that
	// name.
	memdelete(store);
	store = memnew(IAPI_Persist(nullptr));
	MapRef map = make_map(2, 2, 1, 1, 1);
	ReportCapture reports;
	map->set_script("rules/race.lua");
	// Just the last report is checked; others may come before it.
	EXPECT_EQ(reports.texts().back(), "Condition ' !script ' failed.");
	EXPECT_TRUE(map->get_game_iapi().is_null());
}

} // namespace

namespace {

class MapRegistry : public StoreTest {};

TEST_F(MapRegistry, AMapTakesTheSingletonAndForgetsADestroyedRegistry) {
	MapRef before = make_map(2, 2, 1, 1, 1);
	EXPECT_EQ(before->get_map_data(), nullptr); // none existed yet
	Quorvel::MapData *data = new Quorvel::MapData;
	Quorvel::MapData *other = new Quorvel::MapData;
	// Two registries exist by now, and the new map picks up the one created first.
	MapRef map = make_map(2, 2, 1, 1, 1);
	EXPECT_EQ(map->get_map_data(), data);
	map->set_map_data(other);
	EXPECT_EQ(map->get_map_data(), other);
	before->set_map_data(data);
	// Every map pointing at the destroyed registry must see null afterwards instead of a dangling
	// pointer, while a map bound to the other one is unaffected.
	delete other;
	EXPECT_EQ(map->get_map_data(), nullptr);
	EXPECT_EQ(before->get_map_data(), data);
	delete data;
	EXPECT_EQ(before->get_map_data(), nullptr);
}

TEST_F(MapRegistry, AFloorStaysAtItsAddressWhileTheMapLives) {
	MapRef map = make_map(2, 2, 4, 6, 6);
	// Raw pointers are kept across the resizes on purpose: callers may hold a floor or a row as
	// long as the map lives.
	Quorvel::Floor *third = map->get_floor(2);
	Quorvel::Row *row = third->get_row(5);
	// With two floors left, index 2 falls outside the map. Its floor is emptied rather than freed,
	// so the old pointers can still be read.
	map->set_map_size(2, 3, 3);
	// No longer one of the map's floors: empty and refusing every place.
	EXPECT_EQ(third->get_column_count(), 0);
	EXPECT_EQ(row->size(), 0);
	map->set_map_size(5, 6, 6);
	// Growing again brings the same floor and row objects back, without their earlier cells.
	EXPECT_EQ(map->get_floor(2), third);
	EXPECT_EQ(third->get_row(5), row);
	EXPECT_TRUE(third->is_empty());
	Cell c = themed(3);
	map->set_cell(2, 1, 5, &c);
	// A write through the map shows up in the row pointer taken before both resizes, so it is the
	// live row and not a leftover.
	EXPECT_EQ(row->size(), 1);
}

} // namespace
