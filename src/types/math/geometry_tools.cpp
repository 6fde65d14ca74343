// GeometryTools: separating a triangle soup into closed objects and wrapping it into a voxel hull.
// Sections, in order:
//   Face grouping
//   Geometry wrapping
//   The cell grid and wrap_geometry
#include "types/math/geometry_tools.h"

#include "os/memory.h"
#include "types/string/rstring.h"
#include "types/variant.h"

/* Face grouping */

// Below this squared distance the float distance may still be under 0.00001;
// above it, it cannot be. Saves the square root on almost every comparison.
static const real_t EDGE_MATCH_SQUARED_BOUND = 4e-10f;

static bool points_match(const Vector3 &p_a, const Vector3 &p_b) {
	if (p_a.squared_distance_to(p_b) >= EDGE_MATCH_SQUARED_BOUND) {
		return false;
	}
	return p_a.distance_to(p_b) < 0.00001;
}

// Links every pair of coinciding, oppositely directed edges. True (after the
// report) when an edge would be linked a second time.
static bool link_edges(GeometryTools::_FaceClassify *p_faces, int p_len) {
	for (int i = 0; i < p_len; i++) {
		for (int j = i + 1; j < p_len; j++) {
			for (int l = 0; l < 3; l++) {
				const Vector3 &a = p_faces[i].triangle.vertex[l];
				const Vector3 &b = p_faces[i].triangle.vertex[(l + 1) % 3];
				for (int m = 0; m < 3; m++) {
					const Vector3 &c = p_faces[j].triangle.vertex[m];
					const Vector3 &d = p_faces[j].triangle.vertex[(m + 1) % 3];
					if (!points_match(a, d) || !points_match(b, c)) {
						continue;
					}
					if (p_faces[i].links[l].face != -1 || p_faces[j].links[m].face != -1) {
						ERR_PRINT("already linked\n");
						return true;
					}
					p_faces[i].links[l].face = j;
					p_faces[i].links[l].edge = m;
					p_faces[j].links[m].face = i;
					p_faces[j].links[m].edge = l;
				}
			}
		}
	}
	return false;
}

bool GeometryTools::_group_face(_FaceClassify *p_faces, int len, int p_index, int p_group, _GroupFrame *p_stack) {
	ERR_FAIL_INDEX_V(p_index, len, false);
	if (p_faces[p_index].group >= 0) {
		return false;
	}
	// The recursion of a depth-first flood, with its frames in the caller's
	// array: each triangle enters it once, so len frames always suffice.
	p_faces[p_index].group = p_group;
	int depth = 0;
	p_stack[0].face = p_index;
	p_stack[0].link = 0;
	while (depth >= 0) {
		_GroupFrame &frame = p_stack[depth];
		if (frame.link == 3) {
			depth--;
			continue;
		}
		int i = frame.link++;
		int neighbour = p_faces[frame.face].links[i].face;
		if (neighbour < 0 || neighbour >= len) {
			// The flood stops at this triangle's first unlinked edge.
			ERR_PRINT("Index p_faces[p_index].links[i].face out of size (len).");
			depth--;
			continue;
		}
		if (p_faces[neighbour].group >= 0) {
			continue;
		}
		p_faces[neighbour].group = p_group;
		depth++;
		p_stack[depth].face = neighbour;
		p_stack[depth].link = 0;
	}
	return true;
}

// Numbers the objects from 0 in the order of their lowest-indexed valid
// triangle and answers how many there are; -1 when no stack could be had.
static int group_objects(GeometryTools::_FaceClassify *p_faces, int p_len) {
	GeometryTools::_GroupFrame *stack = memnew_arr_template<GeometryTools::_GroupFrame>(p_len, "");
	if (!stack) {
		return -1;
	}
	int group = 0;
	for (int i = 0; i < p_len; i++) {
		if (!p_faces[i].valid || p_faces[i].group >= 0) {
			continue;
		}
		p_faces[i].group = group;
		for (int k = 0; k < 3; k++) {
			GeometryTools::_group_face(p_faces, p_len, p_faces[i].links[k].face, group, stack);
		}
		group++;
	}
	memdelete_arr(stack);
	return group;
}

