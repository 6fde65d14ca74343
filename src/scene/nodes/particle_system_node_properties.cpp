// ParticleSystemNode: the descriptors' properties (defaults, the checked fields, typed accessors) and their stored form.
#include "scene/nodes/particle_system_node.h"

#include <math.h>

// Reports name the node, whichever of its files they come from.
#undef ERR_FILE_NAME
#define ERR_FILE_NAME "scene/nodes/particle_system_node"

typedef IAPI::PropertyInfo PI;

namespace {

// How a stored float field is checked before it is kept.
enum FieldCheck {
	CHECK_NUMBER, // not a number is refused
	CHECK_NOT_NEGATIVE, // and a negative value is refused
	CHECK_CLAMP_ZERO, // and a negative value becomes 0
	CHECK_RATE, // and the value is kept within 0 to the emission limit
};

// One row serves two lookups: the stored form finds it by name, the typed setters find it by
// member pointer. Both therefore apply the same check to a field, whichever way the value arrives.
struct RealField {
	// This is the key in stored scenes and need not match the member: "tang_acc_min" leads to
	// tangential_acc_min. Changing a name here leaves values stored under the old one without a
	// match.
	const char *name;
	// A pointer to member names the field without naming a descriptor, and "d.*(f->member)" joins
	// the two. That is how _set and _get reach any float field with one line of code.
	float ParticleSystemDescriptor::*member;
	FieldCheck check;
	// Listed (and therefore stored); the spin fields are answered but not listed.
	bool listed;
};

// In the stored order; "texture", the colours and "emit_when_dead" are handled apart.
const RealField REAL_FIELDS[] = {
	{ "life", &ParticleSystemDescriptor::life, CHECK_NOT_NEGATIVE, true },
	{ "spread", &ParticleSystemDescriptor::spread, CHECK_NUMBER, true },
	{ "emission_rate", &ParticleSystemDescriptor::emission_rate, CHECK_RATE, true },
	{ "energy_min", &ParticleSystemDescriptor::energy_min, CHECK_CLAMP_ZERO, true },
	{ "energy_max", &ParticleSystemDescriptor::energy_max, CHECK_CLAMP_ZERO, true },
	{ "speed_min", &ParticleSystemDescriptor::speed_min, CHECK_NUMBER, true },
	{ "speed_max", &ParticleSystemDescriptor::speed_max, CHECK_NUMBER, true },
	{ "gravity_min", &ParticleSystemDescriptor::gravity_min, CHECK_NUMBER, true },
	{ "gravity_max", &ParticleSystemDescriptor::gravity_max, CHECK_NUMBER, true },
	{ "radial_acc_min", &ParticleSystemDescriptor::radial_acc_min, CHECK_NUMBER, true },
	{ "radial_acc_max", &ParticleSystemDescriptor::radial_acc_max, CHECK_NUMBER, true },
	{ "tang_acc_min", &ParticleSystemDescriptor::tangential_acc_min, CHECK_NUMBER, true },
	{ "tang_acc_max", &ParticleSystemDescriptor::tangential_acc_max, CHECK_NUMBER, true },
	{ "size_start", &ParticleSystemDescriptor::size_start, CHECK_NUMBER, true },
	{ "size_end", &ParticleSystemDescriptor::size_end, CHECK_NUMBER, true },
	{ "size_var", &ParticleSystemDescriptor::size_var, CHECK_NUMBER, true },
	{ "spin_start", &ParticleSystemDescriptor::spin_start, CHECK_NUMBER, false },
	{ "spin_end", &ParticleSystemDescriptor::spin_end, CHECK_NUMBER, false },
	{ "spin_var", &ParticleSystemDescriptor::spin_var, CHECK_NUMBER, false },
	{ "color_var", &ParticleSystemDescriptor::color_var, CHECK_NUMBER, true },
};
// The table has 20 rows, so COLOR_VAR_FIELD comes out as 19. That only works while "color_var" is
// the last row: a row added after it would take its place in the property list.
const int REAL_FIELD_COUNT = sizeof(REAL_FIELDS) / sizeof(REAL_FIELDS[0]);
// "color_var" is listed after the texture and the colours.
const int COLOR_VAR_FIELD = REAL_FIELD_COUNT - 1;

// Returns a pointer into the static table, or null for a name that is not a float field.
// "texture", the two colours and "emit_when_dead" have no row, so callers must test those names
// themselves.
const RealField *find_real_field(const String &p_name) {
	for (int i = 0; i < REAL_FIELD_COUNT; i++) {
		if (p_name == REAL_FIELDS[i].name) {
			return &REAL_FIELDS[i];
		}
	}
	return nullptr;
}

// The setters made by the accessor macro, and set_life, dereference this result without a test. A
// member given to them must therefore have a row in REAL_FIELDS; a new accessor needs its row
// first.
const RealField *field_of(float ParticleSystemDescriptor::*p_member) {
	for (int i = 0; i < REAL_FIELD_COUNT; i++) {
		if (REAL_FIELDS[i].member == p_member) {
			return &REAL_FIELDS[i];
		}
	}
	return nullptr;
}

// The value a stored field may take, or false after a report. A bad stored
// descriptor must never make a slot emit for ever or a frame emit without bound.
bool checked_real(const RealField &p_field, double p_value, float &r_value) {
	// This has to come before the range tests: NaN compares false with everything, so it would
	// slip through both "v < 0" and the upper limit and be kept.
	if (isnan(p_value)) {
		ERR_PRINT("Particle descriptor value is not a number; refused.");
		return false;
	}
	// The limits are tested on the narrowed float, which is the value that is kept, and not on the
	// double that came in.
	float v = (float)p_value;
	// Refusing and clamping end differently for the caller. A life of -5 returns false and the old
	// life stays, while an emission rate of -5 is reported, becomes 0 and returns true, so 0 is
	// stored.
	switch (p_field.check) {
		case CHECK_NUMBER:
			break;
		case CHECK_NOT_NEGATIVE:
			if (v < 0) {
				ERR_PRINT("Particle descriptor value below 0; refused.");
				return false;
			}
			break;
		case CHECK_CLAMP_ZERO:
			if (v < 0) {
				ERR_PRINT("Particle descriptor value below 0; clamped to 0.");
				v = 0;
			}
			break;
		case CHECK_RATE:
			if (v < 0) {
				ERR_PRINT("Particle emission rate below 0; clamped to 0.");
				v = 0;
			} else if (v > ParticleSystemNode::MAX_EMISSION_RATE) {
				ERR_PRINT("Particle emission rate above its limit; clamped.");
				v = ParticleSystemNode::MAX_EMISSION_RATE;
			}
			break;
	}
	// Written only on success. After a false return the caller's variable is still unset and must
	// not be read.
	r_value = v;
	return true;
}

} // namespace

