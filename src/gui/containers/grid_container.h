// GridContainer: children in a fixed number of columns, each column as wide as its widest child and each row as tall as its tallest; expanding ones share the free space.
#ifndef GUI_GRID_CONTAINER_H
#define GUI_GRID_CONTAINER_H

#include "gui/base/container.h"

namespace GUI {

class GridContainer : public Container {
public:
	enum {
		VCACHE_RESIZE_EVERY = 4,
		// More columns than any layout shows; a larger request is taken as this.
		MAX_COLUMNS = 1024,
	};

	// One row or one column.
	struct CacheData {
		int min_size = -1;
		bool expand = false;
		int size = 0;
	};

	class GridElement : public Element {
	public:
		bool expand_h = false;
		bool expand_v = false;
	};

private:
	CacheData *row_cache = nullptr; // absent until the first computation and while there are no rows
	CacheData *column_cache = nullptr;
	int cached_rows = 0;
	int columns;
	int rows = 0;
	int separation = 2;

public:
	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	Element *create_new_element() override;
	~GridContainer() override;

	// Adds the child in the next cell; its flags make its column and row expand.
	void add_frame(Frame *p_frame, bool p_expand_h = false, bool p_expand_v = false);
	void set_separation(int p_separation);
	// Measures the visible children into the row and column records.
	void compute_cachedatas();
	// Gives each record its min size, and the expanding ones an equal part of what is left of p_size.
	void compute_sizes(CacheData *p_records, int p_count, int p_size);

	// At least one column.
	explicit GridContainer(int p_columns = 2);
};

} // namespace GUI

#endif
