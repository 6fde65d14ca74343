// The script helpers: steering, the crow, the scene and collision probes, the neighbour collector and texture mixing.
#include "game3/helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game3/map.h"
#include "game3/map_render.h"
#include "gui/base/painter.h"
#include "physics/physics.h"
#include "physics/physics_body.h"
#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "render/texture.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/visual_node.h"
#include "types/typedefs.h"

namespace {

// One crow configuration at a time, shared by every caller.
float crow_r_distance = 0.0f;
float crow_r_speed = 0.0f;
float crow_x_speed = 0.0f;
float crow_x_distance = 0.0f;
float crow_height = 0.0f;
float crow_y_speed = 0.0f;
float crow_y_distance = 0.0f;
float crow_animation_pos = 0.0f;
float crow_radius = 0.0f;

// The neighbour collector: nearest nodes in fixed slots, no allocation per call.
enum {
	NEIGHBOUR_SLOTS = 64,
};
struct NeighbourSlot {
	WeakRef<Node> node;
	float squared_distance = 0.0f;
};
NeighbourSlot neighbours[NEIGHBOUR_SLOTS];
int32_t neighbour_size = 12;
Vector3 neighbour_collector_position;

// The texture mix being built, from mix_textures_begin on.
Image mix_image;
Color mix_color(0, 0, 0, 255);
int32_t mix_w = 0;
int32_t mix_h = 0;
int32_t mix_count = 0;

Physics *world() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? loop->get_physics() : nullptr;
}

Vector3 axis_or_z(const Vector3 &p_axis, const PhysicsBody &p_body) {
	return p_axis.is_zero() ? p_body.get_transform().get_z() : p_axis;
}

float squared_distance_to_collector(Node *p_node) {
	Vector3 d = p_node->get_global_matrix().get_translation() - neighbour_collector_position;
	return (d.x * d.x + d.y * d.y) + d.z * d.z;
}

// Free: never filled, its node deleted, or its node out of the scene tree.
bool neighbour_slot_free(const NeighbourSlot &p_slot) {
	Node *n = p_slot.node.ptr();
	return !n || !n->is_inside_scene_tree();
}

IRef<Node> first_child_of_type(const IRef<Node> &p_node, const String &p_type) {
	int count = p_node->get_child_count();
	for (int i = 0; i < count; i++) {
		IRef<Node> c = p_node->get_child_by_index(i);
		if (c && c->is_type(p_type)) {
			return c;
		}
	}
	return IRef<Node>();
}

// Visits every node below p_root depth first, each before its children, in
// child order, until the visit returns true. The walk keeps its own stack, so
// a deep tree cannot exhaust the call stack, and holds every node on it, so a
// handler that drops one cannot free it mid-walk. A node's children are
// counted after its visit.
template <class Visit>
void walk_below(const IRef<Node> &p_root, Visit p_visit) {
	struct Step {
		IRef<Node> node;
		int next_child;
		int child_count;
	};
	std::vector<Step> stack;
	stack.push_back({ p_root, 0, p_root->get_child_count() });
	while (!stack.empty()) {
		Step &top = stack.back();
		if (top.next_child >= top.child_count) {
			stack.pop_back();
			continue;
		}
		IRef<Node> child = top.node->get_child_by_index(top.next_child++);
		if (child.is_null()) {
			continue;
		}
		if (p_visit(child)) {
			return;
		}
		int count = child->get_child_count();
		stack.push_back({ child, 0, count });
	}
}

void draw_if_visible(Node *p_node) {
	if (!p_node->is_type("VisualNode")) {
		return;
	}
	VisualNode *visual = dynamic_cast<VisualNode *>(p_node);
	if (!visual || !visual->is_visible()) {
		return;
	}
	SpatialRenderData data;
	visual->draw(data);
}

// Gray level and tint: integer arithmetic, remainders dropped.
inline int gray_of(int p_r, int p_g, int p_b) {
	return (p_r + p_g + p_b) / 3;
}
inline uint8_t tint(uint8_t p_channel, int p_gray) {
	return (uint8_t)((int)p_channel * p_gray / 255);
}
inline uint8_t over(uint8_t p_source, uint8_t p_mix, int p_alpha) {
	return (uint8_t)(((int)p_source * p_alpha + (int)p_mix * (255 - p_alpha)) / 255);
}

