// Quorvel::Map's bundles: blocks of cells merged into one far-view mesh each, built from the faces that can be seen and rebuilt where cells change.
#include "game3/map.h"

#include "render/renderer.h"
#include "types/math/math_funcs.h"
#include "types/math/matrix4.h"
#include "types/real_array_writer.h"

namespace Quorvel {

namespace {

// The block of a box in the cell's frame (base centre at the origin, x across
// columns, y up, z across rows). Face f's outward normal lies along axis
// f mod 3, positive for f < 3. Seen from outside, corners 0, 1, 2 run
// clockwise: the renderer's front faces.
const float FACE_CORNERS[6][4][3] = {
	{ { 1, 2, 1 }, { 1, 2, -1 }, { 1, 0, -1 }, { 1, 0, 1 } },
	{ { 1, 2, -1 }, { 1, 2, 1 }, { -1, 2, 1 }, { -1, 2, -1 } },
	{ { -1, 2, 1 }, { 1, 2, 1 }, { 1, 0, 1 }, { -1, 0, 1 } },
	{ { -1, 2, -1 }, { -1, 2, 1 }, { -1, 0, 1 }, { -1, 0, -1 } },
	{ { 1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 }, { -1, 0, 1 } },
	{ { 1, 2, -1 }, { -1, 2, -1 }, { -1, 0, -1 }, { 1, 0, -1 } },
};

// Each corner's place inside its theme's tile, kept off the tile's edges so
// that filtering never reaches the next tile.
const double TILE_UV[4][2] = { { 0.05, 0.05 }, { 0.95, 0.05 }, { 0.95, 0.95 }, { 0.05, 0.95 } };

// Two triangles per face, unindexed.
const int FACE_VERTEX_CORNERS[6] = { 0, 1, 2, 2, 3, 0 };
const int FACE_VERTICES = 6;

const int FORMAT_BUNDLE = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_TEX_UV_0;

// The turned normal of face p_face of a cell placed by p_placement, and the
// offset of the neighbour it looks at.
void face_normal(const Matrix4 &p_placement, int p_face, Vector3 &r_normal, int r_offset[3]) {
	Vector3 n;
	real_t sign = p_face < 3 ? 1 : -1;
	switch (p_face % 3) {
		case 0: n.x = sign; break;
		case 1: n.y = sign; break;
		default: n.z = sign; break;
	}
	p_placement.transform_no_translation(n);
	n.normalize();
	r_normal = n;
	r_offset[0] = (int)Math::round(n.x);
	r_offset[1] = (int)Math::round(n.y);
	r_offset[2] = (int)Math::round(n.z);
}

// Lower type numbers are taller; a type the shapes do not know counts as a
// box (reported each time it is met).
int checked_floor_type(int p_type) {
	if (p_type < TYPE_BOX || p_type >= FLOOR_TYPE_MAX) {
		ERR_PRINT("model has invalid floor type set, FIXME");
		return TYPE_BOX;
	}
	return p_type;
}

float height_divisor(int p_type) {
	switch (p_type) {
		case TYPE_HALF_BLOCK: return 2;
		case TYPE_FLOOR: return 10;
		default: return 1;
	}
}

// A face is left out where the neighbour's block covers it wholly.
bool face_is_hidden(int p_dy, int p_own_type, int p_neighbour_type) {
	if (p_dy == 0) {
		return p_own_type >= p_neighbour_type; // the neighbour is at least as tall
	}
	if (p_dy > 0) {
		return p_own_type == TYPE_BOX && p_neighbour_type != TYPE_FLOOR_NONE;
	}
	return p_neighbour_type == TYPE_BOX;
}

// Borrows the elements of three Variant real arrays for writing and puts the
// (possibly copied-on-write) arrays back when it goes; an array that is not a
// real array leaves no room.
class VariantArrayWriter {
	Variant *variants[3];
	DVector<double> arrays[3];
	double *pointers[3] = { nullptr, nullptr, nullptr };
	int sizes[3] = { 0, 0, 0 };

public:
	VariantArrayWriter(Variant &r_vertices, Variant &r_uvs, Variant &r_normals) {
		variants[0] = &r_vertices;
		variants[1] = &r_uvs;
		variants[2] = &r_normals;
		for (int i = 0; i < 3; i++) {
			if (variants[i]->get_type() != Variant::REAL_ARRAY) {
				continue;
			}
			arrays[i] = variants[i]->get_real_array();
			variants[i]->clear(); // the array alone holds its block now
			sizes[i] = arrays[i].size();
			arrays[i].write_lock();
			pointers[i] = arrays[i].write();
			if (!pointers[i]) {
				sizes[i] = 0;
			}
		}
	}
	~VariantArrayWriter() {
		for (int i = 0; i < 3; i++) {
			if (arrays[i].get_mid().is_null()) {
				continue;
			}
			arrays[i].write_unlock();
			variants[i]->set_real_array(arrays[i]);
		}
	}
	// The element pointers (null for an array that is not a real array) and
	// the room in whole vertices that all three arrays hold.
	void lend(double *&r_vertices, double *&r_uvs, double *&r_normals, int &r_capacity) const {
		r_vertices = pointers[0];
		r_uvs = pointers[1];
		r_normals = pointers[2];
		int room = sizes[0] / 3 < sizes[1] / 2 ? sizes[0] / 3 : sizes[1] / 2;
		r_capacity = room < sizes[2] / 3 ? room : sizes[2] / 3;
	}
};

} // namespace

/* Index and marks */

int Map::get_bundle_idx(int p_floor, int p_row, int p_column) const {
	if (floor_count <= 0) {
		return -1;
	}
	// In 64 bits: a script may pass any int, and the blocks of far-off
	// coordinates times the grid's width leave the int range.
	int64_t columns = get_column_count() / bundle_size_cr + 1;
	int64_t rows = get_row_count() / bundle_size_cr + 1;
	int64_t idx = ((int64_t)(p_floor / bundle_size_floor) * rows + p_row / bundle_size_cr) * columns + p_column / bundle_size_cr;
	// An index an int cannot hold names no bundle.
	if (idx < INT32_MIN || idx > INT32_MAX) {
		return -1;
	}
	return (int)idx;
}

void Map::get_bundle_pos(int p_idx, int &r_floor, int &r_row, int &r_column) const {
	r_floor = r_row = r_column = 0;
	if (floor_count <= 0) {
		return;
	}
	int columns = get_column_count() / bundle_size_cr + 1;
	int rows = get_row_count() / bundle_size_cr + 1;
	r_floor = (p_idx / (rows * columns)) * bundle_size_floor;
	r_row = ((p_idx % (rows * columns)) / columns) * bundle_size_cr;
	r_column = (p_idx % columns) * bundle_size_cr;
}

void Map::request_bundle_refresh(int p_idx) {
	if (p_idx < 0 || p_idx >= bundles.size()) {
		return;
	}
	BundleBlock block = bundles.get(p_idx);
	block.needs_refresh = true;
	bundles.set(p_idx, block);
}

void Map::request_bundle_refresh_at(int p_floor, int p_row, int p_column) {
	request_bundle_refresh(get_bundle_idx(p_floor, p_row, p_column));
}

/* Building */

const MapData *Map::get_bundle_map_data() const {
	const MapData *data = get_map_data();
	return data ? data : MapData::get_singleton();
}

IRef<Material> Map::make_bundle_material() const {
	Renderer *renderer = Renderer::get_singleton();
	ERR_FAIL_COND_V(!renderer, IRef<Material>());
	IRef<Material> material = renderer->create_material();
	if (material.is_null()) {
		return material;
	}
	material->set("color/ambient", Color(149, 149, 149, 255));
	material->set("color/diffuse", Color(255, 255, 255, 255));
	material->set("color/specular", Color(0, 0, 0, 255));
	material->set("color/emission", Color(0, 0, 0, 255));
	material->set("flags/visible", true);
	material->set("flags/double_sided", false);
	material->set("flags/invert_normals", false);
	material->set("flags/shaded", true);
	material->set("flags/draw_z", true);
	material->set("flags/test_z", 2); // "Less"
	material->set("flags/wireframe", false);
	material->set("vars/transparency", 0.0);
	material->set("vars/shininess", 0.2);
	material->set("vars/line_thickness", 1.0);
	material->set("vars/normalmap_depth", 0.5);
	const MapData *data = get_bundle_map_data();
	material->set("textures/diffuse", Variant(data ? data->get_floor_lod() : IRef<Texture>()));
	return material;
}

void Map::generate_bundles() {
	bundles.clear();
	bundle_size_cr = edit.edit_mode ? BUNDLE_SIZE_CR_DESIGN_MODE : BUNDLE_SIZE_CR_PLAY_MODE;
	bundle_size_floor = edit.edit_mode ? BUNDLE_SIZE_FLOOR_DESIGN_MODE : BUNDLE_SIZE_FLOOR_PLAY_MODE;
	int columns = get_column_count() / bundle_size_cr + 1;
	int rows = get_row_count() / bundle_size_cr + 1;
	int floors = floor_count / bundle_size_floor + 1;
	// At most 26 x 26 x 256 records: the sizes are capped at 255.
	if (bundles.resize(columns * rows * floors) != OK) {
		bundles.clear(); // the list has reported
		return;
	}
	bundle_material = make_bundle_material();
	for (int i = 0; i < bundles.size(); i++) {
		generate_bundle(i);
	}
}

void Map::generate_bundle(int p_idx) {
	if (p_idx < 0 || p_idx >= bundles.size()) {
		return;
	}
	int floor0, row0, column0;
	get_bundle_pos(p_idx, floor0, row0, column0);
	BundleBlock block = bundles.get(p_idx);
	block.needs_refresh = false;
	block.mesh.clear();

	const MapData *data = get_bundle_map_data();
	int count = data ? bundle_pass(data, column0, floor0, row0, BundleArrays()) : 0;
	Renderer *renderer = count > 0 ? Renderer::get_singleton() : nullptr;
	if (count > 0 && !renderer) {
		ERR_PRINT("Condition ' !Renderer::get_singleton() ' failed.");
	}
	if (renderer) {
		IRef<Mesh> mesh = renderer->create_mesh();
		IRef<Surface> surface = renderer->create_surface();
		RealArrayWriter vertices(count * 3);
		RealArrayWriter uvs(count * 2);
		RealArrayWriter normals(count * 3);
		if (!mesh.is_null() && !surface.is_null() && vertices.write && uvs.write && normals.write) {
			surface->create(Surface::PRIMITIVE_TRIANGLES, FORMAT_BUNDLE, 0, count, Surface::NO_INDEX_ARRAY, nullptr);
			BundleArrays arrays;
			arrays.vertices = vertices.write;
			arrays.uvs = uvs.write;
			arrays.normals = normals.write;
			arrays.capacity = count;
			bundle_pass(data, column0, floor0, row0, arrays);
			surface->set_array(Surface::ARRAY_VERTEX, vertices.variant());
			surface->set_array(Surface::ARRAY_TEX_UV_0, uvs.variant());
			surface->set_array(Surface::ARRAY_NORMAL, normals.variant());
			surface->set_material(bundle_material);
			mesh->add_surface(surface);
			block.mesh = mesh;
			block.aabb = mesh->get_AABB();
		}
	}
	bundles.set(p_idx, block);
}

void Map::generate_bundle_at(int p_floor, int p_row, int p_column) {
	generate_bundle(get_bundle_idx(p_floor, p_row, p_column));
}

void Map::refresh_bundles() {
	if (bundles.size() == 0) {
		generate_bundles();
		return;
	}
	// Called before every draw: the marks are read in place, and the list is
	// unlocked again before a bundle is rebuilt into it.
	int count = bundles.size();
	int next = 0;
	while (next < count) {
		int marked = -1;
		bundles.read_lock();
		const BundleBlock *blocks = bundles.read();
		for (int i = next; blocks && i < count; i++) {
			if (blocks[i].needs_refresh) {
				marked = i;
				break;
			}
		}
		bundles.read_unlock();
		if (marked < 0) {
			return;
		}
		generate_bundle(marked);
		next = marked + 1;
	}
}

Map::BundleClaim Map::claim_bundle(int p_idx, int p_pass, IRef<Mesh> &r_mesh) {
	if (p_idx < 0 || p_idx >= bundles.size()) {
		return BUNDLE_UNAVAILABLE;
	}
	// Called for every far cell of a frame: the record is read in place, and
	// only written (made private first) when the pass claims it.
	bundles.read_lock();
	const BundleBlock *blocks = bundles.read();
	bool drawn = blocks && blocks[p_idx].last_pass == p_pass;
	bool has_mesh = blocks && !blocks[p_idx].mesh.is_null();
	bundles.read_unlock();
	if (drawn) {
		return BUNDLE_ALREADY_DRAWN;
	}
	if (!has_mesh) {
		return BUNDLE_UNAVAILABLE;
	}
	bundles.write_lock();
	BundleBlock *writable = bundles.write();
	if (writable) {
		writable[p_idx].last_pass = p_pass;
		r_mesh = writable[p_idx].mesh;
	}
	bundles.write_unlock();
	return writable ? BUNDLE_CLAIMED : BUNDLE_UNAVAILABLE;
}

int Map::generate_bundle_internal(int p_column, int p_floor, int p_row, Variant &r_vertices, Variant &r_uvs,
		Variant &r_normals) {
	const MapData *data = get_bundle_map_data();
	if (!data) {
		return 0;
	}
	if (r_vertices.is_nil()) {
		return bundle_pass(data, p_column, p_floor, p_row, BundleArrays());
	}
	VariantArrayWriter writer(r_vertices, r_uvs, r_normals);
	BundleArrays arrays;
	writer.lend(arrays.vertices, arrays.uvs, arrays.normals, arrays.capacity);
	return bundle_pass(data, p_column, p_floor, p_row, arrays);
}

int Map::add_bundle_cell(int p_column, int p_floor, int p_row, int p_ofs, Variant &r_vertices, Variant &r_uvs,
		Variant &r_normals) {
	const MapData *data = get_bundle_map_data();
	if (!data) {
		return 0;
	}
	if (p_ofs < 0) {
		return add_bundle_cell_faces(data, p_column, p_floor, p_row, -1, BundleArrays());
	}
	VariantArrayWriter writer(r_vertices, r_uvs, r_normals);
	BundleArrays arrays;
	writer.lend(arrays.vertices, arrays.uvs, arrays.normals, arrays.capacity);
	return add_bundle_cell_faces(data, p_column, p_floor, p_row, p_ofs, arrays);
}

int Map::bundle_pass(const MapData *p_data, int p_column, int p_floor, int p_row, const BundleArrays &p_arrays) const {
	bool writing = p_arrays.vertices != nullptr;
	int total = 0;
	for (int i = 0; i < bundle_size_cr; i++) {
		for (int j = 0; j < bundle_size_floor; j++) {
			for (int k = 0; k < bundle_size_cr; k++) {
				total += add_bundle_cell_faces(p_data, p_column + i, p_floor + j, p_row + k, writing ? total : -1, p_arrays);
			}
		}
	}
	return total;
}

int Map::add_bundle_cell_faces(const MapData *p_data, int p_column, int p_floor, int p_row, int p_ofs,
		const BundleArrays &p_arrays) const {
	Cell cell = get_cell_or_empty(p_floor, p_column, p_row);
	if (cell.is_empty()) {
		return 0;
	}
	const FloorThemeModel &theme = p_data->get_floor(cell.floor_theme);
	if (theme.floor_type == TYPE_FLOOR_NONE) {
		return 0;
	}
	float divisor = height_divisor(theme.floor_type);
	Matrix4 placement = get_position_for_item(p_floor, p_column, p_row, cell.floor_orientation);
	int tile = theme.lod_texture_index;
	double tile_s = tile % MapData::FLOOR_LOD_DIVISOR;
	double tile_t = tile / MapData::FLOOR_LOD_DIVISOR;

	int count = 0;
	for (int f = 0; f < 6; f++) {
		Vector3 normal;
		int offset[3];
		face_normal(placement, f, normal, offset);
		Cell neighbour = get_cell_or_empty(p_floor + offset[1], p_column + offset[0], p_row + offset[2]);
		if (!neighbour.is_empty()) {
			int own_type = checked_floor_type(theme.floor_type);
			int neighbour_type = checked_floor_type(p_data->get_floor(neighbour.floor_theme).floor_type);
			if (face_is_hidden(offset[1], own_type, neighbour_type)) {
				continue;
			}
		}
		if (p_ofs >= 0) {
			if (!p_arrays.vertices || !p_arrays.uvs || !p_arrays.normals || p_ofs > p_arrays.capacity - FACE_VERTICES) {
				ERR_PRINT("Condition ' p_ofs + 6 > array length ' failed.");
			} else {
				for (int v = 0; v < FACE_VERTICES; v++) {
					int corner = FACE_VERTEX_CORNERS[v];
					const float *c = FACE_CORNERS[f][corner];
					Vector3 point(c[0], c[1] / divisor, c[2]);
					placement.transform(point);
					int p = p_ofs + v;
					p_arrays.vertices[p * 3] = point.x;
					p_arrays.vertices[p * 3 + 1] = point.y;
					p_arrays.vertices[p * 3 + 2] = point.z;
					p_arrays.normals[p * 3] = normal.x;
					p_arrays.normals[p * 3 + 1] = normal.y;
					p_arrays.normals[p * 3 + 2] = normal.z;
					p_arrays.uvs[p * 2] = (TILE_UV[corner][0] + tile_s) / MapData::FLOOR_LOD_DIVISOR;
					p_arrays.uvs[p * 2 + 1] = (TILE_UV[corner][1] + tile_t) / MapData::FLOOR_LOD_DIVISOR;
				}
			}
			p_ofs += FACE_VERTICES;
		}
		count += FACE_VERTICES;
	}
	return count;
}

} // namespace Quorvel
