// ParticleSystemNode: the system slots, the pool, and the per-frame emission, motion, death, chaining, culling box and drawing.
#include "scene/nodes/particle_system_node.h"

#include <math.h>

#include "render/renderer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "types/math/math_funcs.h"

// Each frame, update first lets the live system slots emit into the pool, then ages, kills and
// moves the pooled particles, and last refits the culling box; draw turns whatever is live into
// camera-facing quads. Slots and particles are tied by index: a particle names its slot, whose
// count falls when it dies, and update frees a slot once its life has expired and that count is
// used up. A dying particle may start a further system, which closes the loop. Particles live in
// world space, so emission, chaining and the box all depend on the emitter matrix cached at the
// last matrix change.
typedef IAPI::PropertyInfo PI;

namespace {

const float GRAVITY = 9.8f;
// Far beyond any scene; keeps the culling box's power-of-two search finite.
const float MAX_HALF_EXTENT = 1048576.0f;

// Float to 8 bits, truncated; out-of-range and not-a-number values are clamped first.
uint8_t channel(float p_value) {
	// The negated test also catches not-a-number, which fails every comparison; casting such a
	// value to an integer would be undefined.
	if (!(p_value > 0)) {
		return 0;
	}
	if (p_value >= 255) {
		return 255;
	}
	return (uint8_t)p_value;
}

bool finite_vector(const Vector3 &p_v) {
	return isfinite(p_v.x) && isfinite(p_v.y) && isfinite(p_v.z);
}

// The smallest power of two not below the distance plus one, truncated.
float half_extent_for(float p_distance) {
	if (!(p_distance < MAX_HALF_EXTENT)) {
		return MAX_HALF_EXTENT;
	}
	// A distance of 2.5 gives v = 3 and a result of 4; 4.0 gives v = 5 and a result of 8, so a
	// particle exactly on a power of two still gets room.
	int v = (int)(p_distance + 1.0f);
	int h = 1;
	while (h < v) {
		h <<= 1;
	}
	return (float)h;
}

void report_bad_descriptor_index() {
	ERR_PRINT("Condition ' p_index<0 || p_index>=element_count ' failed. returned: aux");
}

} // namespace

float ParticleSetting::random() const {
	return (float)Math::random(from, to);
}

// Construction and the table ----------------------------------------------------

ParticleSystemNode::ParticleSystemNode() {
	event_signal.connect(Method1<Node::EventType>(this, &ParticleSystemNode::_process_events));
	process_signal.connect(Method2<unsigned int, float>(this, &ParticleSystemNode::_process_callback));
	particles.resize(DEFAULT_MAX_PARTICLES);
	active_count = 0;
	live_systems = 0;
	first_free = 0;
	generate_static_volume();
	// With no system live yet, this also starts one in slot 0 with life 0, so a new node emits
	// from descriptor 0 without end.
	set_descriptors_number(1);
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &ParticleSystemNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &ParticleSystemNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &ParticleSystemNode::_get_property_list));
	layer_get_property_hint_signal.connect(
			Method2<const String &, IAPI::PropertyHint &>(this, &ParticleSystemNode::_get_property_hint));
	set_process_flags(MODE_FLAG_GAME | MODE_FLAG_PAUSE | MODE_FLAG_EDITOR | CALLBACK_FLAG_NORMAL);
}

ParticleSystemNode::~ParticleSystemNode() {
	descriptors.resize(0);
	particles.resize(0);
}

IAPIRef ParticleSystemNode::_iapi_default_instance_func(const String &, const Table<String, Variant> &) {
	return iref_from_new<IAPI>(memnew(ParticleSystemNode));
}

bool ParticleSystemNode::descriptor_index_ok(int p_index) const {
	if (p_index < 0 || p_index >= descriptors.size()) {
		report_bad_descriptor_index();
		return false;
	}
	return true;
}

