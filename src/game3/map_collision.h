// Quorvel::MapCollision: the physics body that makes a map solid, colliding other bodies and segments against its cells.
#ifndef MAP_COLLISION_H
#define MAP_COLLISION_H

#include "game3/map.h"
#include "game3/map_data.h"
#include "physics/physics_body.h"

namespace Quorvel {

// A static, pure-collision body without a volume of its own: every non-empty
// cell near the other volume (or along a segment) contributes its floor
// theme's volume, placed at the cell and turned by the cell's orientation.
// Cells stand in world space from the origin, whatever the body's transform;
// every query reads the map's current cells, so edits collide at once. The
// body never moves, never freezes and ignores velocities and impulses.
class MapCollision : public PhysicsBody {
	IRef<Map> map;
	// Not owned; asked for liveness before every use, since scripts may delete
	// the registry while a map body still names it.
	MapData *map_data = nullptr;
	Matrix4 transform;
	// One cell frame per quarter turn, for a cell at column, floor and row 0;
	// built with the cell size the map had at construction.
	Matrix4 orientation[4];

	// Hears the map's size changes and tells the body's listeners (the broad
	// phase files the body by its box, which the new size changes).
	class SizeWatch : public SignalTarget {
		MapCollision *body;

	public:
		explicit SizeWatch(MapCollision *p_body) :
				body(p_body) {}
		void size_changed() { body->transform_changed.call(); }
	};
	SizeWatch size_watch{ this };

	// The registry, or null when there is none or it has been destroyed.
	MapData *live_map_data() const;
	// The theme volume of a cell, or null for an empty cell, a theme without
	// volume or a theme slot the registry does not hold (reported by it).
	Volume *cell_volume(const MapData &p_data, const Cell &p_cell) const;
	// Where a cell's theme volume stands: the orientation frame moved to the cell.
	Matrix4 cell_frame(int p_floor, int p_column, int p_row, int p_orientation, float p_cell_size, float p_floor_height) const;
	// The cell at a place inside the map; the empty cell for a floor the map lacks.
	Cell read_cell(int p_floor, int p_column, int p_row) const;

public:
	// The map is required; without one the body reports and collides with nothing.
	MapCollision(IRef<Map> p_map, MapData *p_map_data);
	~MapCollision() override;

	IRef<Map> get_map() const { return map; }

	float get_friction() const override;
	float get_bounce() const override;
	float get_mass() const override;
	float get_inv_mass() const override;
	Matrix4 get_inv_inertia_tensor() const override;
	uint32_t get_flags() const override;
	Matrix4 get_transform() const override;
	// Only stored: it moves the reported box, never the cells.
	void set_transform(const Matrix4 &p_transform) override;
	IRef<Volume> get_volume() const override;
	// The map's whole grid, from the origin to (columns x cell size, floors x
	// floor height, rows x cell size), placed by the transform.
	Rect3 get_aabb() const override;
	Vector3 get_linear_velocity() const override;
	Vector3 get_angular_velocity() const override;
	void set_linear_velocity(const Vector3 &p_velocity) override;
	void set_angular_velocity(const Vector3 &p_velocity) override;
	void apply_impulse(const Vector3 &p_offset, const Vector3 &p_impulse) override;
	bool is_pure_collision() const override;
	// Reports to the handler every contact between the placed volume and the
	// cells its box overlaps, widened by one cell on every side: cell by cell,
	// column outermost, then floor, then row, each ascending; the cell's volume
	// is always the first of each separation. Friction and extra stay as given.
	void collide_volume(const Volume &p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, float &r_friction, float &r_extra) override;
	// Walks the grid from the segment's start: the first cell along the way
	// whose theme volume the segment hits answers. A segment that starts a
	// whole cell or more below the grid, or beyond its far side, hits nothing.
	bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const override;
	void integrate_forces(float p_dt) override;
	void integrate_velocities(float p_dt) override;
	bool can_freeze() const override;
};

} // namespace Quorvel

#endif