// Every object's list sized once and filled, valid triangles only, in input order.
static DVector<DVector<Face3> > collect_objects(const GeometryTools::_FaceClassify *p_faces, int p_len, int p_groups) {
	DVector<DVector<Face3> > objects;
	DVector<int> counts;
	if (p_groups == 0 || objects.resize(p_groups) || counts.resize(p_groups)) {
		return objects;
	}
	counts.write_lock();
	int *count = counts.write();
	objects.write_lock();
	DVector<Face3> *object = objects.write();
	if (count && object) {
		for (int g = 0; g < p_groups; g++) {
			count[g] = 0;
		}
		for (int i = 0; i < p_len; i++) {
			if (p_faces[i].valid && p_faces[i].group >= 0 && p_faces[i].group < p_groups) {
				count[p_faces[i].group]++;
			}
		}
		for (int g = 0; g < p_groups; g++) {
			object[g].resize(count[g]);
			count[g] = 0; // from here on, the next free place of the object
		}
		for (int i = 0; i < p_len; i++) {
			if (p_faces[i].valid && p_faces[i].group >= 0 && p_faces[i].group < p_groups) {
				int g = p_faces[i].group;
				object[g].set(count[g]++, p_faces[i].triangle);
			}
		}
	}
	objects.write_unlock();
	counts.write_unlock();
	return objects;
}

DVector<DVector<Face3> > GeometryTools::separate_objects(DVector<Face3> p_array) {
	int len = p_array.size();
	DVector<_FaceClassify> records;
	if (len == 0 || records.resize(len)) {
		return DVector<DVector<Face3> >();
	}

	records.write_lock();
	_FaceClassify *faces = records.write();
	p_array.read_lock();
	const Face3 *input = p_array.read();
	if (faces && input) {
		for (int i = 0; i < len; i++) {
			faces[i].triangle = input[i];
		}
	}
	p_array.read_unlock();
	if (!faces || !input) {
		records.write_unlock();
		return DVector<DVector<Face3> >();
	}

	bool error = link_edges(faces, len);
	for (int i = 0; i < len; i++) {
		faces[i].valid = faces[i].links[0].face != -1 && faces[i].links[1].face != -1 && faces[i].links[2].face != -1;
	}
	if (error) {
		records.write_unlock();
	}
	ERR_FAIL_COND_V(error, DVector< DVector< Face3 > >());

	DVector<DVector<Face3> > objects;
	int groups = group_objects(faces, len);
	if (groups >= 0) {
		objects = collect_objects(faces, len, groups);
	}
	records.write_unlock();
	return objects;
}

/* Geometry wrapping */

// Cell byte fields.
static inline int cell_state(uint8_t p_cell) {
	return p_cell & GeometryTools::CELL_STATE_MASK;
}
static inline int cell_step(uint8_t p_cell) {
	return (p_cell >> 2) & 7;
}
static inline int cell_return(uint8_t p_cell) {
	return (p_cell >> 5) & 7;
}
static inline uint8_t with_state(uint8_t p_cell, int p_state) {
	return (uint8_t)((p_cell & ~3) | p_state);
}
static inline uint8_t with_step(uint8_t p_cell, int p_step) {
	return (uint8_t)((p_cell & ~(7 << 2)) | (p_step << 2));
}
static inline uint8_t with_return(uint8_t p_cell, int p_return) {
	return (uint8_t)((p_cell & ~(7 << 5)) | (p_return << 5));
}

// Ways back of the flood: 1 to y + 1, 2 to y - 1, 3 to x + 1, 4 to x - 1,
// 5 to z + 1, 6 to z - 1, 7 the start cell.
enum {
	RETURN_START = 7,
};

