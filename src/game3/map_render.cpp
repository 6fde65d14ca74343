// Quorvel::MapRender: set-up, scene events and the collision body, and the drawing of floors, rows, cells, bundles and the editor's shapes.
#include "game3/map_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "physics/physics.h"
#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"

namespace Quorvel {

namespace {

Physics *scene_physics() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? loop->get_physics() : nullptr;
}

// A grid coordinate truncated toward zero. Positions come from camera
// matrices that scripts set: huge, infinite and NaN values are clamped first,
// since C++ leaves the conversion undefined out of range.
int truncated(double p_value) {
	const double LIMIT = 1 << 24;
	if (!(p_value > -LIMIT)) {
		return -(1 << 24);
	}
	if (p_value > LIMIT) {
		return 1 << 24;
	}
	return (int)p_value;
}

const IRef<Material> NO_MATERIAL;

} // namespace

/* Set-up */

int MapRender::last_draw_stamp = 0;

MapRender::MapRender(IRef<Map> p_map, MapData *p_map_data) {
	ERR_FAIL_COND(p_map.is_null());
	ERR_FAIL_COND(!MapData::is_alive(p_map_data));
	map = p_map;
	static_volume = map_box();
	map_data = p_map_data;
	collision = memnew(MapCollision(map, map_data));
	event_signal.connect(Method1<Node::EventType>(this, &MapRender::_event));
	map->size_changed_signal.connect(Method(this, &MapRender::map_size_changed));

	// Without a renderer (a tool, a test of the body alone) the node goes
	// without a spatial object, as when the indexer makes none.
	SpatialIndexer *indexer = current_spatial_indexer();
	if (!indexer) {
		return;
	}
	SpatialObject *so = indexer->create_spatial_object();
	ERR_FAIL_COND(!so);
	spatial_object = so;
	so->set_draw_callback(Method1<const SpatialRenderData &>(this, &MapRender::draw));
	// Outside the scene the object announces nothing (set on entering).
	so->set_AABB(Rect3());
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &MapRender::_iapi_set));
	pass = 0;
}

MapRender::~MapRender() {
	if (spatial_object) {
		SpatialIndexer *indexer = current_spatial_indexer();
		if (indexer) {
			indexer->remove_spatial_object(spatial_object);
		}
		spatial_object = nullptr;
	}
	if (collision) {
		// Nodes are destroyed outside the scene, where the body has left its
		// world already; a world that still holds it must not keep a freed body.
		if (Physics *world = collision->get_world()) {
			world->remove_body(collision);
		}
		memdelete(collision);
		collision = nullptr;
	}
	force_camera = IRef<CameraNode>();
	map = IRef<Map>();
}

Rect3 MapRender::map_box() const {
	Rect3 box;
	if (!map.is_null() && map->get_floor_count() > 0) {
		float cs = map->get_cell_size();
		box.size = Vector3((float)map->get_column_count() * cs, (float)map->get_floor_count() * map->get_floor_height(),
				(float)map->get_row_count() * cs);
	}
	return box;
}

Rect3 MapRender::get_static_volume() const {
	return static_volume;
}

void MapRender::set_visible(bool p_visible) {
	visible = p_visible;
	if (!spatial_object) {
		return;
	}
	spatial_object->set_AABB(visible && is_inside_scene_tree() ? static_volume : Rect3());
}

void MapRender::map_size_changed() {
	// A map that grew would otherwise be culled by its old extent.
	static_volume = map_box();
	set_visible(visible);
}

void MapRender::initialize() {
	Renderer *renderer = Renderer::get_singleton();
	ERR_FAIL_COND(!renderer);
	IRef<Material> material = renderer->create_material();
	ERR_FAIL_COND(material.is_null());
	material->set("flags/visible", true);
	material->set("flags/double_sided", true);
	material->set("flags/shaded", false);
	material->set("flags/test_z", 8); // "Always": the cursor is never hidden by the blocks
	material->set("vars/transparency", 0.9);
	material->set("vars/shininess", 0.0);
	material->set("vars/line_thickness", 1.0);
	material->set("layer", 100);
	map->edit_set_cursor_material(material);
}

