// ParticleSystemNode: a visual node that emits, moves and draws camera-facing particles from up to 16 emitters, each bound to one descriptor of its table.
#ifndef PARTICLE_SYSTEM_NODE_H
#define PARTICLE_SYSTEM_NODE_H

#include <stdint.h>

#include "render/texture.h"
#include "scene/nodes/visual_node.h"
#include "types/color.h"
#include "types/math/matrix4.h"
#include "types/vector.h"

// A range [from, to] from which one value per particle is drawn.
struct ParticleSetting {
	float from = 0;
	float to = 0;

	ParticleSetting() {}
	ParticleSetting(float p_from, float p_to) :
			from(p_from), to(p_to) {}
	// One draw of the engine's global generator, in double precision, kept as float.
	float random() const;
};

// How the particles of one effect look and move.
struct ParticleSystemDescriptor {
	float life = 0;
	float spread = 0;
	float energy_min = 0;
	float energy_max = 0;
	float speed_min = 0;
	float speed_max = 0;
	float gravity_min = 0;
	float gravity_max = 0;
	float radial_acc_min = 0;
	float radial_acc_max = 0;
	float tangential_acc_max = 0;
	float tangential_acc_min = 0;
	float size_start = 0;
	float size_end = 0;
	float size_var = 0;
	float spin_start = 0;
	float spin_end = 0;
	float spin_var = 0;
	Color color_start;
	Color color_end;
	float color_var = 0;
	IRef<Texture> texture;
	int32_t emit_when_dead = 0;
	float emission_rate = 0;

	// Only the colours (opaque black) and the texture (null): the table gives
	// its new entries the full defaults through set_defaults.
	ParticleSystemDescriptor() {}
	void set_defaults();
};

// One emitter slot.
struct ParticleSystem {
	bool alive = false;
	int32_t particle_count = 0;
	int32_t descriptor = -1;
	Vector3 position;
	float emission_carry = 0;
	// Seconds left; 0 emits without end, -1 has expired.
	float life = -1;

	ParticleSystem() {}
	ParticleSystem(int p_descriptor, const Vector3 &p_position, float p_life) :
			alive(true), descriptor(p_descriptor), position(p_position), life(p_life) {}
};

// One pool entry; positions and velocities are in world space.
struct Particle {
	int32_t system = 0;
	int32_t descriptor = 0;
	Vector3 position;
	Vector3 velocity;
	float energy = 0;
	float age = 0;
	float gravity = 0;
	float radial_acc = 0;
	float tangential_acc = 0;
	float size = 0;
	float size_rate = 0;
	float spin = 0;
	float spin_rate = 0;
};

// The live particles are packed at the front of a pool of fixed capacity, so
// a frame allocates nothing. Every live slot and live particle names a
// descriptor inside the table. Main thread only.
class ParticleSystemNode : public VisualNode {
	IOBJ_TYPE(ParticleSystemNode, VisualNode);

public:
	enum {
		MAX_SYSTEMS = 16,
		// The hint range of "descriptors_number".
		MAX_DESCRIPTORS = 16,
		DEFAULT_MAX_PARTICLES = 1024,
		// A stored pool size beyond this would only ask for a huge block.
		MAX_PARTICLES = 65536,
	};
	// Particles per second of one system; more could never fit the pool.
	static constexpr float MAX_EMISSION_RATE = 1000000.0f;

private:
	Vector<Particle> particles;
	int32_t active_count = 0;
	ParticleSystem systems[MAX_SYSTEMS];
	int32_t live_systems = 0;
	int32_t first_free = 0;
	Vector<ParticleSystemDescriptor> descriptors;
	Matrix4 emitter_matrix;
	Vector3 volume_half_extents;