// Writes the fields directly, past checked_real, and covers every row of REAL_FIELDS as well as
// the texture, both colours and emit_when_dead. A field added to the table needs its starting
// value here too.
void ParticleSystemDescriptor::set_defaults() {
	life = 0.0f;
	spread = 0.0f;
	energy_min = 1.3f;
	energy_max = 1.4f;
	speed_min = 3.0f;
	speed_max = 3.5f;
	gravity_min = 0.0f;
	gravity_max = 0.0f;
	radial_acc_min = -0.5f;
	radial_acc_max = -0.5f;
	tangential_acc_max = 0.0f;
	tangential_acc_min = 0.0f;
	size_start = 0.25f;
	size_end = 0.14f;
	size_var = 0.0f;
	spin_start = 0.0f;
	spin_end = 0.0f;
	spin_var = 0.0f;
	color_start = Color(255, 255, 255, 255);
	color_end = Color(255, 255, 255, 255);
	color_var = 0.0f;
	texture = IRef<Texture>();
	emit_when_dead = -1;
	emission_rate = 10.0f;
}

// Typed accessors --------------------------------------------------------------

#define PARTICLE_REAL_ACCESSORS(m_get, m_set, m_member)                                          \
	float ParticleSystemNode::m_get(int p_index) const {                                          \
		return descriptor_index_ok(p_index) ? descriptors[p_index].m_member : 0.0f;               \
	}                                                                                             \
	void ParticleSystemNode::m_set(int p_index, const Variant &p_value) {                         \
		if (!descriptor_index_ok(p_index)) {                                                      \
			return;                                                                               \
		}                                                                                         \
		float v;                                                                                  \
		if (checked_real(*field_of(&ParticleSystemDescriptor::m_member), p_value.get_real(), v)) { \
			descriptors[p_index].m_member = v;                                                    \
		}                                                                                         \
	}