void MapRender::_event(Node::EventType p_type) {
	if (!collision) {
		return;
	}
	if (p_type == EVENT_ENTER_SCENE) {
		initialize();
		Physics *world = scene_physics();
		ERR_FAIL_COND(!world);
		if (collision->get_world() != world) {
			world->register_body(collision);
		}
		set_visible(visible);
	} else if (p_type == EVENT_EXIT_SCENE) {
		if (Physics *world = collision->get_world()) {
			world->remove_body(collision);
		}
		set_visible(visible);
	}
}

void MapRender::_iapi_set(const String &p_path, const Variant &p_value) {
	if (p_path == "visible") {
		set_visible(p_value.get_bool());
	}
}

/* Drawing */

void MapRender::draw(const SpatialRenderData &p_data) {
	Renderer *renderer = Renderer::get_singleton();
	if (!renderer || map.is_null() || !MapData::is_alive(map_data)) {
		return;
	}
	draw_data = map_data;
	map->refresh_bundles();
	node_world = get_global_matrix();
	const Matrix4 inverse_world = node_world.inverse();
	edit = map->get_edit_data();

	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	IRef<CameraNode> camera = loop ? loop->get_current_camera() : IRef<CameraNode>();
	if (camera.is_null()) {
		return;
	}
	camera_position = camera->get_global_matrix().get_translation();
	pass++;
	// 0 is the mark of a bundle no draw has taken; past the largest mark the
	// count starts again at 1.
	last_draw_stamp = last_draw_stamp == INT32_MAX ? 1 : last_draw_stamp + 1;
	draw_stamp = last_draw_stamp;

	// The group is written into a member of its own, so neither the caller's
	// group is changed nor a frame allocates once its size is known.
	if (edit->edit_mode && !force_camera.is_null()) {
		cull_group.create_from_projection(force_camera->get_projection_matrix() * force_camera->get_global_matrix().inverse());
	} else {
		int count = p_data.frustum_planes.size();
		if (cull_group.size() != count && cull_group.resize(count) != OK) {
			return;
		}
		if (count > 0) {
			p_data.frustum_planes.read_lock();
			const Plane *from = p_data.frustum_planes.read();
			cull_group.write_lock();
			Plane *to = cull_group.write();
			for (int i = 0; from && to && i < count; i++) {
				to[i] = from[i];
			}
			cull_group.write_unlock();
			p_data.frustum_planes.read_unlock();
		}
	}
	// Into the map's own space, each plane moved out by two cells.
	const float widen = 2 * map->get_cell_size();
	if (cull_group.size() > 0) {
		cull_group.write_lock();
		Plane *planes = cull_group.write();
		for (int i = 0; planes && i < cull_group.size(); i++) {
			inverse_world.transform(planes[i]);
			planes[i].d += widen;
		}
		cull_group.write_unlock();
	}

	const int floors = map->get_floor_count();
	if (edit->edit_mode) {
		// Scripts set the level and the counts: the walks start at the first
		// floor the map has, so a level far outside it cannot make a draw
		// run through billions of missing floors.
		const int64_t level = edit->active_level;
		for (int64_t i = std::max<int64_t>(1, level - (floors - 1)); i <= edit->floors_below_count && level - i >= 0; i++) {
			render_floor((int)(level - i), cull_group, false);
		}
		render_floor(edit->active_level, cull_group, edit->grid_visible);
		for (int64_t i = std::max<int64_t>(1, -level); i <= edit->floors_above_count && level + i < floors; i++) {
			render_floor((int)(level + i), cull_group, false);
		}
		return;
	}
	if (floors <= 0) {
		return;
	}
	int k = truncated((double)camera_position.y / (double)map->get_floor_height());
	k = k < 0 ? 0 : (k >= floors ? floors - 1 : k);
	for (int i = k; i >= 0; i--) {
		if (!is_floor_visible(i, cull_group)) {
			break;
		}
		render_floor(i, cull_group, false);
	}
	for (int i = k + 1; i < floors; i++) {
		if (!is_floor_visible(i, cull_group)) {
			break;
		}
		render_floor(i, cull_group, false);
	}
}

