// HelpersC: the static helpers the game's scripts call (steering, the crow, probes, the neighbour collector, scene walks, texture mixing).
#ifndef KESTRIN_GAME3_HELPERS_H
#define KESTRIN_GAME3_HELPERS_H

#include "types/color.h"
#include "types/image/image.h"
#include "types/iapi/iref.h"
#include "types/math/matrix4.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"

class IAPI;
class Node;
class PhysicsBody;
class Texture;
class Volume;

namespace GUI {
class Painter;
struct Color;
} // namespace GUI

namespace Quorvel {
class Map;
}

// Static helpers for the game's scripts: steering bodies, asking the scene and
// the physics world, and recolouring pictures. Every amount and gain applies
// per call; nothing here takes a time step. What they keep between calls (the
// crow, the neighbour collector, the texture mix) exists once per process.
class HelpersC {
	HelpersC() = delete;

public:
	static Vector3 get_gravity_normal();
	static float vector_height(const Vector3 &p_vector);
	static Vector3 vector_horizontal(const Vector3 &p_vector);

	static void rigidbody_remove_linear_velocity(PhysicsBody &p_body, float p_amount = 1.0f);
	static void rigidbody_remove_angular_velocity(PhysicsBody &p_body, const Vector3 &p_axis, float p_amount = 1.0f);
	static void rigidbody_remove_side_velocity(PhysicsBody &p_body, float p_amount = 1.0f, const Vector3 &p_axis = Vector3(), const Vector3 &p_reference = Vector3());
	static void rigidbody_look_at(PhysicsBody &p_body, const Vector3 &p_target, float p_blend = 1.0f, float p_gain_x = 10.0f, float p_gain_y = 10.0f, float p_gain_z = 10.0f, float p_vertical = 1.0f, const Vector3 &p_up = Vector3());
	static void rigidbody_look_up(PhysicsBody &p_body, float p_blend = 1.0f, float p_gain = 10.0f, const Vector3 &p_up = Vector3());
	static void rigidbody_accelerate_to(PhysicsBody &p_body, const Vector3 &p_target, float p_accel, float p_max_speed = 0.0f, bool p_horizontal = false);

	static void crow_set_vars(float p_r_distance, float p_r_speed, float p_x_speed, float p_x_distance, float p_height, float p_y_speed, float p_y_distance, float p_animation_pos, float p_radius);
	static Vector3 crow_circular_movement(float p_time);
	static float crow_advance_time(float p_time, const Vector3 &p_center, const PhysicsBody &p_body, Vector3 &r_target, Vector3 &r_direction);

	static bool rigidbody_can_see_point(const PhysicsBody &p_body, const Vector3 &p_point, float p_max_distance = 0.0f, float p_min_cos_z = -1.0f, float p_max_cos_y = 1.0f, float p_near_distance = 0.0f, int p_mask = 5);
	static Vector3 intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion = Vector3(), unsigned int p_mask = 5);
	// A probe 1.6 long along gravity, centred on the location, against static and dynamic bodies.
	static bool has_floor_on_location(const Vector3 &p_location);
	static bool rigidbody_intersect_volume(const PhysicsBody &p_body, float p_distance = 0.0f, const Vector3 &p_direction = Vector3(), int p_mask = 5);
	// A probe from the body's centre p_down along gravity and p_ahead along the
	// offset (the body's z axis when the offset is zero); bodies of the same owner
	// are skipped. A mask of 0 finds nothing.
	static bool rigidbody_finds_floor(const PhysicsBody &p_body, const Vector3 &p_offset = Vector3(), float p_down = 1.2f, float p_ahead = 1.0f, int p_mask = 1);
	// The collidable body of the mask nearest to p_from that the segment hits,
	// skipping bodies owned by p_exclude; null when none.
	static PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, const IRef<IAPI> &p_exclude = IRef<IAPI>(), int p_mask = 5);

	// The neighbour collector keeps, out of the nodes offered, the ones nearest
	// to its position, in at most 64 slots (12 used at start-up). Its nodes are
	// held weakly: a deleted node's slot is free.
	static void set_neighbour_size(int p_size);
	static int get_neighbour_size();
	static void set_neighbour_collector_position(const Vector3 &p_position);
	// True when the node is in the collector after the call.
	static bool collect_neighbour(const IRef<Node> &p_node);
	static bool is_neighbour(const IRef<Node> &p_node);
	// Measured now, whether or not the node was collected; 9999999 for null.
	static float get_neighbour_squared_distance(const IRef<Node> &p_node);
	// Empties every slot. The slots name objects of the object store; a
	// process that replaces its store (a test) clears them first.
	static void clear_neighbour_collector();

	// Draws every visible visual node of the subtree at once, outside culling.
	static void render_node(const IRef<Node> &p_node);
	// Emits each node's process signal of the subtree with the flags and time,
	// whatever the node's own flags or place.
	static void process_node(const IRef<Node> &p_node, float p_time, unsigned int p_flags = 56);
	// The first node below p_node (never p_node itself) of the type, looking at
	// all of a node's children before descending; null when none.
	static IRef<Node> get_child_type(const IRef<Node> &p_node, const String &p_type, bool p_recursive = true);
	// The map of the first map renderer in the scene tree; null when none.
	static IRef<Quorvel::Map> get_map();
	static bool is_debug();
	static void encrypt_db();

	// The texture mix: begin sets its size and tint and abandons any mix in
	// progress; each texture added is rescaled to the mix's size, the first one
	// tinted and the later ones laid over it by their alpha; end hands out a new
	// texture and leaves the mix as it is. Sizes outside 1 to the image limit
	// are refused and leave an empty mix, which end refuses.
	static void mix_textures_begin(int p_width, int p_height, const Color &p_color = Color());
	static void mix_textures_add(const IRef<Texture> &p_texture);
	static IRef<Texture> mix_textures_end();
	// A copy of the image tinted by each pixel's gray level; alpha kept.
	static Image mix_image_color(const Image &p_image, const Color &p_color);
	// Tints a painter bitmap in place; pure white stays white and every pixel
	// becomes opaque.
	static void mix_bitmap_color(GUI::Painter *p_painter, int p_bitmap, const GUI::Color &p_color);
	static void mix_bitmap_color(GUI::Painter *p_painter, int p_bitmap, const Color &p_color);
};

#endif