bool mix_size_valid(int p_width, int p_height) {
	return p_width >= 1 && p_width <= Image::MAX_WIDTH && p_height >= 1 && p_height <= Image::MAX_HEIGHT;
}

// The texture's pixels as RGBA at the mix's size; false (after a report) when
// they cannot be read.
bool read_for_mix(const IRef<Texture> &p_texture, int p_width, int p_height, Image &r_source) {
	// The whole texture is read and then rescaled: reading only the mix's area
	// would crop a larger texture instead of scaling it.
	Error err = p_texture->copy_area(0, 0, p_width, p_height, r_source, true);
	ERR_FAIL_COND_V(err != OK, false);
	if (r_source.get_format() != Image::FORMAT_RGBA) {
		r_source.convert(Image::FORMAT_RGBA);
	}
	if (r_source.get_width() != mix_w || r_source.get_height() != mix_h) {
		r_source.resize(mix_w, mix_h, Image::INTERPOLATE_BILINEAR);
	}
	ERR_FAIL_COND_V(r_source.get_width() != mix_w || r_source.get_height() != mix_h, false);
	return true;
}

} // namespace

Vector3 HelpersC::get_gravity_normal() {
	Physics *physics = world();
	// Without a scene there is no gravity to follow: the neutral answer is no direction.
	ERR_FAIL_COND_V(!physics, Vector3());
	return physics->get_world_settings()->get_gravity().get_normalized();
}

float HelpersC::vector_height(const Vector3 &p_vector) {
	return -get_gravity_normal().dot(p_vector);
}

Vector3 HelpersC::vector_horizontal(const Vector3 &p_vector) {
	Vector3 g = get_gravity_normal();
	return p_vector - g * g.dot(p_vector);
}

void HelpersC::rigidbody_remove_linear_velocity(PhysicsBody &p_body, float p_amount) {
	float k = 1.0f - std::min(p_amount, 1.0f);
	p_body.set_linear_velocity(p_body.get_linear_velocity() * k);
}

void HelpersC::rigidbody_remove_angular_velocity(PhysicsBody &p_body, const Vector3 &p_axis, float p_amount) {
	Vector3 a = axis_or_z(p_axis, p_body);
	Vector3 w = p_body.get_angular_velocity();
	float p = a.x * w.x + a.y * w.y + a.z * w.z;
	float r = std::min(p * p_amount, p);
	p_body.set_angular_velocity(w - a * r);
}

void HelpersC::rigidbody_remove_side_velocity(PhysicsBody &p_body, float p_amount, const Vector3 &p_axis, const Vector3 &p_reference) {
	Vector3 a = axis_or_z(p_axis, p_body);
	Vector3 v = p_body.get_linear_velocity();
	Vector3 r = v - p_reference;
	float p = a.dot(r);
	Vector3 s = r - a * p;
	float k = std::min(p_amount, 1.0f);
	p_body.set_linear_velocity(v - s * k);
}

void HelpersC::rigidbody_accelerate_to(PhysicsBody &p_body, const Vector3 &p_target, float p_accel, float p_max_speed, bool p_horizontal) {
	Vector3 d = p_target - p_body.get_transform().get_translation();
	if (p_horizontal) {
		Vector3 g = get_gravity_normal();
		d = d - g * g.dot(d);
	}
	Vector3 n = d.get_normalized();
	Vector3 v = p_body.get_linear_velocity();
	float s = (n.x * v.x + n.y * v.y) + n.z * v.z;
	float delta = p_accel;
	if (p_max_speed != 0.0f) {
		delta = std::min(p_max_speed - s, p_accel);
	}
	if (delta > 0.0f) {
		v = v + n * delta;
	}
	p_body.set_linear_velocity(v);
}