void ParticleSystemNode::set_descriptors_number(int p_count) {
	if (p_count > MAX_DESCRIPTORS) {
		ERR_PRINT("Condition ' p_count > MAX_DESCRIPTORS ' failed. Clamped to MAX_DESCRIPTORS.");
		p_count = MAX_DESCRIPTORS;
	}
	int old_size = descriptors.size();
	// A refused size (negative, or no memory) keeps the entries; the slots and
	// particles are still cleared below as for that size.
	descriptors.resize(p_count);
	for (int i = old_size; i < descriptors.size(); i++) {
		descriptors[i].set_defaults();
	}
	for (int i = 0; i < MAX_SYSTEMS; i++) {
		// A slot left on a dropped descriptor would make update_system index past the table.
		if (systems[i].alive && (p_count <= 0 || systems[i].descriptor >= p_count)) {
			remove_system(i, false);
		}
	}
	// Life 0 means endless, so a node whose systems were all dropped starts emitting again from
	// descriptor 0.
	if (p_count > 0 && live_systems == 0) {
		create_system(0, Vector3(0, 0, 0), 0);
	}
	int i = 0;
	while (i < active_count) {
		if (p_count <= 0 || particles[i].descriptor >= p_count) {
			active_count--;
			// The last live particle fills the gap and i stays put, because the one moved in has
			// not been checked yet. With three live and the first dropped, the third lands at 0
			// and is tested next.
			particles[i] = particles[active_count];
		} else {
			i++;
		}
	}
	property_changed_signal.call(String());
}

void ParticleSystemNode::set_max_particles(int p_count) {
	if (p_count < 0) {
		p_count = 0;
	}
	if (p_count > MAX_PARTICLES) {
		ERR_PRINT("Condition ' p_count > MAX_PARTICLES ' failed. Clamped to MAX_PARTICLES.");
		p_count = MAX_PARTICLES;
	}
	particles.resize(p_count);
	// Compared with the size the pool really has after the resize, not with the one asked for.
	if (active_count > particles.size()) {
		active_count = particles.size();
	}
}

// Systems ------------------------------------------------------------------------

void ParticleSystemNode::create_system(int p_descriptor, const Vector3 &p_position, float p_life) {
	// No slot below first_free is free, so the search can start there. Once all are taken it holds
	// MAX_SYSTEMS and further calls give up at once, until free_slot lowers it again.
	int found = MAX_SYSTEMS;
	for (int i = first_free; i < MAX_SYSTEMS; i++) {
		if (i >= 0 && !systems[i].alive) {
			found = i;
			break;
		}
	}
	first_free = found;
	if (found == MAX_SYSTEMS) {
		return;
	}
	systems[found] = ParticleSystem(p_descriptor, p_position, p_life);
	live_systems++;
}

// Callers check that the slot is alive, or live_systems would be lowered twice. The descriptor
// stays in the slot, which lets reset_life find and revive it.
void ParticleSystemNode::free_slot(int p_slot) {
	systems[p_slot].alive = false;
	live_systems--;
	if (p_slot < first_free) {
		first_free = p_slot;
	}
}

void ParticleSystemNode::remove_system(int p_slot, bool p_clear_count) {
	ERR_FAIL_INDEX(p_slot, MAX_SYSTEMS);
	if (!systems[p_slot].alive) {
		return;
	}
	if (p_clear_count) {
		systems[p_slot].particle_count = 0;
	}
	free_slot(p_slot);
}

bool ParticleSystemNode::is_alive(int p_descriptor, bool p_include_particles) const {
	if (p_include_particles && active_count > 0) {
		return true;
	}
	for (int i = 0; i < MAX_SYSTEMS; i++) {
		// A system that has expired but still waits for its particles to die counts as alive too.
		if (systems[i].alive && systems[i].descriptor == p_descriptor) {
			return true;
		}
	}
	return false;
}

