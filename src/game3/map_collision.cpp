// Quorvel::MapCollision: the map's cells as a collision body: volumes against the cells they overlap, segments walked through the grid.
#include "game3/map_collision.h"

#include "collision/volume_separator_manager.h"
#include "physics/broad_phase.h"
#include "physics/immovable_body.h"
#include "physics/physics.h"
#include "types/math/math_funcs.h"
#include "types/math/plane.h"
#include "types/performance_metrics.h"

#include <algorithm>
#include <cmath>

namespace Quorvel {

namespace {

typedef PerformanceMetrics::AreaTimer Timer;
Timer collide_timer(PerformanceMetrics::SECTION_PHYSICS, "MapCollision collide_volume");
Timer get_cell_timer(PerformanceMetrics::SECTION_PHYSICS, "MapCollision collide_volume get_cell");
Timer separate_timer(PerformanceMetrics::SECTION_PHYSICS, "MapCollision collide_volume separate");

// Far beyond any grid (at most 255 cells an axis), yet safe to add 1 to.
const int GRID_LIMIT = 1 << 20;

// A grid coordinate truncated toward zero. Boxes and segments come from
// bodies and scripts: a huge, infinite or NaN coordinate is clamped (NaN to
// the low end) before the conversion, which C++ leaves undefined out of range.
int grid_index(float p_value) {
	if (!(p_value > (float)-GRID_LIMIT)) {
		return -GRID_LIMIT;
	}
	if (p_value > (float)GRID_LIMIT) {
		return GRID_LIMIT;
	}
	return (int)p_value;
}

bool is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// The faces a walk may leave a cell through, in the order that breaks ties.
const Vector3 FACE_NORMALS[6] = {
	Vector3(1, 0, 0), Vector3(-1, 0, 0),
	Vector3(0, 1, 0), Vector3(0, -1, 0),
	Vector3(0, 0, 1), Vector3(0, 0, -1),
};

const float FACE_TOLERANCE = 0.00001f;

} // namespace

MapCollision::MapCollision(IRef<Map> p_map, MapData *p_map_data) {
	map = p_map;
	map_data = p_map_data;
	if (map.is_null()) {
		ERR_PRINT("A map collision body needs a map");
		return;
	}
	for (int o = 0; o < 4; o++) {
		float cs = map->get_cell_size();
		orientation[o].translate(cs / 2, 0, cs / 2);
		orientation[o].rotate_y((float)((double)o * 1.5707963267948966));
	}
	map->size_changed_signal.connect(Method(&size_watch, &SizeWatch::size_changed));
}

MapCollision::~MapCollision() {
	map = IRef<Map>();
}

MapData *MapCollision::live_map_data() const {
	return MapData::is_alive(map_data) ? map_data : nullptr;
}

Volume *MapCollision::cell_volume(const MapData &p_data, const Cell &p_cell) const {
	if (p_cell.floor_theme == Cell::FLOOR_EMPTY) {
		return nullptr;
	}
	// An unregistered slot is reported by the lookup and answers a theme without volume.
	const FloorThemeModel &theme = p_data.get_floor(p_cell.floor_theme);
	return theme.volume.is_null() ? nullptr : theme.volume.ptr();
}

Matrix4 MapCollision::cell_frame(int p_floor, int p_column, int p_row, int p_orientation, float p_cell_size, float p_floor_height) const {
	Matrix4 frame = orientation[p_orientation & 3];
	frame.elements[12] += (float)p_column * p_cell_size;
	frame.elements[13] += (float)p_floor * p_floor_height;
	frame.elements[14] += (float)p_row * p_cell_size;
	return frame;
}

Cell MapCollision::read_cell(int p_floor, int p_column, int p_row) const {
	Floor *floor = map->get_floor(p_floor);
	return floor ? floor->get_cell(p_column, p_row) : Cell();
}

float MapCollision::get_friction() const {
	return 1.0f;
}

float MapCollision::get_bounce() const {
	return 0.0f;
}

float MapCollision::get_mass() const {
	return immovable_body::mass();
}

float MapCollision::get_inv_mass() const {
	return immovable_body::inv_mass();
}

Matrix4 MapCollision::get_inv_inertia_tensor() const {
	Matrix4 m;
	m.elements[0] = 0.0000001f;
	m.elements[5] = 0.0000001f;
	m.elements[10] = 0.0000001f;
	return m;
}

uint32_t MapCollision::get_flags() const {
	return FLAG_STATIC;
}

Matrix4 MapCollision::get_transform() const {
	return transform;
}

void MapCollision::set_transform(const Matrix4 &p_transform) {
	transform = p_transform;
}

IRef<Volume> MapCollision::get_volume() const {
	return IRef<Volume>();
}

Rect3 MapCollision::get_aabb() const {
	Rect3 box;
	// A map without floors has no grid (and its column count would be reported).
	if (!map.is_null() && map->get_floor_count() > 0) {
		float cs = map->get_cell_size();
		float fh = map->get_floor_height();
		box.size = Vector3((float)map->get_column_count() * cs, (float)map->get_floor_count() * fh, (float)map->get_row_count() * cs);
	}
	transform.transform_aabb(box);
	return box;
}

Vector3 MapCollision::get_linear_velocity() const {
	return Vector3();
}

Vector3 MapCollision::get_angular_velocity() const {
	return Vector3();
}

void MapCollision::set_linear_velocity(const Vector3 &p_velocity) {
	immovable_body::take_velocity(p_velocity);
}

void MapCollision::set_angular_velocity(const Vector3 &p_velocity) {
	immovable_body::take_velocity(p_velocity);
}

void MapCollision::apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) {
	immovable_body::take_impulse(p_offset, p_impulse);
}