void HelpersC::rigidbody_look_at(PhysicsBody &p_body, const Vector3 &p_target, float p_blend, float p_gain_x, float p_gain_y, float p_gain_z, float p_vertical, const Vector3 &p_up) {
	Vector3 u = p_up.is_zero() ? -get_gravity_normal() : p_up;
	Matrix4 m = p_body.get_transform();
	Vector3 d = p_target - m.get_translation();
	if (p_vertical != 1.0f) {
		d = d - u * (d.dot(u) * (1.0f - p_vertical));
	}
	Vector3 ud = Vector3::cross(u, d);
	Vector3 wanted[3] = { ud.get_normalized(), Vector3::cross(d, ud).get_normalized(), d.get_normalized() };
	Vector3 current[3] = { m.get_x(), m.get_y(), m.get_z() };
	float gains[3] = { p_gain_x, p_gain_y, p_gain_z };
	Vector3 target_spin;
	for (int i = 0; i < 3; i++) {
		if (gains[i] == 0.0f) {
			continue;
		}
		float dot = std::max(0.0f, wanted[i].dot(current[i]));
		Vector3 e = Vector3::cross(current[i], wanted[i]).get_normalized();
		float f = dot > 0.0f ? 1.0f - dot : 1.0f;
		target_spin = target_spin + e * (f * gains[i]);
	}
	Vector3 w = p_body.get_angular_velocity();
	float k = std::min(p_blend, 1.0f);
	p_body.set_angular_velocity(w + (target_spin - w) * k);
}

void HelpersC::rigidbody_look_up(PhysicsBody &p_body, float p_blend, float p_gain, const Vector3 &p_up) {
	Matrix4 m = p_body.get_transform();
	rigidbody_look_at(p_body, m.get_translation() + m.get_z(), p_blend, 0.0f, p_gain, 0.0f, 1.0f, p_up);
}

void HelpersC::crow_set_vars(float p_r_distance, float p_r_speed, float p_x_speed, float p_x_distance, float p_height, float p_y_speed, float p_y_distance, float p_animation_pos, float p_radius) {
	crow_r_distance = p_r_distance;
	crow_r_speed = p_r_speed;
	crow_x_speed = p_x_speed;
	crow_x_distance = p_x_distance;
	crow_height = p_height;
	crow_y_speed = p_y_speed;
	crow_y_distance = p_y_distance;
	crow_animation_pos = p_animation_pos;
	crow_radius = p_radius;
}

Vector3 HelpersC::crow_circular_movement(float p_time) {
	float tx = p_time * crow_x_speed;
	float r = (float)((double)crow_r_distance + (double)crow_x_distance * std::sin((double)tx));
	Vector3 q(r, 0, 0);
	q.rotate(-get_gravity_normal(), p_time);
	float ty = p_time * crow_y_speed;
	q.y = (float)((double)crow_height + (double)crow_y_distance * std::sin((double)ty));
	q.y = (float)((double)q.y + 0.1 * std::sin(2.0 * M_PI * (double)crow_animation_pos));
	return q;
}

float HelpersC::crow_advance_time(float p_time, const Vector3 &p_center, const PhysicsBody &p_body, Vector3 &r_target, Vector3 &r_direction) {
	enum {
		MAX_CANDIDATES = 20,
	};
	const Vector3 b = p_body.get_transform().get_translation();
	float t = p_time;
	r_target = p_center + crow_circular_movement(t);
	for (int n = 0;;) {
		r_direction = r_target - b;
		float len = r_direction.length();
		// A candidate on the body itself has no direction; it is never accepted anyway.
		r_direction = len != 0.0f ? r_direction * (1.0f / len) : Vector3();
		if (len > 1.0f && rigidbody_can_see_point(p_body, r_target, 0.0f, -1.0f, 1.0f, 0.0f, 5) &&
				!rigidbody_intersect_volume(p_body, crow_radius, r_direction, 5)) {
			return t;
		}
		t = (float)((double)t + (crow_r_speed < 0.0f ? -0.06 : 0.06));
		n++;
		r_target = p_center + crow_circular_movement(t);
		if (n == MAX_CANDIDATES) {
			return t;
		}
	}
}

