// GridContainer: the row and column records, and the cells they give the children.
#include "gui/containers/grid_container.h"

#include "gui/base/layout_math.h"
#include "os/memory.h"

namespace GUI {

// Lays the visible children out row by row in a fixed number of columns. Measuring and layout both
// start with compute_cachedatas, which rebuilds one record per row and per column; layout then
// lets compute_sizes spread the spare space over them. Both walks start at the tail of the element
// list and skip hidden children, so a cell number means the same child in each. The separation
// travels inside the minimum of every record but the last, and is taken off again when a slot is
// cut.
static bool shown(const Container::Element *p_element) {
	return p_element->frame && p_element->frame->is_visible();
}

// The visible child at or before the element, walking toward the head: from the
// tail this visits the visible children in the order of addition, cell by cell.
static Container::Element *visible_from(Container::Element *p_element) {
	while (p_element && !shown(p_element)) {
		p_element = p_element->prev;
	}
	return p_element;
}

GridContainer::GridContainer(int p_columns) {
	// Clamped to at least 1 because cell numbers are divided by columns; the count then stays
	// fixed, so column_cache is allocated just once.
	columns = p_columns < 1 ? 1 : (p_columns > MAX_COLUMNS ? MAX_COLUMNS : p_columns);
	column_cache = memnew_arr(CacheData, columns);
}

GridContainer::~GridContainer() {
	if (row_cache) {
		memdelete_arr(row_cache);
	}
	if (column_cache) {
		memdelete_arr(column_cache);
	}
}

Container::Element *GridContainer::create_new_element() {
	return memnew(GridElement);
}

void GridContainer::add_frame(Frame *p_frame, bool p_expand_h, bool p_expand_v) {
	GridElement *e = dynamic_cast<GridElement *>(add_frame_internal(p_frame, false));
	if (!e) {
		return;
	}
	e->expand_h = p_expand_h;
	e->expand_v = p_expand_v;
}

void GridContainer::set_separation(int p_separation) {
	separation = p_separation;
	check_minimum_size();
}

void GridContainer::compute_cachedatas() {
	int visible = 0;
	for (Element *e = get_element_list(); e; e = e->next) {
		visible += shown(e) ? 1 : 0;
	}
	// With no visible child: 0 rows for one column, 1 otherwise.
	rows = (visible - 1) / columns + 1;
	// The array is kept while the row count stays the same, and its contents are reset below
	// either way.
	if (row_cache && (rows != cached_rows || rows == 0)) {
		memdelete_arr(row_cache);
		row_cache = nullptr;
	}
	if (rows > 0 && !row_cache) {
		row_cache = memnew_arr(CacheData, rows);
	}
	cached_rows = rows;
	for (int i = 0; row_cache && i < rows; i++) {
		row_cache[i] = CacheData();
		// A fresh record holds -1, which would shorten the totals for a row or column without
		// children.
		row_cache[i].min_size = 0;
	}
	for (int i = 0; column_cache && i < columns; i++) {
		column_cache[i] = CacheData();
		column_cache[i].min_size = 0;
	}
	if (!row_cache || !column_cache) {
		return;
	}
	int cell = 0;
	for (Element *e = visible_from(get_element_list_end()); e; e = visible_from(e->prev), cell++) {
		int r = cell / columns;
		int c = cell % columns;
		Point m = layout_clamp(e->frame->get_minimum_size());
		int sep = layout_clamp(separation);
		if (r != rows - 1) {
			m.y += sep;
		}
		if (c != columns - 1) {
			m.x += sep;
		}
		CacheData &col = column_cache[c];
		CacheData &row = row_cache[r];
		col.min_size = m.x > col.min_size ? m.x : col.min_size;
		row.min_size = m.y > row.min_size ? m.y : row.min_size;
		GridElement *ge = dynamic_cast<GridElement *>(e);
		if (ge && ge->expand_h) {
			col.expand = true;
		}
		if (ge && ge->expand_v) {
			row.expand = true;
		}
	}
}

// With p_size 101 and minimums 30, 20 and 10, 41 is free; if two records expand, each gains 20 and
// one pixel stays unused. When p_size is below the sum of the minimums, free is negative and every
// record keeps its minimum, so the cells run past the edge.
void GridContainer::compute_sizes(CacheData *p_records, int p_count, int p_size) {
	if (!p_records || p_count <= 0) {
		return;
	}
	long long free = p_size;
	int expanding = 0;
	for (int i = 0; i < p_count; i++) {
		free -= p_records[i].min_size;
		expanding += p_records[i].expand ? 1 : 0;
	}
	for (int i = 0; i < p_count; i++) {
		CacheData &d = p_records[i];
		d.size = d.min_size;
		// The remainder of the division goes to no record.
		if (free > 0 && expanding > 0 && d.expand) {
			d.size = layout_clamp(d.size + free / expanding);
		}
	}
}

Point GridContainer::get_minimum_size_internal() {
	if (!get_element_list()) {
		return Point();
	}
	compute_cachedatas();
	long long width = 0;
	long long height = 0;
	for (int i = 0; row_cache && i < rows; i++) {
		height += row_cache[i].min_size;
	}
	// The gaps are already in the records: columns 30 and 20 wide with separation 2 sum to 32 + 20
	// = 52.
	for (int i = 0; column_cache && i < columns; i++) {
		width += column_cache[i].min_size;
	}
	return layout_clamp(width, height);
}

void GridContainer::resize_internal(const Point &p_size) {
	compute_cachedatas();
	// A cache that could not be made lays out nothing.
	if (!row_cache || !column_cache) {
		return;
	}
	compute_sizes(row_cache, rows, p_size.y);
	compute_sizes(column_cache, columns, p_size.x);
	int sep = layout_clamp(separation);
	long long pen_x = 0;
	long long pen_y = 0;
	int cell = 0;
	for (Element *e = visible_from(get_element_list_end()); e; e = visible_from(e->prev), cell++) {
		int r = cell / columns;
		int c = cell % columns;
		const CacheData &col = column_cache[c];
		const CacheData &row = row_cache[r];
		// A column of size 52 with separation 2 gives a cell 50 wide, while the pen still moves on
		// by 52, which leaves the gap.
		Point cell_size = layout_clamp((long long)col.size - (c != columns - 1 ? sep : 0), (long long)row.size - (r != rows - 1 ? sep : 0));
		e->set_rect(Rect(layout_clamp(pen_x, pen_y), cell_size));
		// Told the whole cell even when it keeps its minimum size inside it.
		e->frame->resize_tree(cell_size);
		pen_x += col.size;
		if (c == columns - 1) {
			pen_x = 0;
			pen_y += row.size;
		}
	}
}

} // namespace GUI
