// Cells, sparse rows and floors: the block grid that a map stacks into storeys.
#ifndef MAP_FLOOR_H
#define MAP_FLOOR_H

#include <stdint.h>

#include "types/dvector.h"

namespace Quorvel {

// Quarter-turn orientations of cells and items, then the two vertical sides.
enum CellOrientation {
	CELL_RIGHT = 0,
	CELL_BACK = 1,
	CELL_LEFT = 2,
	CELL_FRONT = 3,
	CELL_TOP = 4,
	CELL_BOTTOM = 5,
	CELL_ORIENTATION_MAX = 6,
};

// Block shapes of floor themes; cells take theirs from their theme.
enum FloorType {
	TYPE_BOX = 0,
	TYPE_HALF_BLOCK = 1,
	TYPE_FLOOR = 2,
	TYPE_FLOOR_NONE = 3, // a theme that produces no geometry
	FLOOR_TYPE_MAX = 4,
};

// One position of a floor: a theme slot, or FLOOR_EMPTY.
struct Cell {
	enum {
		FLOOR_EMPTY = 0xFFFF,
	};

	uint8_t floor_flags : 6; // kept for the floor piece, not read by the map
	uint8_t floor_orientation : 2; // a CellOrientation of 0-3
	uint16_t floor_theme; // slot in MapData, or FLOOR_EMPTY
	uint8_t col; // the column within its row

	// The empty cell: every lookup of an empty or invalid place answers this
	// one, so its column is 0 whatever column was asked for.
	Cell() :
			floor_flags(0), floor_orientation(CELL_LEFT), floor_theme(FLOOR_EMPTY), col(0) {}
	Cell(const Cell &p_from) = default;
	Cell &operator=(const Cell &p_from) = default;

	bool is_empty() const { return floor_theme == FLOOR_EMPTY; }
};

// One floor row: only its non-empty cells, sorted by column, each column once.
class Row : public DVector<Cell> {
public:
	// The index of the cell in column p_col; on a miss the index where that
	// column would be inserted (the row's size when every column is smaller);
	// -1 for an empty row.
	int find(int p_col) const;
};

// One storey of a map: row_count rows of column_count columns.
class Floor {
	friend class Map;

	enum {
		MAX_SIZE = 0xFF, // a cell keeps its column in 8 bits
	};

	int column_count = 0;
	int row_count = 0;
	// Room for the largest floor, made once: a row stays at its address for
	// the floor's whole life, whatever size the floor is given later, so that
	// what a script holds of it never points at freed memory.
	Row *rows = nullptr;

	// Empties the floor and gives it a new size (checked as the constructor checks it).
	void reset(int p_columns, int p_rows);
	// Empties the floor and makes it 0 x 0: a floor the map no longer uses
	// refuses every place.
	void detach();

	// False, after the index report, when the position lies outside the floor.
	bool check_position(int p_column, int p_row) const;

public:
	enum {
		DEFAULT_COLUMNS = 100,
		DEFAULT_ROWS = 100,
	};

	int get_column_count() const { return column_count; }
	int get_row_count() const { return row_count; }
	// The row, or null after a report when p_row is outside the floor.
	Row *get_row(int p_row);
	// A copy of the cell stored at the place, or Cell() for an empty place
	// and (after a report) for a place outside the floor.
	Cell get_cell(int p_column, int p_row) const;
	// Stores a copy of the cell with its column set to p_column; a null or
	// empty cell empties the place. A place outside the floor changes nothing.
	void set_cell(int p_column, int p_row, const Cell *p_cell);
	// True when no row holds a cell.
	bool is_empty() const;
	// Empties every row; the size stays.
	void clear();

	// Each axis must be 1..255 (a cell keeps its column in 8 bits); otherwise
	// the floor reports and is left 0 x 0, refusing every place.
	Floor(int p_columns = DEFAULT_COLUMNS, int p_rows = DEFAULT_ROWS);
	~Floor();
	Floor(const Floor &) = delete;
	Floor &operator=(const Floor &) = delete;
};

} // namespace Quorvel

#endif