void ParticleSystemNode::reset_life(int p_descriptor) {
	// With an empty table slot 0 would name a descriptor that does not exist.
	if (descriptors.size() > 0) {
		systems[0] = ParticleSystem(0, Vector3(0, 0, 0), 0);
	}
	if (p_descriptor >= 0 && p_descriptor < descriptors.size()) {
		for (int i = 0; i < MAX_SYSTEMS; i++) {
			// Freed slots match as well, while never used ones hold -1 and do not. For descriptor
			// 0 this includes slot 0, whose endless life set above is replaced by the descriptor's
			// own.
			if (systems[i].descriptor == p_descriptor) {
				systems[i].alive = true;
				systems[i].life = descriptors[p_descriptor].life;
			}
		}
	}
	// Recounted from scratch, since some of the revived slots may have been alive already.
	live_systems = 0;
	for (int i = 0; i < MAX_SYSTEMS; i++) {
		live_systems += systems[i].alive ? 1 : 0;
	}
}

// Per frame --------------------------------------------------------------------------

void ParticleSystemNode::_process_events(Node::EventType p_type) {
	if (p_type != EVENT_MATRIX_CHANGED) {
		return;
	}
	emitter_matrix = get_global_matrix();
	// Without this reset the box would keep the extents it grew to under the old matrix.
	volume_half_extents = Vector3(0, 0, 0);
	generate_static_volume();
}

void ParticleSystemNode::_process_callback(unsigned int, float p_time) {
	update(p_time);
}

void ParticleSystemNode::update(float p_time) {
	// A script may pass any number; only a real, forward step is simulated.
	if (!(p_time >= 0) || !isfinite(p_time)) {
		ERR_PRINT("Condition ' !(p_time >= 0) || !isfinite(p_time) ' failed.");
		return;
	}
	for (int i = 0; i < MAX_SYSTEMS; i++) {
		if (!systems[i].alive) {
			continue;
		}
		update_system(i, p_time);
		// An expired system keeps its slot while its particles live, because they still lower its
		// count by index.
		if (systems[i].life < 0 && systems[i].particle_count <= 0) {
			free_slot(i);
		}
	}
	// Particles of a hidden node still age and die, but stay where they are.
	bool moving = is_visible();
	Vector3 origin = emitter_matrix.get_translation();
	int j = 0;
	while (j < active_count) {
		Particle &p = particles[j];
		const ParticleSystemDescriptor &d = descriptors[p.descriptor];
		// When both bounds are 0 the energy is left alone at 0, and such particles do not die of
		// age.
		if (d.energy_min != 0 || d.energy_max != 0) {
			p.energy -= p_time;
			// Only negative energy kills, so a particle that lands exactly on 0, as 0.5 less a
			// step of 0.5 does, is pushed below it to die in this frame.
			if (p.energy == 0) {
				p.energy = -1;
			}
		}
		p.age += p_time;
		if (p.energy < 0) {
			kill_particle(j);
			// j is not advanced: kill_particle has put the last live particle here, and it still
			// needs its step.
			continue;
		}
		if (moving) {
			move_particle(p, p_time, origin);
		}
		j++;
	}
	generate_static_volume();
}

void ParticleSystemNode::kill_particle(int p_index) {
	active_count--;
	Particle &p = particles[p_index];
	systems[p.system].particle_count--;
	// p refers to the pool entry overwritten below, so the position and the follow-up descriptor
	// are read out first.
	Vector3 where = p.position;
	int e = descriptors[p.descriptor].emit_when_dead;
	p = particles[active_count];
	if (e >= 0 && e < descriptors.size()) {
		// Stored relative to the emitter, because update_system adds the emitter's origin back.
		// With the emitter at (10, 0, 0), a death at (12, 3, 0) gives (2, 3, 0).
		create_system(e, where - emitter_matrix.get_translation(), descriptors[e].life);
	}
}

void ParticleSystemNode::move_particle(Particle &p_particle, float p_time, const Vector3 &p_origin) {
	Vector3 acc(0, p_particle.gravity * -GRAVITY, 0);
	Vector3 radial = p_particle.position - p_origin;
	radial.normalize();
	acc += radial * p_particle.radial_acc;
	// Perpendicular to both the velocity and the vertical, so this acceleration pushes sideways.
	// The vector is normalized, so GRAVITY adds no strength here.
	Vector3 tangent = Vector3::cross(p_particle.velocity, Vector3(0, -GRAVITY, 0));
	tangent.normalize();
	acc += tangent * p_particle.tangential_acc;
	// Velocity is advanced first and the new one moves the particle: from rest with gravity 1, a
	// step of 0.5 gives a speed of -4.9 and a drop of 2.45.
	p_particle.velocity += acc * p_time;
	p_particle.position += p_particle.velocity * p_time;
	p_particle.size += p_particle.size_rate * p_time;
	p_particle.spin += p_particle.spin_rate * p_time;
}