void GeometryTools::_plot_face(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, const Vector3 &p_voxelsize, const Face3 &p_face) {
	Rect3 aabb(Vector3(x, y, z), Vector3(len_x, len_y, len_z));
	aabb.pos = aabb.pos * p_voxelsize;
	aabb.size = aabb.size * p_voxelsize;
	if (!p_face.intersects_aabb(aabb)) {
		return;
	}
	if (len_x == 1 && len_y == 1 && len_z == 1) {
		p_cell_status[x][y][z] = CELL_SOLID;
		return;
	}

	// Each axis of more than one cell in two parts, the first len / 2 cells long.
	int parts_x = len_x > 1 ? 2 : 1;
	int parts_y = len_y > 1 ? 2 : 1;
	int parts_z = len_z > 1 ? 2 : 1;
	for (int i = 0; i < parts_x; i++) {
		int from_x = (parts_x == 1 || i == 0) ? x : x + len_x / 2;
		int size_x = parts_x == 1 ? len_x : (i == 0 ? len_x / 2 : len_x - len_x / 2);
		for (int j = 0; j < parts_y; j++) {
			int from_y = (parts_y == 1 || j == 0) ? y : y + len_y / 2;
			int size_y = parts_y == 1 ? len_y : (j == 0 ? len_y / 2 : len_y - len_y / 2);
			for (int k = 0; k < parts_z; k++) {
				int from_z = (parts_z == 1 || k == 0) ? z : z + len_z / 2;
				int size_z = parts_z == 1 ? len_z : (k == 0 ? len_z / 2 : len_z - len_z / 2);
				_plot_face(p_cell_status, from_x, from_y, from_z, size_x, size_y, size_z, p_voxelsize, p_face);
			}
		}
	}
}

void GeometryTools::_mark_outside(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z) {
	if (cell_state(p_cell_status[x][y][z]) != CELL_EMPTY) {
		return;
	}
	p_cell_status[x][y][z] = with_return(0, RETURN_START);

	while (true) {
		uint8_t &cell = p_cell_status[x][y][z];
		int step = cell_step(cell);
		if (step == 0) {
			cell = with_state(cell, CELL_OUTSIDE);
		}

		if (step < 7) {
			step++;
			cell = with_step(cell, step);
			if (step < 7) {
				int next_x = x;
				int next_y = y;
				int next_z = z;
				int back = 0;
				switch (step) {
					case 1:
						next_y++;
						back = 2;
						break;
					case 2:
						next_y--;
						back = 1;
						break;
					case 3:
						next_x++;
						back = 4;
						break;
					case 4:
						next_x--;
						back = 3;
						break;
					case 5:
						next_z++;
						back = 6;
						break;
					case 6:
						next_z--;
						back = 5;
						break;
					default:
						ERR_FAIL();
				}
				if (next_x < 0 || next_x >= len_x || next_y < 0 || next_y >= len_y || next_z < 0 || next_z >= len_z) {
					continue;
				}
				uint8_t &next = p_cell_status[next_x][next_y][next_z];
				if (cell_state(next) != CELL_EMPTY) {
					continue;
				}
				next = with_return(next, back);
				x = next_x;
				y = next_y;
				z = next_z;
				continue;
			}
		}

		// All six neighbours tried: step back.
		switch (cell_return(cell)) {
			case 1:
				y++;
				ERR_FAIL_COND(y>=len_y);
				break;
			case 2:
				y--;
				ERR_FAIL_COND(y<0);
				break;
			case 3:
				x++;
				ERR_FAIL_COND(x>=len_x);
				break;
			case 4:
				x--;
				ERR_FAIL_COND(x<0);
				break;
			case 5:
				z++;
				ERR_FAIL_COND(z>=len_z);
				break;
			case 6:
				z--;
				ERR_FAIL_COND(z<0);
				break;
			case RETURN_START:
				return;
			default:
				ERR_FAIL();
		}
	}
}