	bool descriptor_index_ok(int p_index) const;
	void free_slot(int p_slot);
	void kill_particle(int p_index);
	void move_particle(Particle &p_particle, float p_time, const Vector3 &p_origin);
	// Splits "systems/<index>/<name>"; false when the path is not one, or
	// (after a report) when the index is outside the table.
	bool split_system_path(const String &p_path, int &r_index, String &r_name) const;

public:
	static IAPIRef _iapi_default_instance_func(const String &p_type, const Table<String, Variant> &p_params);

	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);
	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _process_events(Node::EventType p_type);
	void _process_callback(unsigned int p_kind, float p_time);
	void draw(const SpatialRenderData &p_data) override;

	// Always the empty box: the culling box is kept through set_AABB.
	Rect3 get_static_volume() const { return Rect3(); }

	// Slot 0 restarts with descriptor 0 without end; every slot that last
	// belonged to p_descriptor runs again with that descriptor's life.
	void reset_life(int p_descriptor);
	// With p_include_particles, any live particle counts, whatever its descriptor.
	bool is_alive(int p_descriptor, bool p_include_particles = true) const;
	// The slot's particles go on living.
	void remove_system(int p_slot, bool p_clear_count = false);

	// At most MAX_DESCRIPTORS; new entries get the defaults. Slots and
	// particles of dropped descriptors go.
	void set_descriptors_number(int p_count);
	int get_descriptors_number() const { return descriptors.size(); }
	// 0 to MAX_PARTICLES; particles past the new end are dropped.
	void set_max_particles(int p_count);
	int get_max_particles() const { return particles.size(); }
	// Starts in the first free slot, if any; the descriptor is not checked.
	void create_system(int p_descriptor, const Vector3 &p_position, float p_life);

	void update(float p_time);
	void update_system(int p_slot, float p_time);
	void generate_static_volume();

	// Read-only views for tools and tests.
	int get_active_count() const { return active_count; }
	const Particle &get_particle(int p_index) const { return particles[p_index]; }
	const ParticleSystem &get_system(int p_slot) const { return systems[p_slot & (MAX_SYSTEMS - 1)]; }
	int get_live_system_count() const { return live_systems; }
	const Vector3 &get_volume_half_extents() const { return volume_half_extents; }

	// The typed accessors: a bad index reports and reads 0 (a null texture)
	// or changes nothing.
	float get_life(int p_index) const;
	void set_life(int p_index, const Variant &p_value);
	float get_spread_angle(int p_index) const;
	void set_spread_angle(int p_index, const Variant &p_value);
	float get_energy_min(int p_index) const;
	void set_energy_min(int p_index, const Variant &p_value);
	float get_energy_max(int p_index) const;
	void set_energy_max(int p_index, const Variant &p_value);
	float get_speed_min(int p_index) const;
	void set_speed_min(int p_index, const Variant &p_value);
	float get_speed_max(int p_index) const;
	void set_speed_max(int p_index, const Variant &p_value);
	float get_gravity_min(int p_index) const;
	void set_gravity_min(int p_index, const Variant &p_value);
	float get_gravity_max(int p_index) const;
	void set_gravity_max(int p_index, const Variant &p_value);
	float get_radial_acc_min(int p_index) const;
	void set_radial_acc_min(int p_index, const Variant &p_value);
	float get_radial_acc_max(int p_index) const;
	void set_radial_acc_max(int p_index, const Variant &p_value);
	float get_tangential_acc_max(int p_index) const;
	void set_tangential_acc_max(int p_index, const Variant &p_value);
	float get_tangential_acc_min(int p_index) const;
	void set_tangential_acc_min(int p_index, const Variant &p_value);
	float get_particle_size_start(int p_index) const;
	void set_particle_size_start(int p_index, const Variant &p_value);
	float get_particle_size_end(int p_index) const;
	void set_particle_size_end(int p_index, const Variant &p_value);
	float get_particle_size_var(int p_index) const;
	void set_particle_size_var(int p_index, const Variant &p_value);
	float get_particle_spin_start(int p_index) const;
	void set_particle_spin_start(int p_index, const Variant &p_value);
	float get_particle_spin_end(int p_index) const;
	void set_particle_spin_end(int p_index, const Variant &p_value);
	float get_particle_spin_var(int p_index) const;
	void set_particle_spin_var(int p_index, const Variant &p_value);
	Color get_particle_color_start(int p_index) const;
	void set_particle_color_start(int p_index, const Variant &p_value);
	Color get_particle_color_end(int p_index) const;
	void set_particle_color_end(int p_index, const Variant &p_value);
	float get_particle_color_var(int p_index) const;
	void set_particle_color_var(int p_index, const Variant &p_value);
	IRef<Texture> get_texture(int p_index) const;
	// Null clears it; an object that is no texture is reported and ignored.
	void set_texture(int p_index, const Variant &p_value);
	float get_emit_when_dead(int p_index) const;
	void set_emit_when_dead(int p_index, const Variant &p_value);
	float get_emission_rate(int p_index) const;
	// Not a number is refused; the rate is kept within 0 to MAX_EMISSION_RATE.
	void set_emission_rate(int p_index, const Variant &p_value);

	ParticleSystemNode();
	~ParticleSystemNode() override;
};

#endif
