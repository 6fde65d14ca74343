// Cells, sparse rows and floors: random writes against a dense reference grid, the row's order and search, and refused places.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game3/map_floor.h"
#include "support/test_support.h"

using Quorvel::Cell;
using Quorvel::Floor;
using Quorvel::Row;
using test_support::ReportCapture;

namespace {

class FloorTest : public ::testing::Test {
protected:
	// Every Floor below is built inside a test body, so this has already run by then.
	void SetUp() override { test_support::ensure_memory_pools(); }
};

// The casts narrow the theme to 16 bits and the other two to 8, so callers must pass values that
// fit; FLOOR_EMPTY does. The column stays at the default, and the orientation defaults to 0 here,
// unlike the 2 of an empty cell.
Cell themed(int p_theme, int p_orientation = 0, int p_flags = 0) {
	Cell c;
	c.floor_theme = (uint16_t)p_theme;
	c.floor_orientation = (uint8_t)p_orientation;
	c.floor_flags = (uint8_t)p_flags;
	return c;
}

// What a reference grid keeps per place: the theme (FLOOR_EMPTY for none) and the piece's bits.
struct Expected {
	// These defaults are what a floor answers where nothing is stored, so assigning Expected()
	// models emptying a place.
	int theme = Cell::FLOOR_EMPTY;
	int orientation = 2;
	int flags = 0;
};

void expect_cell(const Cell &p_cell, const Expected &p_expected, int p_column, const std::string &p_where) {
	EXPECT_EQ(p_cell.floor_theme, p_expected.theme) << p_where;
	EXPECT_EQ(p_cell.floor_orientation, p_expected.orientation) << p_where;
	EXPECT_EQ(p_cell.floor_flags, p_expected.flags) << p_where;
	// An empty place answers the default cell, whose column is 0.
	EXPECT_EQ(p_cell.col, p_expected.theme == Cell::FLOOR_EMPTY ? 0 : p_column) << p_where;
}

// Each row holds exactly the non-empty places of the reference, ascending, once each.
void expect_rows_match(Floor &p_floor, const std::vector<Expected> &p_grid, int p_columns, int p_rows) {
	// The wanted list is built by walking the columns upwards, so one vector comparison catches a
	// missing, doubled or misplaced cell. With themes at columns 2 and 5 the row must give {2, 5};
	// {5, 2} and {2, 2, 5} both fail.
	for (int r = 0; r < p_rows; r++) {
		std::vector<int> want;
		for (int c = 0; c < p_columns; c++) {
			if (p_grid[r * p_columns + c].theme != Cell::FLOOR_EMPTY) {
				want.push_back(c);
			}
		}
		Row *row = p_floor.get_row(r);
		// A null row ends this helper before the pointer is used; the calling test itself carries
		// on.
		ASSERT_NE(row, nullptr);
		std::vector<int> got;
		for (int i = 0; i < row->size(); i++) {
			got.push_back(row->get(i).col);
		}
		EXPECT_EQ(got, want) << "row " << r;
	}
}

TEST_F(FloorTest, RandomWritesAndReadsMatchADenseGrid) {
	struct Case {
		int columns;
		int rows;
		int writes;
		double empty_share; // share of writes that empty a place
	};
	const Case cases[] = {
		{ 1, 1, 200, 0.5 },
		{ 7, 3, 2000, 0.3 },
		{ 255, 4, 20000, 0.2 },
		{ 100, 100, 20000, 0.4 },
		{ 255, 255, 30000, 0.1 },
	};
	for (const Case &k : cases) {
		// The seed depends on the size, so each case has its own repeatable sequence: 1x1 uses
		// 1242, 7x3 uses 1286.
		std::mt19937 rng(1234 + k.columns * 7 + k.rows);
		Floor floor(k.columns, k.rows);
		ASSERT_EQ(floor.get_column_count(), k.columns);
		ASSERT_EQ(floor.get_row_count(), k.rows);
		// A new grid is all Expected(), just as a new floor is all empty. Places are stored row by
		// row: with 7 columns, column 3 of row 2 is entry 17.
		std::vector<Expected> grid((size_t)k.columns * k.rows);
		std::uniform_real_distribution<double> share(0.0, 1.0);
		for (int w = 0; w < k.writes; w++) {
			// A third of the writes go to the row's edges: its first and last column.
			int column;
			// Draws 0 to 5; 0 and 1 pick the two edges, which makes the third. With one column all
			// three choices give column 0.
			int edge = (int)(rng() % 6);
			if (edge == 0) {
				column = 0;
			} else if (edge == 1) {
				column = k.columns - 1;
			} else {
				column = (int)(rng() % k.columns);
			}
			int row = (int)(rng() % k.rows);
			Expected &e = grid[(size_t)row * k.columns + column];
			if (share(rng) < k.empty_share) {
				if (rng() % 2) {
					floor.set_cell(column, row, nullptr);
				} else {
					// The orientation 1 and flags 5 must be dropped with the theme: the place has
					// to read back as the default cell, with orientation 2 and flags 0.
					Cell empty = themed(Cell::FLOOR_EMPTY, 1, 5);
					floor.set_cell(column, row, &empty);
				}
				e = Expected();
			} else {
				// Themes run from 0 to 16382 and so never hit FLOOR_EMPTY; this branch always
				// stores a cell.
				Cell c = themed((int)(rng() % 16383), (int)(rng() % 4), (int)(rng() % 64));
				c.col = (uint8_t)(rng() % 256); // the place decides the column
				floor.set_cell(column, row, &c);
				e.theme = c.floor_theme;
				e.orientation = c.floor_orientation;
				e.flags = c.floor_flags;
			}
		}
		std::string name = std::to_string(k.columns) + "x" + std::to_string(k.rows);
		// Worked out from the reference instead of assumed false, because the single place of the
		// 1x1 floor may well end on an emptying write.
		bool all_empty = true;
		for (int r = 0; r < k.rows; r++) {
			for (int c = 0; c < k.columns; c++) {
				const Expected &e = grid[(size_t)r * k.columns + c];
				all_empty = all_empty && e.theme == Cell::FLOOR_EMPTY;
				expect_cell(floor.get_cell(c, r), e, c, name + " at " + std::to_string(c) + "," + std::to_string(r));
			}
		}
		expect_rows_match(floor, grid, k.columns, k.rows);
		EXPECT_EQ(floor.is_empty(), all_empty) << name;
		floor.clear();
		EXPECT_TRUE(floor.is_empty()) << name;
	}
}

TEST_F(FloorTest, TheEmptyPlaceAnswersTheDefaultCell) {
	Floor floor(10, 10);
	Cell c = floor.get_cell(6, 3);
	EXPECT_EQ(c.floor_theme, 65535);
	EXPECT_EQ(c.floor_orientation, 2);
	EXPECT_EQ(c.floor_flags, 0);
	EXPECT_EQ(c.col, 0);
	EXPECT_TRUE(c.is_empty());
	// Theme 0 is a real theme; only the FLOOR_EMPTY value makes a cell empty.
	EXPECT_FALSE(themed(0).is_empty());
}

TEST_F(FloorTest, TheStoredColumnIsThePlaceNotTheGivenCell) {
	Floor floor(10, 10);
	Cell c = themed(3);
	// The cell claims column 9 but is written at column 5. A write that followed the cell's own
	// column would fill place 9, which the last check requires to be empty.
	c.col = 9;
	floor.set_cell(5, 2, &c);
	EXPECT_EQ(floor.get_cell(5, 2).col, 5);
	EXPECT_EQ(floor.get_cell(5, 2).floor_theme, 3);
	EXPECT_TRUE(floor.get_cell(9, 2).is_empty());
}

TEST_F(FloorTest, RowsStaySortedAndFindAnswersTheInsertionPlace) {
	Floor floor(10, 10);
	// Written out of order, so the row has to insert in front of cells it already holds.
	for (int column : { 7, 2, 4 }) {
		Cell c = themed(column);
		floor.set_cell(column, 0, &c);
	}
	Row *row = floor.get_row(0);
	ASSERT_EQ(row->size(), 3);
	EXPECT_EQ(row->get(0).col, 2);
	EXPECT_EQ(row->get(1).col, 4);
	EXPECT_EQ(row->get(2).col, 7);
	struct Probe {
		int col;
		int answer;
	};
	// The row holds 2, 4, 7. Both find(3) and find(4) answer 1, so a caller must compare the
	// column stored at the answer to tell a hit from a gap. find(9) answers 3, the row's size,
	// where no cell can be read.
	for (Probe p : { Probe{ 3, 1 }, Probe{ 9, 3 }, Probe{ 4, 1 }, Probe{ 0, 0 }, Probe{ 2, 0 }, Probe{ 7, 2 }, Probe{ 5, 2 } }) {
		EXPECT_EQ(row->find(p.col), p.answer) << "find(" << p.col << ")";
	}
	// An empty row answers -1 and not the insertion place 0, so the result must be checked before
	// it is used as an index.
	EXPECT_EQ(floor.get_row(1)->find(3), -1);
}

TEST_F(FloorTest, RewritingAColumnKeepsOneCell) {
	Floor floor(10, 10);
	Cell a = themed(1);
	Cell b = themed(2, 3, 17);
	floor.set_cell(4, 4, &a);
	floor.set_cell(4, 4, &b);
	ASSERT_EQ(floor.get_row(4)->size(), 1);
	// Theme, flags and orientation all come from the second cell; nothing of the first is merged
	// in.
	EXPECT_EQ(floor.get_cell(4, 4).floor_theme, 2);
	EXPECT_EQ(floor.get_cell(4, 4).floor_flags, 17);
	EXPECT_EQ(floor.get_cell(4, 4).floor_orientation, 3);
}

TEST_F(FloorTest, EmptyingRemovesOnlyThatCell) {
	Floor floor(10, 10);
	for (int column : { 1, 3, 5 }) {
		Cell c = themed(column);
		floor.set_cell(column, 0, &c);
	}
	Cell empty;
	floor.set_cell(2, 0, &empty); // nothing stored there
	floor.set_cell(2, 0, nullptr);
	// With 1, 3, 5 stored, column 2 would be inserted at index 1, where column 3 sits. Emptying
	// the vacant place must not take that neighbour.
	EXPECT_EQ(floor.get_row(0)->size(), 3);
	floor.set_cell(3, 0, &empty);
	ASSERT_EQ(floor.get_row(0)->size(), 2);
	EXPECT_EQ(floor.get_row(0)->get(0).col, 1);
	EXPECT_EQ(floor.get_row(0)->get(1).col, 5);
	floor.set_cell(1, 0, nullptr);
	floor.set_cell(5, 0, nullptr);
	EXPECT_EQ(floor.get_row(0)->size(), 0);
	EXPECT_TRUE(floor.is_empty());
}

TEST_F(FloorTest, SizesOutsideOneTo255AreRefused) {
	struct Case {
		int columns;
		int rows;
		const char *report; // null: a valid size
	};
	// The order of the checks shows where both sizes are bad: 0x0 is reported for its columns,
	// while 256x0 is reported for its rows, since both lower bounds are tested before the upper
	// ones.
	const Case cases[] = {
		{ 0, 10, "Condition ' p_columns<= 0 ' failed." },
		{ -3, 10, "Condition ' p_columns<= 0 ' failed." },
		{ 10, 0, "Condition ' p_rows<= 0 ' failed." },
		{ 0, 0, "Condition ' p_columns<= 0 ' failed." },
		{ 256, 10, "Condition ' p_columns > 0xFF ' failed." },
		{ 10, 256, "Condition ' p_rows > 0xFF ' failed." },
		{ 256, 0, "Condition ' p_rows<= 0 ' failed." },
		{ 255, 255, nullptr },
		{ 1, 1, nullptr },
	};
	for (const Case &k : cases) {
		std::string name = std::to_string(k.columns) + "x" + std::to_string(k.rows);
		// Must exist before the floor, whose constructor makes the report.
		ReportCapture reports;
		Floor floor(k.columns, k.rows);
		if (!k.report) {
			EXPECT_TRUE(reports.texts().empty()) << name;
			EXPECT_EQ(floor.get_column_count(), k.columns) << name;
			EXPECT_EQ(floor.get_row_count(), k.rows) << name;
			continue;
		}
		EXPECT_EQ(reports.single(), k.report) << name;
		// A refused size leaves a floor of 0 by 0, so even place 0,0 lies outside it.
		EXPECT_EQ(floor.get_column_count(), 0) << name;
		EXPECT_EQ(floor.get_row_count(), 0) << name;
		// Drops the constructor's report, so that the count below covers just the three calls that
		// follow.
		reports.clear();
		Cell c = themed(1);
		floor.set_cell(0, 0, &c);
		EXPECT_TRUE(floor.get_cell(0, 0).is_empty()) << name;
		EXPECT_EQ(floor.get_row(0), nullptr) << name;
		// One report each from set_cell, get_cell and get_row.
		EXPECT_EQ(reports.texts().size(), 3u) << name;
	}
}

TEST_F(FloorTest, PlacesOutsideTheFloorAreReportedAndChangeNothing) {
	struct Case {
		int column;
		int row;
		const char *report;
	};
	// At 9,9 both indices are out of range and the column is the one reported, so it is checked
	// first. 8 and 5 are the first indices past the end of the 8 by 5 floor.
	const Case cases[] = {
		{ -1, 0, "Index p_column out of size (column_count)." },
		{ 8, 0, "Index p_column out of size (column_count)." },
		{ 0, -1, "Index p_row out of size (row_count)." },
		{ 0, 5, "Index p_row out of size (row_count)." },
		{ 9, 9, "Index p_column out of size (column_count)." },
	};
	Floor floor(8, 5);
	for (const Case &k : cases) {
		std::string name = std::to_string(k.column) + "," + std::to_string(k.row);
		ReportCapture reports;
		Cell c = themed(7);
		floor.set_cell(k.column, k.row, &c);
		EXPECT_EQ(reports.single(), k.report) << name;
		// The write and the read each have to make exactly one report, so the first is cleared
		// before the second is made.
		reports.clear();
		EXPECT_TRUE(floor.get_cell(k.column, k.row).is_empty()) << name;
		EXPECT_EQ(reports.single(), k.report) << name;
	}
	EXPECT_TRUE(floor.is_empty());
	ReportCapture reports;
	EXPECT_EQ(floor.get_row(5), nullptr);
	EXPECT_EQ(reports.single(), "Index p_row out of size (row_count).");
}

TEST_F(FloorTest, ACopiedRowKeepsItsCellsWhenTheFloorChanges) {
	Floor floor(10, 2);
	Cell c = themed(4);
	floor.set_cell(3, 1, &c);
	Row copy = *floor.get_row(1);
	Cell d = themed(5);
	// One write changes the cell the copy was taken with, the next adds another to the same row.
	// The copy must show neither: it still has one cell with theme 4, while the floor's row has
	// two.
	floor.set_cell(3, 1, &d);
	floor.set_cell(6, 1, &d);
	ASSERT_EQ(copy.size(), 1);
	EXPECT_EQ(copy.get(0).floor_theme, 4);
	EXPECT_EQ(floor.get_row(1)->size(), 2);
}

} // namespace