void GeometryTools::_build_faces(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, Face3 *p_faces, int &r_count) {
	ERR_FAIL_INDEX(x, len_x);
	ERR_FAIL_INDEX(y, len_y);
	ERR_FAIL_INDEX(z, len_z);
	if (cell_state(p_cell_status[x][y][z]) == CELL_OUTSIDE) {
		return;
	}

	// Corner i lies at (x + bit 2, y + bit 1, z + bit 0). Seen from outside the
	// cell each side's corners run clockwise.
	static const int side_corners[6][4] = {
		{ 7, 6, 4, 5 }, // x + 1
		{ 7, 3, 2, 6 }, // y + 1
		{ 7, 5, 1, 3 }, // z + 1
		{ 0, 2, 3, 1 }, // x - 1
		{ 0, 1, 5, 4 }, // y - 1
		{ 0, 4, 6, 2 }, // z - 1
	};
	static const int side_neighbour[6][3] = {
		{ 1, 0, 0 },
		{ 0, 1, 0 },
		{ 0, 0, 1 },
		{ -1, 0, 0 },
		{ 0, -1, 0 },
		{ 0, 0, -1 },
	};

	for (int side = 0; side < 6; side++) {
		int nx = x + side_neighbour[side][0];
		int ny = y + side_neighbour[side][1];
		int nz = z + side_neighbour[side][2];
		bool open = nx < 0 || nx >= len_x || ny < 0 || ny >= len_y || nz < 0 || nz >= len_z ||
				cell_state(p_cell_status[nx][ny][nz]) == CELL_OUTSIDE;
		if (!open) {
			continue;
		}
		if (p_faces) {
			Vector3 c[4];
			for (int k = 0; k < 4; k++) {
				int corner = side_corners[side][k];
				c[k] = Vector3(x + ((corner >> 2) & 1), y + ((corner >> 1) & 1), z + (corner & 1));
			}
			p_faces[r_count] = Face3(c[0], c[1], c[2]);
			p_faces[r_count + 1] = Face3(c[2], c[3], c[0]);
		}
		r_count += 2;
	}
}

/* The cell grid and wrap_geometry */

// The cell grid: len_x arrays of len_y arrays of len_z bytes, all 0.
static uint8_t ***alloc_cells(int p_len_x, int p_len_y, int p_len_z) {
	uint8_t ***cells = memnew_arr_template<uint8_t **>(p_len_x, "");
	if (!cells) {
		return nullptr;
	}
	for (int x = 0; x < p_len_x; x++) {
		cells[x] = nullptr;
	}
	for (int x = 0; x < p_len_x; x++) {
		cells[x] = memnew_arr_template<uint8_t *>(p_len_y, "");
		if (!cells[x]) {
			return cells; // incomplete: the caller frees it
		}
		for (int y = 0; y < p_len_y; y++) {
			cells[x][y] = nullptr;
		}
		for (int y = 0; y < p_len_y; y++) {
			cells[x][y] = memnew_arr_template<uint8_t>(p_len_z, "");
			if (!cells[x][y]) {
				return cells;
			}
			for (int z = 0; z < p_len_z; z++) {
				cells[x][y][z] = 0;
			}
		}
	}
	return cells;
}

static bool cells_complete(uint8_t ***p_cells, int p_len_x, int p_len_y) {
	for (int x = 0; x < p_len_x; x++) {
		if (!p_cells[x]) {
			return false;
		}
		for (int y = 0; y < p_len_y; y++) {
			if (!p_cells[x][y]) {
				return false;
			}
		}
	}
	return true;
}

// Frees what alloc_cells made, complete or not.
static void free_cells(uint8_t ***p_cells, int p_len_x, int p_len_y) {
	for (int x = 0; x < p_len_x; x++) {
		if (!p_cells[x]) {
			break;
		}
		for (int y = 0; y < p_len_y; y++) {
			if (!p_cells[x][y]) {
				break;
			}
			memdelete_arr(p_cells[x][y]);
		}
		memdelete_arr(p_cells[x]);
	}
	memdelete_arr(p_cells);
}

// Cells along an axis of the grown box: one per unit below 50, one in all otherwise.
static int divisions(real_t p_size) {
	if (p_size >= 0 && p_size < 50) {
		return (int)p_size + 1;
	}
	return 1;
}