bool HelpersC::rigidbody_can_see_point(const PhysicsBody &p_body, const Vector3 &p_point, float p_max_distance, float p_min_cos_z, float p_max_cos_y, float p_near_distance, int p_mask) {
	Matrix4 m = p_body.get_transform();
	Vector3 p = m.get_translation();
	Vector3 v = p_point - p;
	float len = v.length();
	if (p_max_distance != 0.0f && len > p_max_distance) {
		return false;
	}
	if (p_near_distance != 0.0f && len < p_near_distance) {
		return true;
	}
	if (len != 0.0f && (p_min_cos_z > -1.0f || p_max_cos_y < 1.0f)) {
		Vector3 n = v * (1.0f / len);
		if (p_min_cos_z > -1.0f && n.dot(m.get_z()) < p_min_cos_z) {
			return false;
		}
		if (p_max_cos_y < 1.0f && std::fabs(n.dot(m.get_y())) > p_max_cos_y) {
			return false;
		}
	}
	if (p_mask == 0) {
		return true;
	}
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, false);
	Vector3 pos, normal;
	return physics->intersect_segment(p, p_point, pos, normal, (unsigned int)p_mask, p_body.get_owner()) == nullptr;
}

Vector3 HelpersC::intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, unsigned int p_mask) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, Vector3());
	ERR_FAIL_COND_V(p_volume.is_null(), Vector3());
	return physics->intersect_volume_and_fetch_separation(p_volume, p_transform, p_motion, p_mask);
}

bool HelpersC::rigidbody_intersect_volume(const PhysicsBody &p_body, float p_distance, const Vector3 &p_direction, int p_mask) {
	Matrix4 m = p_body.get_transform();
	if (p_distance != 0.0f) {
		if (p_direction.is_zero()) {
			m.translate(0, 0, p_distance);
		} else {
			m.set_translation(m.get_translation() + p_direction * p_distance);
		}
	}
	Vector3 s = intersect_volume_and_fetch_separation(p_body.get_volume(), m, Vector3(), (unsigned int)p_mask);
	return s.squared_length() > 0.0f;
}

bool HelpersC::has_floor_on_location(const Vector3 &p_location) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, false);
	Vector3 g = get_gravity_normal();
	Vector3 pos, normal;
	return physics->intersect_segment(p_location - g * 0.8f, p_location + g * 0.8f, pos, normal, PhysicsBody::FLAGS_COLLIDEABLE) != nullptr;
}

bool HelpersC::rigidbody_finds_floor(const PhysicsBody &p_body, const Vector3 &p_offset, float p_down, float p_ahead, int p_mask) {
	if (p_mask == 0) {
		return false;
	}
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, false);
	Matrix4 m = p_body.get_transform();
	Vector3 o = p_offset.is_zero() ? m.get_z() : p_offset;
	Vector3 p = m.get_translation();
	Vector3 g = get_gravity_normal();
	Vector3 e((g.x * p_down + o.x * p_ahead) + p.x, (g.y * p_down + o.y * p_ahead) + p.y, (g.z * p_down + o.z * p_ahead) + p.z);
	Vector3 pos, normal;
	return physics->intersect_segment(p, e, pos, normal, (unsigned int)p_mask, p_body.get_owner()) != nullptr;
}

PhysicsBody *HelpersC::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, const IRef<IAPI> &p_exclude, int p_mask) {
	Physics *physics = world();
	ERR_FAIL_COND_V(!physics, nullptr);
	Vector3 pos, normal;
	return physics->intersect_segment(p_from, p_to, pos, normal, (unsigned int)p_mask, p_exclude);
}

void HelpersC::set_neighbour_size(int p_size) {
	// Below one slot the collector keeps nothing: no slot is looked at, and no
	// node is stored in one that is not in use.
	neighbour_size = std::max(0, std::min(p_size, (int)NEIGHBOUR_SLOTS));
}

int HelpersC::get_neighbour_size() {
	return neighbour_size;
}

void HelpersC::set_neighbour_collector_position(const Vector3 &p_position) {
	neighbour_collector_position = p_position;
}