bool MapCollision::is_pure_collision() const {
	return true;
}

void MapCollision::collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &, float &) {
	Timer::Scope timed(collide_timer);
	ERR_FAIL_COND(!map);
	MapData *data = live_map_data();
	ERR_FAIL_COND(!data);
	const float cs = map->get_cell_size();
	const float fh = map->get_floor_height();

	const Rect3 box = p_volume.compute_AABB(p_transform);
	// One cell more than the box covers on each side of each axis.
	int column_from = grid_index(box.pos.x / cs) - 1;
	int column_to = grid_index((box.pos.x + box.size.x) / cs) + 1;
	int floor_from = grid_index(box.pos.y / fh) - 1;
	int floor_to = grid_index((box.pos.y + box.size.y) / fh) + 1;
	int row_from = grid_index(box.pos.z / cs) - 1;
	int row_to = grid_index((box.pos.z + box.size.z) / cs) + 1;

	Physics *world = get_world();
	BroadPhase *broad_phase = world ? world->get_broad_phase() : nullptr;
	VolumeSeparatorManager *vs = broad_phase ? broad_phase->get_volume_separator_manager() : nullptr;
	ERR_FAIL_COND(!vs);

	const int floors = map->get_floor_count();
	if (floors <= 0) {
		return;
	}
	const int columns = map->get_column_count();
	const int rows = map->get_row_count();
	// Places outside the map are skipped: the ranges are cut to the grid, in the same order.
	column_from = std::max(column_from, 0);
	column_to = std::min(column_to, columns - 1);
	floor_from = std::max(floor_from, 0);
	floor_to = std::min(floor_to, floors - 1);
	row_from = std::max(row_from, 0);
	row_to = std::min(row_to, rows - 1);

	for (int column = column_from; column <= column_to; column++) {
		for (int floor = floor_from; floor <= floor_to; floor++) {
			for (int row = row_from; row <= row_to; row++) {
				Cell cell;
				{
					Timer::Scope timed_cell(get_cell_timer);
					cell = read_cell(floor, column, row);
				}
				Volume *volume = cell_volume(*data, cell);
				if (!volume) {
					continue;
				}
				Matrix4 frame = cell_frame(floor, column, row, cell.floor_orientation, cs, fh);
				Timer::Scope timed_separate(separate_timer);
				vs->separate(*volume, frame, p_volume, p_transform, p_handler);
			}
		}
	}
}

bool MapCollision::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	ERR_FAIL_COND_V(!map, false);
	MapData *data = live_map_data();
	ERR_FAIL_COND_V(!data, false);
	if (!is_finite(p_from) || !is_finite(p_to)) {
		return false;
	}
	const float cs = map->get_cell_size();
	const float fh = map->get_floor_height();
	// Only the signs of its dot products with the face normals are used.
	const Vector3 d = (p_to - p_from).get_normalized() * std::min(cs, fh);

	int column = grid_index(p_from.x / cs);
	int floor = grid_index(p_from.y / fh);
	int row = grid_index(p_from.z / cs);
	if (column < 0 || floor < 0 || row < 0) {
		return false;
	}
	const int floors = map->get_floor_count();
	if (floors <= 0) {
		return false;
	}
	const int columns = map->get_column_count();
	const int rows = map->get_row_count();

	// Each step moves one index the way the segment runs, never back, so no
	// walk needs more steps than this; the bound only guards that promise.
	const int max_steps = columns + floors + rows + 3;
	Vector3 p = p_from;
	for (int step = 0; step <= max_steps; step++) {
		if (column >= columns || floor >= floors || row >= rows) {
			return false;
		}
		Cell cell = read_cell(floor, column, row);
		if (Volume *volume = cell_volume(*data, cell)) {
			// The whole segment: the first cell along the walk that it hits answers.
			Vector3 point, normal;
			if (volume->intersect_segment(cell_frame(floor, column, row, cell.floor_orientation, cs, fh), p_from, p_to, point, normal)) {
				r_point = point;
				r_normal = normal;
				return true;
			}
		}

		const float x0 = (float)column * cs;
		const float y0 = (float)floor * fh;
		const float z0 = (float)row * cs;
		const float face_d[6] = { x0 + cs, -x0, y0 + fh, -y0, z0 + cs, -z0 };
		int kept = -1;
		float kept_distance = 0;
		Vector3 kept_point;
		for (int f = 0; f < 6; f++) {
			if (FACE_NORMALS[f].dot(d) < 0) {
				continue;
			}
			Plane plane(FACE_NORMALS[f], face_d[f]);
			Vector3 crossing;
			if (plane.get_intersection_with_segment(p, p_to, &crossing, FACE_TOLERANCE) != Plane::INTERSECT_POINT) {
				continue;
			}
			float distance = (crossing - p).squared_length();
			if (kept < 0 || distance < kept_distance) {
				kept = f;
				kept_distance = distance;
				kept_point = crossing;
			}
		}
		if (kept < 0) {
			return false; // the segment ends inside this cell
		}
		column += (int)Math::round(FACE_NORMALS[kept].x);
		floor += (int)Math::round(FACE_NORMALS[kept].y);
		row += (int)Math::round(FACE_NORMALS[kept].z);
		p = kept_point;
		if (column < 0 || floor < 0 || row < 0) {
			return false;
		}
	}
	return false;
}

void MapCollision::integrate_forces(float p_dt) {
	immovable_body::integrate_forces(p_dt);
}

void MapCollision::integrate_velocities(float) {}

bool MapCollision::can_freeze() const {
	return immovable_body::can_freeze();
}

} // namespace Quorvel
