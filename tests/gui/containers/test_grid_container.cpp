// Grid containers: the cells of visible children against a model of the row and column rules, expansion, separations, overflow, and a cache that cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gui/containers/grid_container.h"
#include "gui/containers/layout_test_support.h"

using GUI::Point;
using GUI::Rect;

using namespace layout_test;

namespace {

struct Cell {
	Point min;
	// fill applies to both axes here, while expansion is set for each axis.
	bool expand_h, expand_v, visible, fill;
};

struct GridCase {
	const char *name;
	int columns;
	int separation;
	Point size;
	std::vector<Cell> cells; // in the order of addition
};

const GridCase grid_cases[] = {
	{ "two columns, three children", 2, 2, Point(100, 60),
			{ { Point(10, 10), false, false, true, true }, { Point(20, 5), false, false, true, true },
					{ Point(7, 12), false, false, true, true } } },
	{ "three expanding columns share 10, one pixel lost", 3, 0, Point(40, 20),
			{ { Point(10, 10), true, false, true, true }, { Point(10, 10), true, false, true, true },
					{ Point(10, 10), true, false, true, true } } },
	{ "no expanding column leaves the right empty", 2, 3, Point(100, 40),
			{ { Point(10, 10), false, false, true, true }, { Point(10, 10), false, true, true, true } } },
	{ "a hidden child leaves no hole", 2, 2, Point(100, 60),
			{ { Point(10, 10), false, false, true, true }, { Point(50, 50), false, false, false, true },
					{ Point(20, 8), false, false, true, true }, { Point(5, 5), false, false, true, true } } },
	{ "a child that cannot fill is centred in its cell", 2, 2, Point(100, 60),
			{ { Point(10, 10), true, true, true, false }, { Point(30, 20), false, false, true, true } } },
	{ "smaller than the minimum overflows", 2, 2, Point(10, 10),
			{ { Point(30, 30), true, true, true, true }, { Point(30, 30), true, true, true, true } } },
	{ "one column", 1, 4, Point(50, 80),
			{ { Point(10, 10), false, true, true, true }, { Point(12, 6), false, false, true, true } } },
};

// The rules again: rows as the visible children need, min sizes with the
// separation except on the last row and column, shares of the free space.
void model_grid(const GridCase &p_case, std::vector<Rect> &r_rects, std::vector<Point> &r_told, Point &r_min) {
	// Cells are numbered by position in this list and not by order of addition, so a hidden child
	// takes no cell.
	std::vector<int> vis;
	for (size_t i = 0; i < p_case.cells.size(); i++) {
		if (p_case.cells[i].visible) {
			vis.push_back((int)i);
		}
	}
	int cols = p_case.columns;
	// Rounds up: three visible children in two columns give (3 - 1) / 2 + 1 = 2 rows. With none
	// visible there is one empty row, or no row in a single column.
	int rows = vis.empty() ? (cols == 1 ? 0 : 1) : ((int)vis.size() - 1) / cols + 1;
	std::vector<int> col_min(cols, 0), row_min(rows, 0);
	std::vector<bool> col_exp(cols, false), row_exp(rows, false);
	for (size_t k = 0; k < vis.size(); k++) {
		const Cell &c = p_case.cells[vis[k]];
		int r = (int)k / cols, col = (int)k % cols;
		// The separation is part of the track's minimum, except in the last one. In the first case
		// column 0 needs max(10, 7) + 2 = 12 and column 1 needs 20.
		int w = c.min.x + (col != cols - 1 ? p_case.separation : 0);
		int h = c.min.y + (r != rows - 1 ? p_case.separation : 0);
		col_min[col] = std::max(col_min[col], w);
		row_min[r] = std::max(row_min[r], h);
		// One expanding cell is enough to make its whole column expand.
		col_exp[col] = col_exp[col] || c.expand_h;
		row_exp[r] = row_exp[r] || c.expand_v;
	}
	auto share = [](const std::vector<int> &p_min, const std::vector<bool> &p_exp, int p_size) {
		std::vector<int> out(p_min);
		int free = p_size;
		int n = 0;
		for (size_t i = 0; i < p_min.size(); i++) {
			free -= p_min[i];
			n += p_exp[i] ? 1 : 0;
		}
		for (size_t i = 0; i < out.size(); i++) {
			// A track never goes below its minimum: with no positive rest the grid overflows.
			// Otherwise the rest is divided with truncation, so 40 - 30 = 10 over three columns
			// adds 3 to each and leaves one pixel unused.
			if (free > 0 && n > 0 && p_exp[i]) {
				out[i] += free / n;
			}
		}
		return out;
	};
	std::vector<int> col_size = share(col_min, col_exp, p_case.size.x);
	std::vector<int> row_size = share(row_min, row_exp, p_case.size.y);
	r_min = Point();
	for (int v : col_min) {
		r_min.x += v;
	}
	for (int v : row_min) {
		r_min.y += v;
	}
	// Hidden children keep these values, the same rectangle the test writes into the elements
	// before the layout.
	r_rects.assign(p_case.cells.size(), Rect(Point(-9, -9), Point(1, 1)));
	r_told.assign(p_case.cells.size(), Point());
	int y = 0;
	for (size_t k = 0; k < vis.size(); k++) {
		int r = (int)k / cols, col = (int)k % cols;
		int x = 0;
		for (int i = 0; i < col; i++) {
			x += col_size[i];
		}
		// y moves only at the first cell of a new row, by the height of the row just finished.
		if (col == 0 && r > 0) {
			y += row_size[r - 1];
		}
		// The separation included in the track is taken off again, so it stays empty beside the
		// child: a column of 12 gives a cell 10 wide.
		int w = col_size[col] - (col != cols - 1 ? p_case.separation : 0);
		int h = row_size[r] - (r != rows - 1 ? p_case.separation : 0);
		const Cell &c = p_case.cells[vis[k]];
		Rect rect(Point(x, y), Point(w, h));
		if (!c.fill) {
			// In the centring case column 0 grows from 12 to 70, so the cell is 68x60 and the
			// 10x10 child sits at 29,25.
			rect = Rect(Point(x + (w - c.min.x) / 2, y + (h - c.min.y) / 2), c.min);
		}
		r_rects[vis[k]] = rect;
		// The child is told the size of its cell even when its rectangle is smaller.
		r_told[vis[k]] = Point(w, h);
	}
}

TEST(GridContainer, CellsFollowTheRowAndColumnRules) {
	for (const GridCase &c : grid_cases) {
		GUI::GridContainer *grid = memnew(GUI::GridContainer(c.columns));
		Gui g(grid);
		grid->set_separation(c.separation);
		std::vector<SizedWidget *> kids;
		for (const Cell &cell : c.cells) {
			SizedWidget *w = memnew(SizedWidget(cell.min));
			w->set_fill_horizontal(cell.fill);
			w->set_fill_vertical(cell.fill);
			grid->add_frame(w, cell.expand_h, cell.expand_v);
			if (!cell.visible) {
				w->hide();
			}
			kids.push_back(w);
		}
		for (GUI::Container::Element *e = grid->get_element_list(); e; e = e->next) {
			// Written after all adds and hides, so only the resize below can replace it.
			e->rect = Rect(Point(-9, -9), Point(1, 1));
		}
		g.window.set_size(c.size);
		std::vector<Rect> want;
		std::vector<Point> told;
		Point min;
		model_grid(c, want, told, min);
		EXPECT_EQ(grid->get_minimum_size(), min) << c.name;
		for (size_t i = 0; i < kids.size(); i++) {
			GUI::Container::Element *e = grid->get_element_list();
			while (e && e->frame != kids[i]) {
				e = e->next;
			}
			ASSERT_TRUE(e);
			EXPECT_EQ(e->rect, want[i]) << c.name << ", child " << i << ": " << e->rect.pos.x << "," << e->rect.pos.y << " "
										<< e->rect.size.x << "x" << e->rect.size.y;
			EXPECT_EQ(kids[i]->told, told[i]) << c.name << ", child " << i;
		}
	}
}

TEST(GridContainer, SpelledOutCases) {
	// Two 10x10 children in one row, separation 2: the last column carries none.
	GUI::GridContainer *grid = memnew(GUI::GridContainer(2));
	Gui g(grid);
	grid->add_frame(memnew(BlockWidget(Point(10, 10))));
	grid->add_frame(memnew(BlockWidget(Point(10, 10))));
	// The separation is not set in this test, so the 2 in 10 + 2 + 10 is the grid's own default.
	EXPECT_EQ(grid->get_minimum_size(), Point(22, 10));
	BlockWidget *third = memnew(BlockWidget(Point(10, 10)));
	grid->add_frame(third);
	g.window.set_size(Point(22, 22));
	// The third child opens a second row, so row 0 is no longer the last and carries the
	// separation: 10 + 2 = 12.
	EXPECT_EQ(grid->get_child_pos(third), Point(0, 12)); // row 1, column 0
}

TEST(GridContainer, ColumnsBelowOneBecomeOneAndAnEmptyGridMeasuresNothing) {
	// A count of 0 must act as one column; the last expectation shows it, with b stacked under a.
	GUI::GridContainer *grid = memnew(GUI::GridContainer(0));
	Gui g(grid);
	EXPECT_EQ(grid->get_minimum_size(), Point());
	BlockWidget *hidden = memnew(BlockWidget(Point(10, 10)));
	grid->add_frame(hidden);
	hidden->hide();
	EXPECT_EQ(grid->get_minimum_size(), Point());
	// Lays out a grid whose only child is hidden, which must work without any row to place.
	g.window.set_size(Point(50, 50));
	BlockWidget *a = memnew(BlockWidget(Point(4, 4)));
	BlockWidget *b = memnew(BlockWidget(Point(4, 4)));
	grid->add_frame(a);
	grid->add_frame(b);
	EXPECT_EQ(grid->get_minimum_size(), Point(4, 4 + 2 + 4)); // one column: b below a
}

TEST(GridContainer, AHugeColumnCountIsBounded) {
	// The largest int. Keeping a record for each of that many columns would take an enormous
	// allocation, so the count has to be limited.
	GUI::GridContainer *grid = memnew(GUI::GridContainer(0x7FFFFFFF));
	Gui g(grid);
	for (int i = 0; i < 3; i++) {
		grid->add_frame(memnew(BlockWidget(Point(5, 5))));
	}
	// Every child in the first row: three columns of 5 and 2 separations.
	EXPECT_EQ(grid->get_minimum_size(), Point(3 * 5 + 3 * 2, 5));
	// The layout has to cope with the same column count as the measuring did.
	g.window.set_size(Point(100, 10));
}

TEST(GridContainer, ComputeSizesSharesOnlyAPositiveRest) {
	// The grid has no children; compute_sizes works only on the records passed to it.
	GUI::GridContainer grid(2);
	GUI::GridContainer::CacheData records[3];
	records[0].min_size = 5;
	records[1].min_size = 7;
	records[1].expand = true;
	records[2].min_size = 3;
	records[2].expand = true;
	// The rest is 30 - 15 = 15, shared by two expanding records at 7 each, with one pixel left
	// over.
	grid.compute_sizes(records, 3, 30);
	EXPECT_EQ(records[0].size, 5);
	EXPECT_EQ(records[1].size, 7 + 7);
	EXPECT_EQ(records[2].size, 3 + 7);
	// The rest is now negative, so the size falls back from 14 to the minimum of 7; sizes from the
	// earlier call must not carry over.
	grid.compute_sizes(records, 3, 4);
	EXPECT_EQ(records[1].size, 7);
	// Null records with a positive count must be turned away before any is read.
	grid.compute_sizes(nullptr, 3, 4);
}

} // namespace