void MapRender::get_corners(int p_floor, Vector3 *r_corners) const {
	const float y = (float)p_floor * map->get_floor_height();
	const float w = (float)map->get_column_count() * map->get_cell_size();
	const float h = (float)map->get_row_count() * map->get_cell_size();
	r_corners[0] = Vector3(0, y, 0);
	r_corners[1] = Vector3(w, y, 0);
	r_corners[2] = Vector3(w, y, h);
	r_corners[3] = Vector3(0, y, h);
}

bool MapRender::is_floor_visible(int p_floor, const ConvexGroup &p_group) const {
	if (map.is_null() || p_floor < 0 || p_floor >= map->get_floor_count()) {
		return false;
	}
	Vector3 corners[4];
	get_corners(p_floor, corners);
	return p_group.intersects(corners, 4);
}

namespace {

// One side of the clipped floor polygon, walked downward from its top point.
struct Chain {
	const Vector3 *points;
	int count;
	int direction; // +1 forward (the side of smaller x), -1 backward
	int current;
	int last;

	int after(int p_index) const { return (p_index + direction + count) % count; }

	// x where the chain's current edge crosses z = p_line; the last point's x
	// on a horizontal edge or when that point lies below the row's upper line.
	float crossing(float p_line, float p_upper) const {
		const Vector3 &l = points[last];
		const Vector3 &c = points[current];
		if (l.z == c.z || l.z < p_upper) {
			return l.x;
		}
		return l.x + (c.x - l.x) * (p_line - l.z) / (c.z - l.z);
	}

	// The guards bound each walk by the polygon's size: a degenerate polygon
	// (a point, a line, NaN) must not loop.
	float at_upper_line(float p_upper) {
		for (int guard = 0; guard < count && points[current].z >= p_upper; guard++) {
			last = current;
			current = after(current);
		}
		return crossing(p_upper, p_upper);
	}

	float at_lower_line(float p_lower, float p_upper) {
		for (int guard = 0; guard < count && points[current].z >= p_lower && points[after(current)].z <= points[current].z;
				guard++) {
			last = current;
			current = after(current);
		}
		if (points[current].z <= p_lower) {
			return crossing(p_lower, p_upper);
		}
		return points[current].x;
	}
};

} // namespace

void MapRender::render_floor(int p_floor, const ConvexGroup &p_group, bool p_show_grid) {
	Floor *floor = map->get_floor(p_floor);
	if (!floor) {
		return;
	}
	Vector3 corners[4];
	get_corners(p_floor, corners);
	if (!p_group.intersects(corners, 4)) {
		return;
	}
	clipper.clear();
	for (int i = 0; i < 4; i++) {
		clipper.add_point(corners[i]);
	}
	p_group.read_lock();
	const Plane *planes = p_group.read();
	for (int i = 0; planes && i < p_group.size() && clipper.get_point_count() > 0; i++) {
		clipper.clip(planes[i]);
	}
	p_group.read_unlock();
	int n = clipper.get_point_count();
	if (n == 0) {
		return;
	}
	Vector3 *p = floor_points;
	for (int i = 0; i < n; i++) {
		p[i] = clipper.get_point(i);
	}
	if (n > 1 && p[n - 1].x == p[0].x && p[n - 1].y == p[0].y && p[n - 1].z == p[0].z) {
		n--;
	}

	int top = 0, bottom = 0;
	for (int i = 1; i < n; i++) {
		if (p[i].z > p[top].z) {
			top = i;
		}
		if (p[i].z < p[bottom].z) {
			bottom = i;
		}
	}
	const float cs = map->get_cell_size();
	const int top_row = truncated((double)(p[top].z / cs));
	const int bottom_row = truncated((double)(p[bottom].z / cs));
	const int columns = floor->get_column_count();
	const int rows = floor->get_row_count();

	Chain forward = { p, n, 1, (top + 1) % n, top };
	Chain backward = { p, n, -1, (top - 1 + n) % n, top };
	// Rounding (or a view of NaN planes) can put the polygon's extremes
	// outside the floor: only the floor's own rows are scanned.
	const int first_row = std::min(top_row - 1, rows - 1);
	const int last_row = std::max(bottom_row, 0);
	for (int u = first_row; u >= last_row; u--) {
		const float upper = cs * (float)(u + 1);
		const float lower = cs * (float)u;
		float fx_upper = forward.at_upper_line(upper);
		float fx_lower = forward.at_lower_line(lower, upper);
		float bx_upper = backward.at_upper_line(upper);
		float bx_lower = backward.at_lower_line(lower, upper);
		int first = std::min(truncated(fx_upper / cs), truncated(fx_lower / cs));
		int last = std::max(truncated(bx_upper / cs), truncated(bx_lower / cs));
		first = first < 0 ? 0 : first;
		last = last > columns - 1 ? columns - 1 : last;
		draw_row(p_floor, u, first, last);
	}

	if (p_show_grid) {
		draw_grid(p_floor);
		draw_poly(p_floor, p, n);
	}
}