bool HelpersC::collect_neighbour(const IRef<Node> &p_node) {
	if (p_node.is_null() || neighbour_size < 1) {
		return false;
	}
	Node *node = p_node.ptr();
	if (!node->is_inside_scene_tree()) {
		return false;
	}
	float d = squared_distance_to_collector(node);
	int candidate = 0;
	for (int i = 0; i < neighbour_size; i++) {
		NeighbourSlot &slot = neighbours[i];
		if (slot.node.ptr() == node) {
			slot.squared_distance = d;
			return true;
		}
		if (neighbour_slot_free(slot)) {
			candidate = i;
		} else if (!neighbour_slot_free(neighbours[candidate]) && slot.squared_distance > neighbours[candidate].squared_distance) {
			candidate = i;
		}
	}
	NeighbourSlot &chosen = neighbours[candidate];
	if (!neighbour_slot_free(chosen) && !(d < chosen.squared_distance)) {
		return false;
	}
	chosen.node = p_node;
	chosen.squared_distance = d;
	return true;
}

bool HelpersC::is_neighbour(const IRef<Node> &p_node) {
	if (p_node.is_null()) {
		return false;
	}
	Node *node = p_node.ptr();
	for (int i = 0; i < neighbour_size; i++) {
		if (neighbours[i].node.ptr() == node) {
			return true;
		}
	}
	return false;
}

float HelpersC::get_neighbour_squared_distance(const IRef<Node> &p_node) {
	if (p_node.is_null()) {
		return 9999999.0f;
	}
	return squared_distance_to_collector(p_node.ptr());
}

void HelpersC::clear_neighbour_collector() {
	for (NeighbourSlot &slot : neighbours) {
		slot = NeighbourSlot();
	}
}

void HelpersC::render_node(const IRef<Node> &p_node) {
	if (p_node.is_null()) {
		return;
	}
	draw_if_visible(p_node.ptr());
	walk_below(p_node, [](const IRef<Node> &p_child) {
		draw_if_visible(p_child.ptr());
		return false;
	});
}

void HelpersC::process_node(const IRef<Node> &p_node, float p_time, unsigned int p_flags) {
	if (p_node.is_null()) {
		return;
	}
	IRef<Node> root = p_node;
	root->process_signal.call(p_flags, p_time);
	walk_below(root, [&](const IRef<Node> &p_child) {
		p_child->process_signal.call(p_flags, p_time);
		return false;
	});
}

IRef<Node> HelpersC::get_child_type(const IRef<Node> &p_node, const String &p_type, bool p_recursive) {
	if (p_node.is_null()) {
		return IRef<Node>();
	}
	IRef<Node> found = first_child_of_type(p_node, p_type);
	if (found || !p_recursive) {
		return found;
	}
	// Entering a node looks at all of its children before going deeper.
	walk_below(p_node, [&](const IRef<Node> &p_child) {
		found = first_child_of_type(p_child, p_type);
		return !found.is_null();
	});
	return found;
}

IRef<Quorvel::Map> HelpersC::get_map() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (!loop) {
		return IRef<Quorvel::Map>();
	}
	IRef<Node> root = loop->get_scene_tree();
	IRef<Node> found = get_child_type(root, "MapRender", true);
	if (found.is_null()) {
		return IRef<Quorvel::Map>();
	}
	// A script class may answer "MapRender" without being one: the checked
	// conversion reports it and gives null.
	IRef<Quorvel::MapRender> render = found;
	if (render.is_null()) {
		return IRef<Quorvel::Map>();
	}
	return render->get_map();
}

bool HelpersC::is_debug() {
	return false;
}

void HelpersC::encrypt_db() {
}

