// Cells, sparse rows and floors: lookups by binary search in a row's sorted cells.
#include "game3/map_floor.h"

#include <string.h>

#include "os/memory.h"
#include "types/typedefs.h"

namespace Quorvel {

int Row::find(int p_col) const {
	int size = this->size();
	if (size == 0) {
		return -1;
	}
	read_lock();
	const Cell *cells = read();
	if (!cells) {
		read_unlock();
		return -1;
	}
	int lo = 0;
	int hi = size - 1;
	int mid = 0;
	while (lo <= hi) {
		mid = (lo + hi) / 2;
		int col = cells[mid].col;
		if (p_col == col) {
			read_unlock();
			return mid;
		}
		if (p_col < col) {
			hi = mid - 1;
		} else {
			lo = mid + 1;
		}
	}
	// The insertion place: after the last probe when the column is greater.
	int at = mid;
	if (p_col > cells[mid].col) {
		at++;
	}
	read_unlock();
	return at > size ? size : at;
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
	int size = row.size();
	if (size == 0) {
		return Cell();
	}
	int at = row.find(p_column);
	if (at < 0 || at >= size) {
		return Cell();
	}
	Cell found = row.get(at);
	return found.col == p_column ? found : Cell();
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