void MapRender::draw_row(int p_floor, int p_row, int p_first_column, int p_last_column) {
	if (p_first_column > p_last_column || p_floor < 0 || p_floor >= map->get_floor_count()) {
		return;
	}
	Floor *floor = map->get_floor(p_floor);
	if (!floor || p_row < 0 || p_row >= floor->get_row_count()) {
		return;
	}
	Row *row = floor->get_row(p_row);
	if (!row || row->size() == 0) {
		return;
	}
	int position = row->find(p_first_column);
	if (position < 0) {
		return;
	}
	// The cells are read one at a time: drawing may reach script code (a
	// script renderer) that edits the row, and the row itself stays in place.
	for (; position < row->size(); position++) {
		Cell cell = row->get(position);
		if (cell.col > p_last_column) {
			break;
		}
		if (cell.col >= p_first_column) {
			draw_cell(p_floor, p_row, cell.col, &cell);
		}
	}
}

void MapRender::draw_cell(int p_floor, int p_row, int p_column, const Cell *p_cell) {
	if (!p_cell || p_cell->is_empty()) {
		return;
	}
	const bool design = edit->edit_mode;
	const IRef<Material> *override_material = &NO_MATERIAL;
	if (design && p_floor == edit->current_floor) {
		bool cursor_cell = p_row == edit->current_row && p_column == edit->current_col;
		override_material = cursor_cell && !edit->current_cell_material.is_null() ? &edit->current_cell_material
																				  : &edit->current_floor_material;
	}
	const bool covered = draw_bundle(p_floor, p_row, p_column, *override_material);
	if (!design && covered) {
		return;
	}
	const FloorThemeModel &theme = draw_data->get_floor(p_cell->floor_theme);
	const IRef<Mesh> *mesh = nullptr;
	if (design && !theme.editor_model.is_null()) {
		mesh = edit->path_visible ? &theme.editor_model : nullptr;
	} else if (!theme.model.is_null() && !covered) {
		mesh = &theme.model;
	}
	if (!mesh) {
		return;
	}
	Renderer *renderer = Renderer::get_singleton();
	Matrix4 world = node_world * map->get_position_for_item(p_floor, p_column, p_row, p_cell->floor_orientation);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, world);
	renderer->render_mesh(*mesh, IRef<Skeleton>(), *override_material);
}

bool MapRender::draw_bundle(int p_floor, int p_row, int p_column, IRef<Material> p_material) {
	const int cr = map->get_bundle_size_cr();
	const int fs = map->get_bundle_size_floor();
	const float cs = map->get_cell_size();
	const float fh = map->get_floor_height();
	const Vector3 centre((float)(p_column - p_column % cr + cr / 2) * cs, (float)(p_floor - p_floor % fs + fs / 2) * fh,
			(float)(p_row - p_row % cr + cr / 2) * cs);
	const float threshold = edit->edit_mode ? BUNDLE_DISTANCE_SQUARED_DESIGN : BUNDLE_DISTANCE_SQUARED_PLAY;
	if ((centre - camera_position).squared_length() < threshold) {
		return false;
	}
	IRef<Mesh> mesh;
	switch (map->claim_bundle(map->get_bundle_idx(p_floor, p_row, p_column), draw_stamp, mesh)) {
		case Map::BUNDLE_ALREADY_DRAWN:
			return true;
		case Map::BUNDLE_UNAVAILABLE:
			return false;
		case Map::BUNDLE_CLAIMED:
			break;
	}
	Renderer *renderer = Renderer::get_singleton();
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, node_world);
	renderer->render_mesh(mesh, IRef<Skeleton>(), p_material);
	return true;
}