// Each line makes a getter and a setter for one float field. The getter answers 0 for a bad index;
// the setter then does nothing, and it also leaves the field alone when checked_real refuses the
// value. "life" is missing here because its setter has a further step.
PARTICLE_REAL_ACCESSORS(get_spread_angle, set_spread_angle, spread)
PARTICLE_REAL_ACCESSORS(get_energy_min, set_energy_min, energy_min)
PARTICLE_REAL_ACCESSORS(get_energy_max, set_energy_max, energy_max)
PARTICLE_REAL_ACCESSORS(get_speed_min, set_speed_min, speed_min)
PARTICLE_REAL_ACCESSORS(get_speed_max, set_speed_max, speed_max)
PARTICLE_REAL_ACCESSORS(get_gravity_min, set_gravity_min, gravity_min)
PARTICLE_REAL_ACCESSORS(get_gravity_max, set_gravity_max, gravity_max)
PARTICLE_REAL_ACCESSORS(get_radial_acc_min, set_radial_acc_min, radial_acc_min)
PARTICLE_REAL_ACCESSORS(get_radial_acc_max, set_radial_acc_max, radial_acc_max)
PARTICLE_REAL_ACCESSORS(get_tangential_acc_max, set_tangential_acc_max, tangential_acc_max)
PARTICLE_REAL_ACCESSORS(get_tangential_acc_min, set_tangential_acc_min, tangential_acc_min)
PARTICLE_REAL_ACCESSORS(get_particle_size_start, set_particle_size_start, size_start)
PARTICLE_REAL_ACCESSORS(get_particle_size_end, set_particle_size_end, size_end)
PARTICLE_REAL_ACCESSORS(get_particle_size_var, set_particle_size_var, size_var)
PARTICLE_REAL_ACCESSORS(get_particle_spin_start, set_particle_spin_start, spin_start)
PARTICLE_REAL_ACCESSORS(get_particle_spin_end, set_particle_spin_end, spin_end)
PARTICLE_REAL_ACCESSORS(get_particle_spin_var, set_particle_spin_var, spin_var)
PARTICLE_REAL_ACCESSORS(get_particle_color_var, set_particle_color_var, color_var)
PARTICLE_REAL_ACCESSORS(get_emission_rate, set_emission_rate, emission_rate)

#undef PARTICLE_REAL_ACCESSORS

float ParticleSystemNode::get_life(int p_index) const {
	return descriptor_index_ok(p_index) ? descriptors[p_index].life : 0.0f;
}

// Written out by hand because a changed life must also reach reset_life. A bad index or a refused
// value leaves before that, so neither the descriptor nor the running state is touched.
void ParticleSystemNode::set_life(int p_index, const Variant &p_value) {
	if (!descriptor_index_ok(p_index)) {
		return;
	}
	float v;
	if (!checked_real(*field_of(&ParticleSystemDescriptor::life), p_value.get_real(), v)) {
		return;
	}
	descriptors[p_index].life = v;
	// Runs after the store, so the reset finds the new life in the descriptor and not the old one.
	reset_life(p_index);
}

// A bad index answers a colour with all four channels 0, which differs from the 255s of
// set_defaults.
Color ParticleSystemNode::get_particle_color_start(int p_index) const {
	return descriptor_index_ok(p_index) ? descriptors[p_index].color_start : Color(0, 0, 0, 0);
}

void ParticleSystemNode::set_particle_color_start(int p_index, const Variant &p_value) {
	if (descriptor_index_ok(p_index)) {
		descriptors[p_index].color_start = p_value.get_color();
	}
}

Color ParticleSystemNode::get_particle_color_end(int p_index) const {
	return descriptor_index_ok(p_index) ? descriptors[p_index].color_end : Color(0, 0, 0, 0);
}

void ParticleSystemNode::set_particle_color_end(int p_index, const Variant &p_value) {
	if (descriptor_index_ok(p_index)) {
		descriptors[p_index].color_end = p_value.get_color();
	}
}

// A bad index and a descriptor without a texture both answer a null reference, so the caller
// cannot tell them apart.
IRef<Texture> ParticleSystemNode::get_texture(int p_index) const {
	return descriptor_index_ok(p_index) ? descriptors[p_index].texture : IRef<Texture>();
}

void ParticleSystemNode::set_texture(int p_index, const Variant &p_value) {
	if (!descriptor_index_ok(p_index)) {
		return;
	}
	IObjRef obj = p_value.get_IOBJ();
	// A null object is a request to remove the texture, so it is dealt with before the assignment
	// below, where an unsuitable object means the opposite: keep what is there.
	if (obj.is_null()) {
		descriptors[p_index].texture.clear();
		return;
	}
	// The checked assignment reports an object of another type and keeps the texture.
	descriptors[p_index].texture = obj;
}

float ParticleSystemNode::get_emit_when_dead(int p_index) const {
	return descriptor_index_ok(p_index) ? (float)descriptors[p_index].emit_when_dead : 0.0f;
}

// This field is an integer, so it has no row in REAL_FIELDS and does not pass through
// checked_real. _get answers it as a float, and get_int brings it back to an integer on loading.
void ParticleSystemNode::set_emit_when_dead(int p_index, const Variant &p_value) {
	if (descriptor_index_ok(p_index)) {
		descriptors[p_index].emit_when_dead = p_value.get_int();
	}
}

// Stored form ----------------------------------------------------------------------