void ParticleSystemNode::update_system(int p_slot, float p_time) {
	ERR_FAIL_INDEX(p_slot, MAX_SYSTEMS);
	ParticleSystem &s = systems[p_slot];
	if (!s.alive) {
		return;
	}
	if (s.life > 0) {
		s.life -= p_time;
		// Running out must not leave 0, which would mean endless.
		if (!(s.life > 0)) {
			s.life = -1;
		}
	}
	if (!is_visible() || s.life < 0) {
		return;
	}
	const ParticleSystemDescriptor &d = descriptors[s.descriptor];
	// In double and bounded by the pool, so no rate or carry makes the count overflow.
	double x = (double)(p_time * d.emission_rate + s.emission_carry);
	if (!(x >= 0)) {
		x = 0;
	}
	double room = (double)(particles.size() - active_count);
	double whole = x > room + 1.0 ? room + 1.0 : x;
	int n = (int)whole;
	// Only the fraction is carried over: a rate of 25 and a step of 0.1 give 2.5, so 2 are emitted
	// and 0.5 is kept, and the next step gives 3. Particles that find no room are lost rather than
	// saved up for a burst.
	s.emission_carry = (float)(x - floor(x));
	if (active_count >= particles.size()) {
		return;
	}
	Vector3 ax = emitter_matrix.get_x();
	Vector3 ay = emitter_matrix.get_y();
	Vector3 az = emitter_matrix.get_z();
	Vector3 origin = emitter_matrix.get_translation();
	for (int k = 0; k < n && active_count < particles.size(); k++) {
		// The entry may hold a dead particle's values, so every field is set before active_count
		// takes it in.
		Particle &p = particles[active_count];
		p.system = p_slot;
		p.descriptor = s.descriptor;
		p.position = origin + s.position;
		float a = ParticleSetting(-d.spread, d.spread).random();
		float b = ParticleSetting(-d.spread, d.spread).random();
		// With spread 0 both angles are 0 and the direction is the emitter's y axis; a turns it
		// towards x, b towards z.
		Vector3 dir = (ax * (float)Math::sin(a) + ay * (float)Math::cos(a)) * (float)Math::cos(b) + az * (float)Math::sin(b);
		float speed = ParticleSetting(d.speed_min, d.speed_max).random();
		p.velocity = dir * speed;
		p.energy = ParticleSetting(d.energy_min, d.energy_max).random();
		p.age = 0;
		p.gravity = ParticleSetting(d.gravity_min, d.gravity_max).random();
		p.radial_acc = ParticleSetting(d.radial_acc_min, d.radial_acc_max).random();
		p.tangential_acc = ParticleSetting(d.tangential_acc_min, d.tangential_acc_max).random();
		// The variation says how far towards the end size the start may lie: start 2, end 6 and
		// variation 0.5 draw from 2 to 4.
		p.size = ParticleSetting(d.size_start, d.size_start + (d.size_end - d.size_start) * d.size_var).random();
		p.spin = ParticleSetting(d.spin_start, d.spin_start + (d.spin_end - d.spin_start) * d.spin_var).random();
		if (p.energy != 0) {
			// The rate brings the size to size_end just as the energy runs out: from 3 to 6 over
			// an energy of 1.5 is 2 per second.
			p.size_rate = (d.size_end - p.size) / p.energy;
			p.spin_rate = (d.spin_end - p.spin) * (1.0f / p.energy);
		} else {
			p.size_rate = 0;
			p.spin_rate = 0;
		}
		active_count++;
		s.particle_count++;
	}
}