void MapRender::draw_grid(int p_floor) {
	Renderer *renderer = Renderer::get_singleton();
	const float cs = map->get_cell_size();
	Matrix4 move;
	move.load_translate(0, (float)p_floor * map->get_floor_height(), 0);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, node_world * move);
	renderer->render_primitive_set_material(edit->grid_material);

	const int columns = map->get_column_count();
	const int rows = map->get_row_count();
	const float w = (float)columns * cs;
	const float h = (float)rows * cs;
	const Vector3 corners[4] = { Vector3(0, 0, 0), Vector3(w, 0, 0), Vector3(w, 0, h), Vector3(0, 0, h) };
	// The grid texture repeats once per cell.
	const float uvs[8] = { 0, 0, (float)columns, 0, (float)columns, (float)rows, 0, (float)rows };
	const Color grid_colors[4] = { edit->grid_color, edit->grid_color, edit->grid_color, edit->grid_color };
	renderer->render_primitive_change_texture(edit->grid_texture);
	renderer->render_primitive(4, corners, nullptr, nullptr, grid_colors, uvs);

	draw_cursor();

	if (p_floor == edit->selection_floor && edit->selection_start_col != -1 && edit->selection_end_col != -1) {
		const float x0 = (float)edit->selection_start_col * cs;
		const float x1 = (float)((int64_t)edit->selection_end_col + 1) * cs;
		const float z0 = (float)edit->selection_start_row * cs;
		const float z1 = (float)((int64_t)edit->selection_end_row + 1) * cs;
		const Vector3 quad[4] = { Vector3(x0, 0, z0), Vector3(x1, 0, z0), Vector3(x1, 0, z1), Vector3(x0, 0, z1) };
		const Color colors[4] = { edit->selection_color, edit->selection_color, edit->selection_color,
			edit->selection_color };
		// Drawn with the material set last, the cursor's.
		renderer->render_primitive(4, quad, nullptr, nullptr, colors, nullptr);
	}
}

void MapRender::draw_cursor() {
	Renderer *renderer = Renderer::get_singleton();
	const float cs = map->get_cell_size();
	// The near corner steps by the whole part of the cell size, the far one by the full size.
	const float s = (float)truncated(cs);
	const float x0 = s * (float)((int64_t)edit->current_col - edit->cursor_width / 2);
	const float z0 = s * (float)((int64_t)edit->current_row - edit->cursor_height / 2);
	const float x1 = x0 + (float)edit->cursor_width * cs;
	const float z1 = z0 + (float)edit->cursor_height * cs;
	renderer->render_primitive_set_material(edit->cursor_material);
	const Vector3 quad[4] = { Vector3(x0, 0, z0), Vector3(x1, 0, z0), Vector3(x1, 0, z1), Vector3(x0, 0, z1) };
	const Color colors[4] = { edit->cursor_color, edit->cursor_color, edit->cursor_color, edit->cursor_color };
	renderer->render_primitive(4, quad, nullptr, nullptr, colors, nullptr);
}

void MapRender::draw_poly(int p_floor, const Vector3 *p_points, int p_count) {
	(void)p_floor; // the points lie at the floor's height already
	Renderer *renderer = Renderer::get_singleton();
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, node_world);
	renderer->render_primitive_set_material(renderer->get_indicator_material());
	const Color red[2] = { Color(255, 0, 0, 255), Color(255, 0, 0, 255) };
	for (int i = 0; i < p_count; i++) {
		const Vector3 line[2] = { p_points[i == 0 ? p_count - 1 : i - 1], p_points[i] };
		renderer->render_primitive(2, line, nullptr, nullptr, red, nullptr);
	}
}

} // namespace Quorvel