bool ParticleSystemNode::split_system_path(const String &p_path, int &r_index, String &r_name) const {
	// The prefix must be at position 0. For "systems/3/life", slice 1 gives index 3 and slice 2
	// gives the name "life".
	if (p_path.find("systems/", 0) != 0) {
		return false;
	}
	int sys = p_path.get_slice("/", 1).to_int();
	// Refuses an index outside 0 to the descriptor count less one. Both outputs are written after
	// this point, so they are unchanged on false, and on true the caller may index the descriptors
	// without another test.
	ERR_FAIL_INDEX_V(sys, this->get_descriptors_number(), false);
	r_index = sys;
	r_name = p_path.get_slice("/", 2);
	return true;
}

// Loading depends on order: "descriptors_number" has to arrive before any "systems/" path, because
// a path to a descriptor that does not exist yet is refused. _get_property_list lists them in that
// order.
void ParticleSystemNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "max_particles") {
		set_max_particles(p_value.get_int());
		return;
	}
	if (p_path == "descriptors_number") {
		set_descriptors_number(p_value.get_int());
		return;
	}
	if (p_path.find("systems/", 0) == 0) {
		// "descriptors_number" comes first: a stored system past it does not fit.
		check_stored_index(p_path.get_slice("/", 1), get_descriptors_number());
	}
	int sys;
	String name;
	if (!split_system_path(p_path, sys, name)) {
		return;
	}
	// "life" also has a row in REAL_FIELDS, so this test must stay ahead of the table lookup.
	// Otherwise the value would be stored by the generic branch and reset_life would be skipped.
	if (name == "life") {
		set_life(sys, p_value);
	} else if (name == "texture") {
		set_texture(sys, p_value);
	} else if (name == "color_start") {
		set_particle_color_start(sys, p_value);
	} else if (name == "color_end") {
		set_particle_color_end(sys, p_value);
	} else if (name == "emit_when_dead") {
		set_emit_when_dead(sys, p_value);
	} else if (const RealField *f = find_real_field(name)) {
		float v;
		if (checked_real(*f, p_value.get_real(), v)) {
			// Direct indexing is allowed here because split_system_path has already checked the
			// index. A refused value leaves the field as it was.
			descriptors[sys].*(f->member) = v;
		}
	} else {
		// An unknown property name is itself the text of the report, and nothing is changed.
		ERR_PRINT(name.utf8().get_data());
	}
}

// Leaves r_value untouched for a path it does not know, for a bad index and for an unknown field
// name. Unlike _set it needs no branch for "life", since reading has no side effect and the table
// lookup covers it.
void ParticleSystemNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "max_particles") {
		r_value = get_max_particles();
		return;
	}
	if (p_path == "descriptors_number") {
		r_value = get_descriptors_number();
		return;
	}
	int sys;
	String name;
	if (!split_system_path(p_path, sys, name)) {
		return;
	}
	const ParticleSystemDescriptor &d = descriptors[sys];
	if (name == "texture") {
		r_value = Variant(IObjRef(d.texture));
	} else if (name == "color_start") {
		r_value = d.color_start;
	} else if (name == "color_end") {
		r_value = d.color_end;
	} else if (name == "emit_when_dead") {
		// Declared INT but answered, and so stored, as REAL.
		r_value = (float)d.emit_when_dead;
	} else if (const RealField *f = find_real_field(name)) {
		r_value = d.*(f->member);
	}
}

// The order is part of the stored form: the counts first, then 21 entries for each descriptor. Two
// descriptors give 2 + 2 * 21 = 44 entries.
void ParticleSystemNode::_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::INT, "max_particles", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::INT, "descriptors_number", PI::USAGE_DEFAULT));
	for (int i = 0; i < descriptors.size(); i++) {
		String base = String("systems/") + String::num(i, -1) + "/";
		// Stops before the last row, which is added further down after the colours. The three spin
		// rows are skipped by their flag, so 16 of these 19 rows are listed.
		for (int f = 0; f < COLOR_VAR_FIELD; f++) {
			if (REAL_FIELDS[f].listed) {
				p_list->push_back(PI(Variant::REAL, base + REAL_FIELDS[f].name, PI::USAGE_DEFAULT));
			}
		}
		p_list->push_back(PI(Variant::IOBJ, base + "texture", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::COLOR, base + "color_start", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::COLOR, base + "color_end", PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::REAL, base + REAL_FIELDS[COLOR_VAR_FIELD].name, PI::USAGE_DEFAULT));
		p_list->push_back(PI(Variant::INT, base + "emit_when_dead", PI::USAGE_DEFAULT));
	}
}

// The two hints for descriptor fields are matched by the end of the path, so they are the same for
// every system and the index is neither read nor checked.
void ParticleSystemNode::_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "descriptors_number") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "0,16,1");
		return;
	}
	int len = p_path.size();
	if (len >= 8 && p_path.right(len - 9) == "/texture") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture");
	} else if (len >= 15 && p_path.right(len - 16) == "/emit_when_dead") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "-1,15,1");
	}
}