void ParticleSystemNode::generate_static_volume() {
	Vector3 origin = emitter_matrix.get_translation();
	// Distances are measured along the node's own axes, so that the box, which
	// the node's world matrix carries into place, holds the particles also for
	// a turned or scaled node.
	Matrix4 to_local = emitter_matrix;
	// A matrix without an inverse falls back to plain world offsets from the origin.
	bool local = to_local.set_as_inverse();
	Vector3 reach(0, 0, 0);
	for (int i = 0; i < active_count; i++) {
		Vector3 off = particles[i].position;
		if (local) {
			to_local.transform(off);
		} else {
			off -= origin;
		}
		// One particle with a broken position must not spoil the box for the rest.
		if (!finite_vector(off)) {
			continue;
		}
		reach.x = fmaxf(reach.x, Math::absf(off.x));
		reach.y = fmaxf(reach.y, Math::absf(off.y));
		reach.z = fmaxf(reach.z, Math::absf(off.z));
	}
	Vector3 h = volume_half_extents;
	if (reach == Vector3(0, 0, 0) && h == Vector3(0, 0, 0)) {
		Rect3 unit(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		if (!(get_local_AABB() == unit)) {
			set_AABB(unit);
		}
		return;
	}
	// Kept while the particles stay inside, so the indexer is not told every frame.
	Vector3 want(reach.x < h.x ? h.x : half_extent_for(reach.x),
			reach.y < h.y ? h.y : half_extent_for(reach.y),
			reach.z < h.z ? h.z : half_extent_for(reach.z));
	// With a half extent of 4, a reach of 3.9 changes nothing, while 4.2 grows it to 8.
	if (want == volume_half_extents) {
		return;
	}
	volume_half_extents = want;
	set_AABB(Rect3(-want, want * 2.0f));
}

void ParticleSystemNode::draw(const SpatialRenderData &) {
	Renderer *r = Renderer::get_singleton();
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	ERR_FAIL_COND(!r || !loop);
	IRef<CameraNode> camera = loop->get_current_camera();
	if (!camera.ptr()) {
		return;
	}
	// Vertices are already in world space, so the node's own matrix must not be applied again.
	r->render_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
	Matrix4 cm = camera->get_global_matrix();
	Vector3 right = cm.get_x();
	Vector3 up = cm.get_y();
	Vector3 normal = cm.get_z();
	r->render_primitive_set_material(r->get_indicator_material());
	static const float UVS[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	Vector3 normals[4] = { normal, normal, normal, normal };
	for (int i = 0; i < active_count; i++) {
		const Particle &p = particles[i];
		const ParticleSystemDescriptor &d = descriptors[p.descriptor];
		float s = p.size;
		Vector3 vertices[4] = { p.position + (right + up) * s, p.position + (right - up) * s,
			p.position - (right + up) * s, p.position + (up - right) * s };
		// Energy falls as age rises, so their sum is the whole lifetime: age 0.5 with energy 1.5
		// gives t = 0.25. A particle with energy 0 reaches t = 1 once it has aged and shows the
		// end colour.
		float span = p.age + p.energy;
		float t = span != 0 ? p.age / span : 0.0f;
		float c = d.color_var;
		// The exponent is 4 to the power of color_var: 0 blends evenly, while 0.5 squares t, so
		// halfway through life only a quarter of the end colour is mixed in.
		float w = (c > 0.99f && t > 0.99f) ? 1.0f : (float)Math::pow(t, Math::pow(4.0, c));
		Color col(channel(d.color_end.r * w + d.color_start.r * (1 - w)),
				channel(d.color_end.g * w + d.color_start.g * (1 - w)),
				channel(d.color_end.b * w + d.color_start.b * (1 - w)),
				channel(d.color_end.a * w + d.color_start.a * (1 - w)));
		Color colors[4] = { col, col, col, col };
		if (!d.texture.is_null()) {
			r->render_primitive_change_texture(d.texture);
		}
		r->render_primitive(4, vertices, normals, nullptr, colors, UVS);
	}
}