void HelpersC::mix_textures_begin(int p_width, int p_height, const Color &p_color) {
	mix_count = 0;
	mix_color = p_color;
	if (!mix_size_valid(p_width, p_height)) {
		// An empty mix: later textures change nothing and end hands out none.
		mix_w = 0;
		mix_h = 0;
		mix_image = Image();
		ERR_PRINT("Condition ' p_width < 1 || p_width > Image::MAX_WIDTH || p_height < 1 || p_height > Image::MAX_HEIGHT ' failed.");
		return;
	}
	mix_w = p_width;
	mix_h = p_height;
	mix_image = Image();
	Error err = mix_image.create(mix_w, mix_h, Image::FORMAT_RGBA);
	if (err != OK) {
		mix_w = 0;
		mix_h = 0;
		ERR_PRINT("Condition ' err != OK ' failed.");
	}
}

void HelpersC::mix_textures_add(const IRef<Texture> &p_texture) {
	ERR_FAIL_COND(p_texture.is_null());
	int w = p_texture->get("width").get_int();
	int h = p_texture->get("height").get_int();
	if (w <= 0 || h <= 0) {
		return;
	}
	if (mix_w < 1 || mix_h < 1) {
		// No mix to draw into: counted, as a texture laid onto nothing.
		mix_count++;
		return;
	}
	Image source;
	if (!read_for_mix(p_texture, w, h, source)) {
		return;
	}
	for (int y = 0; y < mix_h; y++) {
		for (int x = 0; x < mix_w; x++) {
			Color s = source.get_pixel(x, y);
			Color out;
			if (mix_count == 0) {
				int gray = gray_of(s.r, s.g, s.b);
				out = Color(tint(mix_color.r, gray), tint(mix_color.g, gray), tint(mix_color.b, gray), 255);
			} else {
				Color m = mix_image.get_pixel(x, y);
				out = Color(over(s.r, m.r, s.a), over(s.g, m.g, s.a), over(s.b, m.b, s.a), 255);
			}
			mix_image.put_pixel(x, y, out);
		}
	}
	mix_count++;
}

IRef<Texture> HelpersC::mix_textures_end() {
	ERR_FAIL_COND_V(mix_w < 1 || mix_h < 1, IRef<Texture>());
	Renderer *renderer = Renderer::get_singleton();
	ERR_FAIL_COND_V(!renderer, IRef<Texture>());
	IRef<Texture> t = renderer->create_texture();
	ERR_FAIL_COND_V(t.is_null(), IRef<Texture>());
	Error err = t->create(mix_w, mix_h, Image::FORMAT_RGBA, Texture::FLAGS_DEFAULT);
	ERR_FAIL_COND_V(err != OK, IRef<Texture>());
	err = t->paste_area(0, 0, mix_image);
	ERR_FAIL_COND_V(err != OK, IRef<Texture>());
	return t;
}

Image HelpersC::mix_image_color(const Image &p_image, const Color &p_color) {
	Image result = p_image;
	int w = p_image.get_width();
	int h = p_image.get_height();
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			Color s = p_image.get_pixel(x, y);
			int gray = gray_of(s.r, s.g, s.b);
			result.put_pixel(x, y, Color(tint(p_color.r, gray), tint(p_color.g, gray), tint(p_color.b, gray), s.a));
		}
	}
	return result;
}

void HelpersC::mix_bitmap_color(GUI::Painter *p_painter, int p_bitmap, const GUI::Color &p_color) {
	ERR_FAIL_COND(!p_painter);
	GUI::Point size = p_painter->get_bitmap_size(p_bitmap);
	for (int y = 0; y < size.y; y++) {
		for (int x = 0; x < size.x; x++) {
			GUI::Point at(x, y);
			GUI::Color c = p_painter->get_bitmap_pixel(p_bitmap, at);
			int gray = gray_of(c.r, c.g, c.b);
			// Pure white stays white, so highlights survive the tint.
			if (gray <= 254) {
				c.r = tint(p_color.r, gray);
				c.g = tint(p_color.g, gray);
				c.b = tint(p_color.b, gray);
			}
			c.a = 255;
			p_painter->set_bitmap_pixel(p_bitmap, at, c, 255);
		}
	}
}

void HelpersC::mix_bitmap_color(GUI::Painter *p_painter, int p_bitmap, const Color &p_color) {
	GUI::Color c(p_color.r, p_color.g, p_color.b, p_color.a);
	mix_bitmap_color(p_painter, p_bitmap, c);
}