// Flood from every boundary cell: the z walls, the x walls, then the y walls.
static void flood_from_boundary(uint8_t ***p_cells, int p_div_x, int p_div_y, int p_div_z) {
	for (int x = 0; x < p_div_x; x++) {
		for (int y = 0; y < p_div_y; y++) {
			GeometryTools::_mark_outside(p_cells, x, y, 0, p_div_x, p_div_y, p_div_z);
			GeometryTools::_mark_outside(p_cells, x, y, p_div_z - 1, p_div_x, p_div_y, p_div_z);
		}
	}
	for (int z = 0; z < p_div_z; z++) {
		for (int y = 0; y < p_div_y; y++) {
			GeometryTools::_mark_outside(p_cells, 0, y, z, p_div_x, p_div_y, p_div_z);
			GeometryTools::_mark_outside(p_cells, p_div_x - 1, y, z, p_div_x, p_div_y, p_div_z);
		}
	}
	for (int x = 0; x < p_div_x; x++) {
		for (int z = 0; z < p_div_z; z++) {
			GeometryTools::_mark_outside(p_cells, x, 0, z, p_div_x, p_div_y, p_div_z);
			GeometryTools::_mark_outside(p_cells, x, p_div_y - 1, z, p_div_x, p_div_y, p_div_z);
		}
	}
}

// The hull triangles of every cell, x then y then z, mapped back into space.
static DVector<Face3> build_hull(uint8_t ***p_cells, int p_div_x, int p_div_y, int p_div_z, const Vector3 &p_voxelsize, const Vector3 &p_origin) {
	int count = 0;
	for (int x = 0; x < p_div_x; x++) {
		for (int y = 0; y < p_div_y; y++) {
			for (int z = 0; z < p_div_z; z++) {
				GeometryTools::_build_faces(p_cells, x, y, z, p_div_x, p_div_y, p_div_z, nullptr, count);
			}
		}
	}
	DVector<Face3> result;
	if (count == 0 || result.resize(count)) {
		return result;
	}
	result.write_lock();
	Face3 *faces = result.write();
	if (faces) {
		int written = 0;
		for (int x = 0; x < p_div_x; x++) {
			for (int y = 0; y < p_div_y; y++) {
				for (int z = 0; z < p_div_z; z++) {
					GeometryTools::_build_faces(p_cells, x, y, z, p_div_x, p_div_y, p_div_z, faces, written);
				}
			}
		}
		for (int i = 0; i < written; i++) {
			for (int k = 0; k < 3; k++) {
				Vector3 &v = faces[i].vertex[k];
				v = v * p_voxelsize + p_origin;
			}
		}
	}
	result.write_unlock();
	return result;
}

DVector<Face3> GeometryTools::wrap_geometry(DVector<Face3> p_array) {
	int face_count = p_array.size();
	p_array.read_lock();
	const Face3 *faces = p_array.read();
	if (!faces) {
		face_count = 0;
	}

	Rect3 global_aabb;
	for (int i = 0; i < face_count; i++) {
		if (i == 0) {
			global_aabb = faces[i].get_aabb();
		} else {
			global_aabb.merge_with(faces[i].get_aabb());
		}
	}
	global_aabb.grow_by(0.01);
	print_line("AABB Size: " + Variant(global_aabb).get_string());

	int div_x = divisions(global_aabb.size.x);
	int div_y = divisions(global_aabb.size.y);
	int div_z = divisions(global_aabb.size.z);
	Vector3 voxelsize((1.0f / div_x) * global_aabb.size.x, (1.0f / div_y) * global_aabb.size.y, (1.0f / div_z) * global_aabb.size.z);
	print_line("voxelsize: " + Variant(voxelsize).get_string());

	uint8_t ***cells = alloc_cells(div_x, div_y, div_z);
	if (!cells || !cells_complete(cells, div_x, div_y)) {
		if (cells) {
			free_cells(cells, div_x, div_y);
		}
		p_array.read_unlock();
		ERR_PRINT("Condition ' !cell_status ' failed. returned: DVector<Face3>()");
		return DVector<Face3>();
	}

	for (int i = 0; i < face_count; i++) {
		Face3 f = faces[i];
		for (int k = 0; k < 3; k++) {
			f.vertex[k] -= global_aabb.pos;
		}
		_plot_face(cells, 0, 0, 0, div_x, div_y, div_z, voxelsize, f);
	}
	p_array.read_unlock();

	flood_from_boundary(cells, div_x, div_y, div_z);
	DVector<Face3> result = build_hull(cells, div_x, div_y, div_z, voxelsize, global_aabb.pos);
	free_cells(cells, div_x, div_y);
	return result;
}
