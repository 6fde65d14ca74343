// Quorvel::MapRender: the scene node that draws a map through its own spatial object and keeps the map's collision body in the physics world while it is in the scene.
#ifndef MAP_RENDER_H
#define MAP_RENDER_H

#include "game3/map.h"
#include "game3/map_collision.h"
#include "game3/map_data.h"
#include "render/material.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/node.h"
#include "types/math/convex_group.h"
#include "types/math/polygon_clipper.h"
#include "types/math/rect3.h"

class SpatialObject;
struct SpatialRenderData;

namespace Quorvel {

// Scripts make it with a map and the floor-theme registry and add it to the
// scene tree. Its spatial object announces the whole map, from the origin of
// the node's space, whatever the node's matrix; the map's collision body takes
// part in the scene main loop's physics world exactly while the node is in
// the scene. The registry is not owned: the node draws nothing while it is
// gone.
// While in the scene and visible, the renderer announces the map's whole grid
// to the renderer's culling and follows the map's size when it changes; the
// collision body is filed anew at the new size too. Each draw marks the far-
// view bundles it draws with a mark of its own, so two renderers of one map
// both draw every bundle.
class MapRender : public Node {
	// Named as the script API knows the class, as the map's other classes are,
	// so that a renderer reached through the scene tree reaches scripts as one;
	// it answers to its short name too, which the game looks for in the tree.
public:
	String get_type() const override { return "Quorvel::MapRender"; }
	static String get_type_static() { return "Quorvel::MapRender"; }
	bool is_type(String p_type) const override {
		return p_type == "Quorvel::MapRender" || p_type == "MapRender" || Node::is_type(p_type);
	}

	// Squared distances from the camera to a bundle's centre at and beyond
	// which a cell is drawn through its bundle.
	static constexpr float BUNDLE_DISTANCE_SQUARED_PLAY = 625.0f;
	static constexpr float BUNDLE_DISTANCE_SQUARED_DESIGN = 2500.0f;

private:
	IRef<Map> map;
	MapData *map_data = nullptr;
	SpatialObject *spatial_object = nullptr;
	MapCollision *collision = nullptr;
	Rect3 static_volume;
	IRef<CameraNode> force_camera;
	Vector3 camera_position;
	int pass = 0;
	// What this draw marks the bundles it draws with: unique among the draws
	// of every renderer, so that two renderers of one map never take each
	// other's bundles for drawn (their own pass counts run in step).
	int draw_stamp = 0;
	static int last_draw_stamp;
	bool visible = true;

	// The state of the draw in progress, set at its start: what every step
	// below it reads. The clipper and the point list are kept here so that a
	// frame allocates nothing.
	Matrix4 node_world;
	Map::Edit *edit = nullptr;
	const MapData *draw_data = nullptr;
	ConvexGroup cull_group;
	PolygonClipper clipper;
	Vector3 floor_points[PolygonClipper::MAX_POINTS];

	// The box of the map's grid at its current size (empty for a map without floors).
	Rect3 map_box() const;
	void _event(Node::EventType p_type);
	void _iapi_set(const String &p_path, const Variant &p_value);
	void map_size_changed();

public:
	// Needs a map and a live registry: without either the node reports and
	// stays an inert node (no body, never drawn).
	MapRender(IRef<Map> p_map, MapData *p_map_data);
	~MapRender() override;

	// The box the node's spatial object announces while visible: the map's
	// grid, from the origin to (columns x cell size, floors x floor height,
	// rows x cell size). It follows the map's size changes.
	virtual Rect3 get_static_volume() const;
	IRef<Map> get_map() const { return map; }
	// The map's collision body; null for an inert node.
	MapCollision *get_collision() const { return collision; }
	// In design mode, culls with this camera's view instead of the drawing
	// camera's; a null reference returns to the drawing camera.
	void debug_set_force_camera(IRef<CameraNode> p_camera) { force_camera = p_camera; }
	// Hidden, the spatial object announces the empty box and the map is culled away.
	void set_visible(bool p_visible);
	bool is_visible() const { return visible; }
	// Makes a new editor cursor material and gives it to the map; done on
	// every entry into the scene.
	void initialize();
	// The number of draws with a current camera so far.
	int get_pass() const { return pass; }
	// The mark of the latest draw; 0 before the first.
	int get_draw_stamp() const { return draw_stamp; }
	Vector3 get_camera_position() const { return camera_position; }

	/* Drawing: called from inside the indexer's render of the current camera. */

	// The spatial object's draw callback.
	void draw(const SpatialRenderData &p_data);
	// The floor's rectangle at its height: (0, y, 0), (W, y, 0), (W, y, H), (0, y, H).
	void get_corners(int p_floor, Vector3 *r_corners) const;
	// The floor exists and its four corners meet the group.
	bool is_floor_visible(int p_floor, const ConvexGroup &p_group) const;
	// Draws the cells of one floor that the group's view covers.
	void render_floor(int p_floor, const ConvexGroup &p_group, bool p_show_grid);
	// Draws the cells of one row from the first to the last column.
	void draw_row(int p_floor, int p_row, int p_first_column, int p_last_column);
	void draw_cell(int p_floor, int p_row, int p_column, const Cell *p_cell);
	// Draws the cell's bundle when the cell is far from the camera and the
	// bundle has not been drawn in this pass; true when the bundle stands for
	// the cell (drawn now or earlier in the pass).
	bool draw_bundle(int p_floor, int p_row, int p_column, IRef<Material> p_material);
	// The editor's grid, cursor and selection on one floor.
	void draw_grid(int p_floor);
	void draw_cursor();
	// Outlines the closed polygon with red lines.
	void draw_poly(int p_floor, const Vector3 *p_points, int p_count);
};

} // namespace Quorvel

#endif
