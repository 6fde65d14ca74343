// Cells, sparse rows and floors: lookups by binary search in a row's sorted cells.
#include "game3/map_floor.h"

#include <string.h>

#include "os/memory.h"
#include "types/typedefs.h"

namespace Quorvel {

namespace {

// The binary search over a row's sorted cells: the index of column p_col, or
// on a miss the index of the first greater column (p_size when none is).
int search(const Cell *p_cells, int p_size, int p_col) {
	int lo = 0;
	int hi = p_size - 1;
	int mid = 0;
	while (lo <= hi) {
		mid = (lo + hi) / 2;
		int col = p_cells[mid].col;
		if (p_col == col) {
			return mid;
		}
		if (p_col < col) {
			hi = mid - 1;
		} else {
			lo = mid + 1;
		}
	}
	int at = p_col > p_cells[mid].col ? mid + 1 : mid;
	return at > p_size ? p_size : at;
}

} // namespace

int Row::find(int p_col) const {
	// An empty row has no block: answered without taking a lock.
	if (get_mid().is_null()) {
		return -1;
	}
	read_lock();
	const Cell *cells = read();
	int size = this->size();
	int at = (cells && size > 0) ? search(cells, size, p_col) : -1;
	read_unlock();
	return at;
}

Floor::Floor(int p_columns, int p_rows) {
	rows = memnew_arr(Row, MAX_SIZE);
	reset(p_columns, p_rows);
}

void Floor::reset(int p_columns, int p_rows) {
	clear();
	column_count = 0;
	row_count = 0;
	ERR_FAIL_COND(p_columns<= 0);
	ERR_FAIL_COND(p_rows<= 0);
	ERR_FAIL_COND(p_columns > 0xFF);
	ERR_FAIL_COND(p_rows > 0xFF);
	if (!rows) {
		return; // the allocator has reported
	}
	column_count = p_columns;
	row_count = p_rows;
}

void Floor::detach() {
	clear();
	column_count = 0;
	row_count = 0;
}

Floor::~Floor() {
	if (rows) {
		memdelete_arr(rows);
	}
}

bool Floor::check_position(int p_column, int p_row) const {
	ERR_FAIL_INDEX_V(p_column, column_count, false);
	ERR_FAIL_INDEX_V(p_row, row_count, false);
	return true;
}

Row *Floor::get_row(int p_row) {
	ERR_FAIL_INDEX_V(p_row, row_count, nullptr);
	return &rows[p_row];
}

Cell Floor::get_cell(int p_column, int p_row) const {
	if (!check_position(p_column, p_row)) {
		return Cell();
	}
	const Row &row = rows[p_row];
	if (row.get_mid().is_null()) {
		return Cell(); // most rows of a map are empty
	}
	Cell found;
	row.read_lock();
	const Cell *cells = row.read();
	int size = row.size();
	if (cells && size > 0) {
		int at = search(cells, size, p_column);
		if (at < size && cells[at].col == p_column) {
			found = cells[at];
		}
	}
	row.read_unlock();
	return found;
}

void Floor::set_cell(int p_column, int p_row, const Cell *p_cell) {
	if (!check_position(p_column, p_row)) {
		return;
	}
	Row &row = rows[p_row];
	int size = row.size();
	int at = row.find(p_column);

	if (p_cell && !p_cell->is_empty()) {
		Cell stored = *p_cell;
		stored.col = (uint8_t)p_column;
		bool present = false;
		if (at >= 0 && at < size) {
			present = row.get(at).col == p_column;
		}
		if (present) {
			row.set(at, stored);
			return;
		}
		if (at < 0) {
			at = size;
		}
		if (row.resize(size + 1) != OK) {
			return;
		}
		row.write_lock();
		Cell *cells = row.write();
		if (cells) {
			// Cells are plain bytes: the later ones move up by one slot.
			memmove(&cells[at + 1], &cells[at], (size_t)(size - at) * sizeof(Cell));
			cells[at] = stored;
		}
		row.write_unlock();
		return;
	}

	if (at >= 0 && at < size && row.get(at).col == p_column) {
		// remove() moves the later cells down; the last removal frees the block.
		row.remove(at);
	}
}

bool Floor::is_empty() const {
	for (int i = 0; i < row_count; i++) {
		if (rows[i].size() > 0) {
			return false;
		}
	}
	return true;
}

void Floor::clear() {
	if (!rows) {
		return;
	}
	for (int i = 0; i < row_count; i++) {
		rows[i].clear();
	}
}

} // namespace Quorvel
