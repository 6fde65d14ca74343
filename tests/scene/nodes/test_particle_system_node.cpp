// Particle nodes: the descriptor table and its stored form, the system slots, and emission, motion, death and chaining against a model of the equations stepped in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "fileio/serializer_array.h"
#include "scene/nodes/particle_system_node.h"
#include "scene/scene_test_support.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/math/math_funcs.h"

using scene_test::SceneTest;
using test_support::ReportCapture;

namespace {

typedef IRef<ParticleSystemNode> PRef;

// Wraps a fresh heap instance in a counted reference, so the node goes with the last reference and
// no test deletes it by hand.
PRef make() {
	return iref_from_new<ParticleSystemNode>(memnew(ParticleSystemNode));
}

// Builds the path of one descriptor field: sys(1, "life") gives "systems/1/life".
std::string sys(int p_index, const char *p_name) {
	return "systems/" + std::to_string(p_index) + "/" + p_name;
}

void set(const PRef &p_node, const std::string &p_path, const Variant &p_value) {
	p_node->set(String::utf8(p_path.c_str()), p_value);
}

// Reads through the property path instead of the typed getter, so a check made with it covers the
// parsing of the path as well as the value.
Variant get(const PRef &p_node, const std::string &p_path) {
	return p_node->get(String::utf8(p_path.c_str()));
}

// The model --------------------------------------------------------------------
// Written from the equations in double-free float arithmetic of its own; the
// random values come from the engine's global generator in the order the
// emission draws them, so both sides see the same numbers.

struct V3 {
	float x = 0, y = 0, z = 0;
};
V3 v3(float x, float y, float z) {
	V3 v;
	v.x = x;
	v.y = y;
	v.z = z;
	return v;
}
V3 add(V3 a, V3 b) { return v3(a.x + b.x, a.y + b.y, a.z + b.z); }
V3 sub(V3 a, V3 b) { return v3(a.x - b.x, a.y - b.y, a.z - b.z); }
V3 mul(V3 a, float s) { return v3(a.x * s, a.y * s, a.z * s); }
// A zero vector comes back unchanged instead of being divided by zero. That happens for a particle
// sitting on the node's origin and for one moving straight along Y, and the acceleration scaled by
// the result is then zero.
V3 unit(V3 a) {
	float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
	return l == 0 ? a : v3(a.x / l, a.y / l, a.z / l);
}

// The defaults repeat those of a new descriptor, which the first test checks against the node. A
// life of 0 means emission without end, and an emit_when_dead of -1 starts nothing.
struct MDesc {
	float life = 0, spread = 0, energy_min = 1.3f, energy_max = 1.4f, speed_min = 3.0f, speed_max = 3.5f;
	float gravity_min = 0, gravity_max = 0, radial_min = -0.5f, radial_max = -0.5f, tang_min = 0, tang_max = 0;
	float size_start = 0.25f, size_end = 0.14f, size_var = 0;
	int emit_when_dead = -1;
	float rate = 10.0f;
};

// The members start without values, so emit has to fill each one before the particle is pushed.
// The descriptor is kept beside the slot because death and motion look it up directly.
struct MPart {
	int slot, desc;
	V3 pos, vel;
	float energy, age, gravity, radial, tang, size, size_rate;
};

// The sign of life carries the state: above 0 it counts down, 0 emits without end, and below 0 the
// slot emits no more but stays taken while count says that some of its particles still fly.
struct MSlot {
	bool alive = false;
	int count = 0, desc = -1;
	V3 pos;
	float carry = 0, life = -1;
};

// Particle positions are in world space, while slot positions are relative to origin. No slot
// below hint is free: start moves hint up to the slot it takes and step lowers it when a slot is
// freed.
struct Model {
	std::vector<MDesc> descs;
	std::vector<MPart> parts;
	MSlot slots[16];
	int hint = 0;
	size_t capacity = 1024;
	V3 origin; // the node's world translation; the node is never turned here

	// Each call moves the shared generator on, so the draws must be as many and in the same order
	// as the node's. One draw left out would shift each value after it.
	float draw(float a, float b) { return (float)Math::random(a, b); }

	// Takes the first free slot at or after hint. When all 16 are taken hint becomes 16 and the
	// request is dropped without a trace; later calls then skip the search until step frees a slot
	// and lowers hint again.
	void start(int d, V3 p, float life) {
		int found = 16;
		for (int i = hint; i < 16; i++) {
			if (!slots[i].alive) {
				found = i;
				break;
			}
		}
		hint = found;
		if (found < 16) {
			slots[found] = MSlot();
			slots[found].alive = true;
			slots[found].desc = d;
			slots[found].pos = p;
			slots[found].life = life;
		}
	}

	// The life is counted down before anything is emitted, so the frame in which it runs out emits
	// nothing. A life of 1 with frames of 0.25 goes 0.75, 0.5, 0.25 and then -1, which makes three
	// emitting frames.
	void emit(int i, float t) {
		MSlot &s = slots[i];
		if (s.life > 0) {
			s.life -= t;
			if (s.life <= 0) {
				s.life = -1;
			}
		}
		if (s.life < 0) {
			return;
		}
		const MDesc &d = descs[s.desc];
		// Whole particles are emitted and the fraction waits for the next frame. At a rate of 10
		// and frames of 0.25, x is 2.5, which emits 2 and carries 0.5; the next x is 3.0, which
		// emits 3 and carries nothing.
		float x = t * d.rate + s.carry;
		int n = (int)x;
		// The carry is settled before the loop, so particles that a full pool turns away are lost
		// and not owed to a later frame.
		s.carry = x - (float)n;
		for (int k = 0; k < n && parts.size() < capacity; k++) {
			MPart p;
			p.slot = i;
			p.desc = s.desc;
			p.pos = add(origin, s.pos);
			// The two draws sit in separate declarators, which C++ evaluates from left to right;
			// as two arguments of one call their order would be open. With both angles at 0 the
			// direction below is (0, 1, 0), straight up.
			float a = draw(-d.spread, d.spread), b = draw(-d.spread, d.spread);
			// The node's axes are the identity ones.
			V3 dir = v3(std::cos(b) * std::sin(a), std::cos(b) * std::cos(a), std::sin(b));
			p.vel = mul(dir, draw(d.speed_min, d.speed_max));
			p.energy = draw(d.energy_min, d.energy_max);
			p.age = 0;
			p.gravity = draw(d.gravity_min, d.gravity_max);
			p.radial = draw(d.radial_min, d.radial_max);
			p.tang = draw(d.tang_min, d.tang_max);
			// size_var says how far towards size_end the starting size may reach. With 0.25, 0.14
			// and 0.7 the second bound is 0.25 - 0.11 * 0.7 = 0.173; with 0 both bounds are
			// size_start.
			p.size = draw(d.size_start, d.size_start + (d.size_end - d.size_start) * d.size_var);
			draw(0, 0); // the spin, drawn but never looked at here
			// The rate that brings the size to size_end just as the energy is used up. Zero energy
			// would divide by zero, so such a particle keeps its size.
			p.size_rate = p.energy != 0 ? (d.size_end - p.size) / p.energy : 0;
			parts.push_back(p);
			s.count++;
		}
	}

	// Slots go first and particles second, and the results depend on it. A new particle already
	// ages and moves in the frame of its birth, a slot is freed one frame after its last particle
	// died, and a system started by a death emits from the next frame on.
	void step(float t) {
		for (int i = 0; i < 16; i++) {
			if (!slots[i].alive) {
				continue;
			}
			emit(i, t);
			if (slots[i].life < 0 && slots[i].count <= 0) {
				slots[i].alive = false;
				hint = std::min(hint, i);
			}
		}
		size_t j = 0;
		// The order of the particles matters, since expect_same compares them index by index. A
		// death must therefore fill its gap with the last particle, just as here, and not shift
		// the rest down.
		while (j < parts.size()) {
			MPart &p = parts[j];
			const MDesc &d = descs[p.desc];
			// With both energy bounds at 0 the energy is never spent, so these particles live for
			// ever.
			if (d.energy_min != 0 || d.energy_max != 0) {
				p.energy -= t;
				// Death is tested with a strict less than, so an energy that lands on exactly 0 is
				// pushed below it to die in this frame and not in the next.
				if (p.energy == 0) {
					p.energy = -1;
				}
			}
			p.age += t;
			if (p.energy < 0) {
				slots[p.slot].count--;
				// The position and the follow-up descriptor are read before the last particle is
				// copied over this one. After pop_back, p may refer to a removed element, so
				// nothing below uses it.
				V3 where = p.pos;
				int e = d.emit_when_dead;
				p = parts.back();
				parts.pop_back();
				if (e >= 0 && e < (int)descs.size()) {
					// The origin is taken off because a slot stores a position relative to the
					// node and emit adds the origin again. Without this a chained system on a
					// moved node would be displaced twice.
					start(e, sub(where, origin), descs[e].life);
				}
				// j stays where it is, since it now holds the particle moved in from the end,
				// which has not been stepped in this frame.
				continue;
			}
			// Gravity acts along world Y. The radial part points from the node's origin to the
			// particle, so a negative value pulls inwards.
			V3 acc = v3(0, p.gravity * -9.8f, 0);
			acc = add(acc, mul(unit(sub(p.pos, origin)), p.radial));
			// velocity × (0, -9.8, 0) = (9.8 vz, 0, -9.8 vx)
			acc = add(acc, mul(unit(v3(9.8f * p.vel.z, 0, -9.8f * p.vel.x)), p.tang));
			// The velocity changes first and the position uses the new one. From rest with gravity
			// 1 and a step of 1/30, the velocity becomes about -0.327 and the position already
			// drops by about 0.0109; the other order would leave it at 0 for a frame.
			p.vel = add(p.vel, mul(acc, t));
			p.pos = add(p.pos, mul(p.vel, t));
			p.size += p.size_rate * t;
			j++;
		}
	}
};

// Writes every field of the model's descriptor except life. Writing life also restarts systems in
// the node, so the callers do that themselves, after the other fields.
void load_descriptor(const PRef &p_node, int p_index, const MDesc &p_d) {
	set(p_node, sys(p_index, "spread"), p_d.spread);
	set(p_node, sys(p_index, "energy_min"), p_d.energy_min);
	set(p_node, sys(p_index, "energy_max"), p_d.energy_max);
	set(p_node, sys(p_index, "speed_min"), p_d.speed_min);
	set(p_node, sys(p_index, "speed_max"), p_d.speed_max);
	set(p_node, sys(p_index, "gravity_min"), p_d.gravity_min);
	set(p_node, sys(p_index, "gravity_max"), p_d.gravity_max);
	set(p_node, sys(p_index, "radial_acc_min"), p_d.radial_min);
	set(p_node, sys(p_index, "radial_acc_max"), p_d.radial_max);
	set(p_node, sys(p_index, "tang_acc_min"), p_d.tang_min);
	set(p_node, sys(p_index, "tang_acc_max"), p_d.tang_max);
	set(p_node, sys(p_index, "size_start"), p_d.size_start);
	set(p_node, sys(p_index, "size_end"), p_d.size_end);
	set(p_node, sys(p_index, "size_var"), p_d.size_var);
	set(p_node, sys(p_index, "emit_when_dead"), p_d.emit_when_dead);
	set(p_node, sys(p_index, "emission_rate"), p_d.rate);
}

// The largest difference on any one axis, so a single tolerance bounds all three.
float gap(V3 a, const Vector3 &b) {
	return std::max(std::fabs(a.x - b.x), std::max(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
}

// The node and the model agree on every live particle and slot.
void expect_same(const Model &p_m, const ParticleSystemNode &p_n, const std::string &p_what) {
	// A failed ASSERT leaves only this helper, not the test that called it, so the caller has to
	// look at HasFatalFailure. Equal counts are required first because the loop reads both sides
	// by index.
	ASSERT_EQ(p_n.get_active_count(), (int)p_m.parts.size()) << p_what;
	for (size_t i = 0; i < p_m.parts.size(); i++) {
		const MPart &a = p_m.parts[i];
		const Particle &b = p_n.get_particle((int)i);
		ASSERT_EQ(b.system, a.slot) << p_what << " particle " << i;
		ASSERT_EQ(b.descriptor, a.desc) << p_what << " particle " << i;
		EXPECT_LT(gap(a.pos, b.position), 1e-4f) << p_what << " particle " << i;
		EXPECT_LT(gap(a.vel, b.velocity), 1e-4f) << p_what << " particle " << i;
		EXPECT_NEAR(b.energy, a.energy, 1e-5f) << p_what << " particle " << i;
		EXPECT_NEAR(b.age, a.age, 1e-5f) << p_what << " particle " << i;
		EXPECT_NEAR(b.size, a.size, 1e-5f) << p_what << " particle " << i;
	}
	for (int s = 0; s < 16; s++) {
		const ParticleSystem &ns = p_n.get_system(s);
		ASSERT_EQ(ns.alive, p_m.slots[s].alive) << p_what << " slot " << s;
		// A dead slot is compared by its alive flag alone; whatever values it still holds carry no
		// meaning.
		if (ns.alive) {
			EXPECT_EQ(ns.descriptor, p_m.slots[s].desc) << p_what << " slot " << s;
			EXPECT_EQ(ns.particle_count, p_m.slots[s].count) << p_what << " slot " << s;
			EXPECT_NEAR(ns.life, p_m.slots[s].life, 1e-5f) << p_what << " slot " << s;
			EXPECT_LT(gap(p_m.slots[s].pos, ns.position), 1e-4f) << p_what << " slot " << s;
		}
	}
}

class ParticleTest : public SceneTest {};

} // namespace

// Descriptors and slots --------------------------------------------------------------

TEST_F(ParticleTest, ANewNodeHasOneDefaultDescriptorAPoolAndTheDefaultSystem) {
	PRef n = make();
	EXPECT_EQ(n->get_type(), String("ParticleSystemNode"));
	for (const char *t : { "ParticleSystemNode", "VisualNode", "Node", "IAPI_Layer", "IAPI" }) {
		EXPECT_TRUE(n->is_type(t)) << t;
	}
	EXPECT_EQ(get(n, "max_particles").get_int(), 1024);
	EXPECT_EQ(get(n, "descriptors_number").get_int(), 1);
	// The expected values are float literals widened to double, just like the stored floats, so
	// exact comparison works. A plain 1.3 would differ from the widened 1.3f.
	struct {
		const char *name;
		double value;
	} reals[] = { { "life", 0 }, { "spread", 0 }, { "emission_rate", 10 }, { "energy_min", 1.3f }, { "energy_max", 1.4f },
		{ "speed_min", 3 }, { "speed_max", 3.5f }, { "gravity_min", 0 }, { "gravity_max", 0 }, { "radial_acc_min", -0.5f },
		{ "radial_acc_max", -0.5f }, { "tang_acc_min", 0 }, { "tang_acc_max", 0 }, { "size_start", 0.25f },
		{ "size_end", 0.14f }, { "size_var", 0 }, { "color_var", 0 }, { "spin_start", 0 }, { "spin_end", 0 },
		{ "spin_var", 0 }, { "emit_when_dead", -1 } };
	for (auto &r : reals) {
		Variant v = get(n, sys(0, r.name));
		// Integer fields are covered too: emit_when_dead reads back as a real here, though the
		// property list gives it another type.
		EXPECT_EQ(v.get_type(), Variant::REAL) << r.name;
		EXPECT_EQ(v.get_real(), r.value) << r.name;
	}
	EXPECT_EQ(scene_test::color_text(get(n, sys(0, "color_start")).get_color()), "255,255,255,255");
	EXPECT_EQ(scene_test::color_text(get(n, sys(0, "color_end")).get_color()), "255,255,255,255");
	EXPECT_TRUE(get(n, sys(0, "texture")).get_IOBJ().is_null());
	EXPECT_EQ(n->get_live_system_count(), 1);
	EXPECT_TRUE(n->get_system(0).alive);
	EXPECT_EQ(n->get_system(0).descriptor, 0);
	EXPECT_EQ(n->get_system(0).life, 0.0f);
	EXPECT_EQ(n->get_process_flags(), 15u);
	// A box from -1 to 1 on each axis, present before any particle exists.
	EXPECT_TRUE(n->get_local_AABB() == Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_TRUE(n->get_static_volume() == Rect3());
}

TEST_F(ParticleTest, ThePropertyListComesInTheStoredOrderWithItsHints) {
	PRef n = make();
	set(n, "descriptors_number", 2);
	List<IAPI::PropertyInfo> list;
	n->get_property_list(&list);
	std::vector<std::string> own;
	for (int i = 0; i < list.size(); i++) {
		std::string p = list[i].path.utf8().get_data();
		// Drops what the base classes contribute, so that only the node's own properties are
		// compared, in order, each as path:type:usage.
		if (p != "visible" && p != "extra_material" && p.find("matrix") == std::string::npos && p != "name" &&
				p.find("process") == std::string::npos) {
			own.push_back(p + ":" + std::to_string((int)list[i].type) + ":" + std::to_string(list[i].usage_flags));
		}
	}
	std::vector<std::string> want = { "max_particles:2:7", "descriptors_number:2:7" };
	// The spin fields can be set and read by path but are absent from the list, which is why they
	// do not appear among the expected entries either.
	const char *names[] = { "life", "spread", "emission_rate", "energy_min", "energy_max", "speed_min", "speed_max",
		"gravity_min", "gravity_max", "radial_acc_min", "radial_acc_max", "tang_acc_min", "tang_acc_max", "size_start",
		"size_end", "size_var" };
	for (int d = 0; d < 2; d++) {
		for (const char *name : names) {
			want.push_back(sys(d, name) + ":3:7");
		}
		want.push_back(sys(d, "texture") + ":100:7");
		want.push_back(sys(d, "color_start") + ":50:7");
		want.push_back(sys(d, "color_end") + ":50:7");
		want.push_back(sys(d, "color_var") + ":3:7");
		want.push_back(sys(d, "emit_when_dead") + ":2:7");
	}
	EXPECT_EQ(own, want);

	struct {
		const char *path;
		int type;
		const char *hint;
	} hints[] = { { "descriptors_number", IAPI::PropertyHint::HINT_RANGE, "0,16,1" },
		{ "systems/1/emit_when_dead", IAPI::PropertyHint::HINT_RANGE, "-1,15,1" },
		{ "systems/1/texture", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "systems/1/life", IAPI::PropertyHint::HINT_NONE, "" }, { "max_particles", IAPI::PropertyHint::HINT_NONE, "" } };
	for (auto &h : hints) {
		IAPI::PropertyHint got = n->get_property_hint(h.path);
		EXPECT_EQ((int)got.type, h.type) << h.path;
		EXPECT_EQ(std::string(got.hint.utf8().get_data()), h.hint) << h.path;
	}
}

TEST_F(ParticleTest, TheTableGrowsWithDefaultsAndShrinksWithItsSystemsAndParticles) {
	PRef n = make();
	set(n, "descriptors_number", 3);
	EXPECT_EQ(get(n, sys(2, "emission_rate")).get_real(), 10.0);
	EXPECT_EQ(get(n, sys(2, "emit_when_dead")).get_real(), -1.0);
	EXPECT_EQ(n->get_live_system_count(), 1);
	// Slot 0 holds the default system, so the new one lands in slot 1.
	n->create_system(2, Vector3(1, 0, 0), 0);
	EXPECT_EQ(n->get_system(1).descriptor, 2);
	n->update(0.25f);
	// Both systems run at 10 per second, so 0.25 s gives each 2.5: two particles emitted and half
	// a one carried, four in all.
	EXPECT_EQ(n->get_active_count(), 4);
	set(n, "descriptors_number", 1);
	EXPECT_FALSE(n->get_system(1).alive);
	EXPECT_TRUE(n->get_system(0).alive);
	// Shrinking the table takes away the systems of the lost descriptors together with their
	// particles. Otherwise a particle would point past the end of the table; the loop below checks
	// that none does.
	EXPECT_EQ(n->get_active_count(), 2);
	for (int i = 0; i < n->get_active_count(); i++) {
		EXPECT_EQ(n->get_particle(i).descriptor, 0);
	}

	set(n, "descriptors_number", 0);
	EXPECT_EQ(n->get_live_system_count(), 0);
	EXPECT_EQ(n->get_active_count(), 0);
	set(n, "descriptors_number", 1);
	// Growing from an empty table starts the default system again, so a node that had no
	// descriptors emits without a call to create_system.
	EXPECT_EQ(n->get_live_system_count(), 1);
	EXPECT_TRUE(n->get_system(0).alive);
	EXPECT_EQ(n->get_system(0).descriptor, 0);
}

TEST_F(ParticleTest, EmitWhenDeadReadsBackAsARealAndStoresTheInteger) {
	PRef n = make();
	// 3.7 must come back as 3: the fraction is cut off, where rounding would give 4.
	for (const Variant &v : { Variant(3), Variant(3.7) }) {
		set(n, sys(0, "emit_when_dead"), v);
		Variant back = get(n, sys(0, "emit_when_dead"));
		EXPECT_EQ(back.get_type(), Variant::REAL);
		EXPECT_EQ(back.get_real(), 3.0);
	}
}

TEST_F(ParticleTest, BadPathsAreReportedAndChangeNothing) {
	PRef n = make();
	set(n, "descriptors_number", 2);
	set(n, "systems/x/speed_min", 7.0);
	// An index that is not a number is read as 0, so the write above reached descriptor 0.
	EXPECT_EQ(get(n, sys(0, "speed_min")).get_real(), 7.0);
	ReportCapture capture;
	set(n, "systems/5/life", 2.0);
	EXPECT_EQ(capture.single(), "Index sys out of size (this->get_descriptors_number()).");
	capture.clear();
	set(n, sys(1, "no_such_field"), 2.0);
	EXPECT_EQ(capture.single(), "no_such_field");
	capture.clear();
	// Starts with another type, so that NIL below can only come from the read.
	Variant untouched = 42;
	untouched = n->get("systems/1/no_such_field");
	EXPECT_EQ(untouched.get_type(), Variant::NIL);
	// The typed getter answers 0 for an index outside the table and reports it. The capture was
	// not cleared after the read above, so a report from that read would show here too.
	EXPECT_EQ(n->get_speed_min(9), 0.0f);
	EXPECT_EQ(capture.single(), "Condition ' p_index<0 || p_index>=element_count ' failed. returned: aux");
}

TEST_F(ParticleTest, ATextureIsTakenOnlyFromATexture) {
	PRef n = make();
	IRef<Node> other = scene_test::make_node<Node>("other");
	ReportCapture capture;
	set(n, sys(0, "texture"), Variant(IObjRef(other)));
	EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	EXPECT_TRUE(n->get_texture(0).is_null());
	set(n, sys(0, "texture"), Variant(IObjRef()));
	EXPECT_TRUE(n->get_texture(0).is_null());
}

TEST_F(ParticleTest, LoweringThePoolDropsExactlyTheParticlesAtItsEnd) {
	PRef n = make();
	n->update(0.5f);
	// Half a second at 10 per second emits exactly five, leaving two to be dropped by a pool of
	// three.
	ASSERT_EQ(n->get_active_count(), 5);
	Vector3 kept[3];
	for (int i = 0; i < 3; i++) {
		kept[i] = n->get_particle(i).position;
	}
	set(n, "max_particles", 3);
	ASSERT_EQ(n->get_active_count(), 3);
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(n->get_particle(i).position == kept[i]) << i;
	}
	set(n, "max_particles", -4);
	// A negative size is taken as 0, which empties the pool.
	EXPECT_EQ(get(n, "max_particles").get_int(), 0);
	EXPECT_EQ(n->get_active_count(), 0);
}

TEST_F(ParticleTest, SlotsAreRemovedRevivedAndAskedAbout) {
	PRef n = make();
	set(n, "descriptors_number", 4);
	n->update(0.25f);
	// Only descriptor 0 has a running system. With the second argument left at its default the
	// answer for 3 is still true; with false it is true for 0 alone.
	EXPECT_TRUE(n->is_alive(3));
	EXPECT_FALSE(n->is_alive(3, false));
	EXPECT_TRUE(n->is_alive(0, false));
	// Without a second argument only the system ends. Its two particles stay, and the slot goes on
	// counting them.
	n->remove_system(0);
	EXPECT_EQ(n->get_live_system_count(), 0);
	EXPECT_EQ(n->get_active_count(), 2);
	EXPECT_EQ(n->get_system(0).particle_count, 2);
	n->update(0.25f);
	EXPECT_EQ(n->get_active_count(), 2) << "the removed slot's particles fly on";
	// 17 lies beyond the 16 slots and must have no effect.
	n->remove_system(17);
	// The removed slot can be taken at once, even though two of its old particles are still
	// flying.
	n->create_system(2, Vector3(0, 1, 0), 3);
	EXPECT_EQ(n->get_system(0).descriptor, 2);
	// With true the slot's particles go as well, so its count falls to 0.
	n->remove_system(0, true);
	EXPECT_EQ(n->get_system(0).particle_count, 0);
	// Slot 0 restarts with descriptor 0 without end; nothing else belonged to 3.
	n->reset_life(3);
	EXPECT_EQ(n->get_live_system_count(), 1);
	EXPECT_EQ(n->get_system(0).descriptor, 0);
	EXPECT_EQ(n->get_system(0).life, 0.0f);
	set(n, sys(0, "life"), 2.5);
	// A life written to descriptor 0 also reaches the running system in slot 0, not just the
	// table.
	EXPECT_EQ(n->get_system(0).life, 2.5f);
}

TEST_F(ParticleTest, ALoadedNodeWithSeveralDescriptorsEndsWithSlotZeroWithoutEnd) {
	PRef n = make();
	set(n, "descriptors_number", 2);
	set(n, sys(0, "life"), 3.0);
	set(n, sys(1, "life"), 1.0);
	// The order of the writes decides this. The first gives slot 0 a life of 3; the second, for
	// descriptor 1, restarts slot 0 without end. With a single descriptor nothing follows the
	// first write, so its 3 seconds stay.
	EXPECT_EQ(n->get_system(0).life, 0.0f);
	PRef one = make();
	set(one, sys(0, "life"), 3.0);
	EXPECT_EQ(one->get_system(0).life, 3.0f);
}

// The frame ---------------------------------------------------------------------------

TEST_F(ParticleTest, TheCarryEmitsTheFractionsOfLaterFrames) {
	// The counts are running totals, and an energy of 100 keeps deaths out of them. At a rate of
	// 2.5 with frames of 0.2 each frame adds half a particle, so one appears in every second
	// frame.
	struct {
		float rate, frame;
		std::vector<int> counts;
	} cases[] = { { 10, 0.25f, { 2, 5, 7, 10 } }, { 2.5f, 0.2f, { 0, 1, 1, 2, 2, 3 } } };
	for (auto &c : cases) {
		PRef n = make();
		set(n, sys(0, "energy_min"), 100.0);
		set(n, sys(0, "energy_max"), 100.0);
		set(n, sys(0, "emission_rate"), c.rate);
		for (size_t f = 0; f < c.counts.size(); f++) {
			n->update(c.frame);
			EXPECT_EQ(n->get_active_count(), c.counts[f]) << "rate " << c.rate << " frame " << f;
		}
	}
}

TEST_F(ParticleTest, ALimitedLifeEmitsForThreeFramesAndFreesItsSlotAfterTheLastDeath) {
	PRef n = make();
	set(n, sys(0, "life"), 1.0);
	std::vector<int> emitted;
	int before = 0;
	int frame = 0;
	// The bound of 20 frames ends the loop even if the slot were never freed; the checks on frame
	// below would then fail.
	while (n->get_system(0).alive && frame < 20) {
		n->update(0.25f);
		// This difference equals the number emitted only while nothing dies. The lowest energy,
		// 1.3, lasts beyond the first four frames of 0.25, and only those four entries are
		// checked.
		emitted.push_back(n->get_active_count() - before);
		before = n->get_active_count();
		frame++;
	}
	EXPECT_EQ(emitted[0], 2);
	EXPECT_EQ(emitted[1], 3);
	EXPECT_EQ(emitted[2], 2);
	EXPECT_EQ(emitted[3], 0);
	EXPECT_EQ(n->get_active_count(), 0);
	// The last particle, born in frame 3 with at most 1.4 s, dies in frame 8 or 9;
	// the slot goes in the frame after.
	EXPECT_GE(frame, 9);
	EXPECT_LE(frame, 10);
	EXPECT_EQ(n->get_live_system_count(), 0);
}

// The node against the model, with every acceleration, spread, a size change,
// deaths and chained systems, for a still and a moved node.
TEST_F(ParticleTest, EmissionMotionDeathAndChainingFollowTheEquations) {
	struct Case {
		const char *name;
		MDesc d0, d1;
		bool move;
	};
	// Wide ranges give nearly every draw an effect on the motion, so a draw taken out of order
	// shows up as a wrong position or size. Each death asks for a burst of descriptor 1.
	MDesc swirl;
	swirl.spread = 0.6f;
	swirl.energy_min = 0.3f;
	swirl.energy_max = 0.9f;
	swirl.speed_min = 1.0f;
	swirl.speed_max = 4.0f;
	swirl.gravity_min = 0.1f;
	swirl.gravity_max = 0.6f;
	swirl.radial_min = -2.0f;
	swirl.radial_max = 1.0f;
	swirl.tang_min = -3.0f;
	swirl.tang_max = 3.0f;
	swirl.size_var = 0.7f;
	swirl.rate = 37.0f;
	swirl.emit_when_dead = 1;
	MDesc burst;
	burst.life = 0.2f;
	burst.rate = 20.0f;
	burst.energy_min = 0.1f;
	burst.energy_max = 0.25f;
	burst.spread = 1.2f;
	// Particles are born at rest on the node's origin, so in their first step both normalised
	// directions are zero vectors and only gravity acts. This covers the guard against dividing by
	// zero length.
	MDesc fall;
	fall.speed_min = fall.speed_max = 0;
	fall.gravity_min = fall.gravity_max = 1.0f;
	Case cases[] = { { "swirl with chained bursts", swirl, burst, false }, { "swirl on a moved node", swirl, burst, true },
		{ "falling from rest", fall, burst, false } };
	for (Case &c : cases) {
		Math::default_seed = 4242;
		PRef n = make();
		set(n, "descriptors_number", 2);
		load_descriptor(n, 0, c.d0);
		load_descriptor(n, 1, c.d1);
		set(n, sys(1, "life"), c.d1.life);
		Model m;
		m.descs = { c.d0, c.d1 };
		// Stands for the default system the node has from the start: slot 0, descriptor 0, at the
		// origin and without end.
		m.start(0, V3(), 0);
		// set(life) of descriptor 1 reset slot 0 to descriptor 0 without end.
		Math::default_seed = 777;
		// 60 frames of 1/30 s make 2 s, longer than the highest energy of descriptor 0 in every
		// case (0.9 or 1.4), so deaths occur in each.
		for (int f = 0; f < 60; f++) {
			// Moved in mid-flight, so living particles have to stay where they are in the world
			// while new ones start around the new origin.
			if (c.move && f == 20) {
				n->set_global_matrix(scene_test::translated(2, -1, 0.5f));
				m.origin = v3(2, -1, 0.5f);
			}
			// The generator is rewound between the two sides, so that the model draws the very
			// numbers the node has just used. The next frame continues from where the model left
			// off.
			uint32_t seed = Math::default_seed;
			n->update(1.0f / 30);
			Math::default_seed = seed;
			m.step(1.0f / 30);
			expect_same(m, *n.ptr(), std::string(c.name) + " frame " + std::to_string(f));
			// The helper's ASSERT has returned only from the helper. Without this check a first
			// mismatch would be followed by a failure in every later frame.
			if (HasFatalFailure()) {
				return;
			}
		}
		EXPECT_GT(n->get_active_count(), 0) << c.name;
	}
}

TEST_F(ParticleTest, ChainedSystemsFillTheSlotsAndGoWhenTheirParticlesAreGone) {
	PRef n = make();
	set(n, "descriptors_number", 2);
	set(n, sys(0, "emit_when_dead"), 1);
	set(n, sys(0, "energy_min"), 0.1);
	set(n, sys(0, "energy_max"), 0.1);
	set(n, sys(0, "emission_rate"), 200);
	set(n, sys(1, "life"), 0.2);
	set(n, sys(1, "energy_min"), 0.05);
	set(n, sys(1, "energy_max"), 0.05);
	int most = 0;
	for (int f = 0; f < 10; f++) {
		n->update(0.05f);
		most = std::max(most, n->get_live_system_count());
	}
	// Descriptor 0 emits ten particles per frame, so their deaths ask for far more systems than
	// the 15 free slots. The surplus requests are dropped and the number stays at 16.
	EXPECT_EQ(most, 16);
	set(n, sys(0, "emit_when_dead"), -1);
	// One second without new chaining is longer than the 0.2 s life of a chained system plus the
	// 0.05 s of its last particles, so all of their slots empty and are freed.
	for (int f = 0; f < 20; f++) {
		n->update(0.05f);
	}
	EXPECT_EQ(n->get_live_system_count(), 1) << "only the default system stays";
}

TEST_F(ParticleTest, ParticlesWithoutEnergyBoundsNeverDie) {
	PRef n = make();
	set(n, sys(0, "energy_min"), 0.0);
	set(n, sys(0, "energy_max"), 0.0);
	for (int f = 0; f < 40; f++) {
		n->update(0.25f);
	}
	// 40 frames of 0.25 s at 10 per second: everything ever emitted is still there.
	EXPECT_EQ(n->get_active_count(), 100);
	EXPECT_EQ(n->get_particle(0).size_rate, 0.0f);
	EXPECT_EQ(n->get_particle(0).energy, 0.0f);
}

TEST_F(ParticleTest, AnInvisibleNodeAgesAndKillsButNeitherMovesNorEmits) {
	PRef n = make();
	n->update(0.25f);
	n->update(0.25f);
	ASSERT_EQ(n->get_active_count(), 5);
	// An invisible frame must neither use up the carry nor add to it.
	float carry = n->get_system(0).emission_carry;
	Vector3 where = n->get_particle(0).position;
	float age = n->get_particle(0).age;
	n->set_visible(false);
	n->update(0.25f);
	EXPECT_EQ(n->get_active_count(), 5);
	EXPECT_TRUE(n->get_particle(0).position == where);
	EXPECT_FLOAT_EQ(n->get_particle(0).age, age + 0.25f);
	EXPECT_EQ(n->get_system(0).emission_carry, carry);
	// Two more seconds, beyond the highest energy of 1.4, so the remaining particles expire
	// although the node is hidden.
	for (int f = 0; f < 8; f++) {
		n->update(0.25f);
	}
	EXPECT_EQ(n->get_active_count(), 0);
	n->set_visible(true);
	n->update(0.25f);
	// Only this frame's 2.5 counts. Had the hidden time been saved up, far more than two would
	// appear at once.
	EXPECT_EQ(n->get_active_count(), 2);
}

// The culling box holds every particle and stays put while they stay inside it.
TEST_F(ParticleTest, TheBoxHoldsTheParticlesAndOnlyChangesWhenTheyLeaveIt) {
	PRef n = make();
	set(n, sys(0, "spread"), 1.0);
	set(n, sys(0, "energy_min"), 3.0);
	set(n, sys(0, "energy_max"), 3.0);
	set(n, sys(0, "radial_acc_min"), 0.0);
	set(n, sys(0, "radial_acc_max"), 0.0);
	// Particles live in world space and the box in the node's space, so a turned and moved node
	// shows whether the box is built in the right one.
	Matrix4 turned;
	turned.load_rotate(Vector3(0, 0, 1), 0.7f);
	turned.set_translation(Vector3(5, 0, 0));
	n->set_global_matrix(turned);
	Matrix4 back = turned.inverse();
	Vector3 last_h = n->get_volume_half_extents();
	for (int f = 0; f < 40; f++) {
		n->update(0.1f);
		Rect3 box = n->get_local_AABB();
		for (int i = 0; i < n->get_active_count(); i++) {
			Vector3 local = n->get_particle(i).position;
			// A copy, because transform changes its argument in place.
			back.transform(local);
			for (int a = 0; a < 3; a++) {
				// The box is centred on the node, so the distance along each axis is compared with
				// half its size. Vector3 is indexed as three neighbouring components.
				EXPECT_LE(std::fabs((&local.x)[a]), (&box.size.x)[a] / 2 + 1e-4f) << "frame " << f << " particle " << i;
			}
		}
		Vector3 h = n->get_volume_half_extents();
		if (!(h == last_h)) {
			// A new box only when some particle was outside the old one.
			bool outside = false;
			for (int i = 0; i < n->get_active_count(); i++) {
				Vector3 local = n->get_particle(i).position;
				back.transform(local);
				for (int a = 0; a < 3; a++) {
					// Touching the old boundary already counts as outside.
					outside |= std::fabs((&local.x)[a]) >= (&last_h.x)[a];
				}
			}
			EXPECT_TRUE(outside) << "frame " << f;
			for (int a = 0; a < 3; a++) {
				float v = (&h.x)[a];
				// Only a power of two survives rounding its logarithm: 4 gives 2 and back to 4,
				// while 3 gives about 1.58, rounds to 2 and comes back as 4.
				EXPECT_EQ(v, std::exp2(std::round(std::log2(v)))) << "a power of two, frame " << f;
			}
		}
		last_h = h;
	}
}

// Stored descriptors -------------------------------------------------------------------

TEST_F(ParticleTest, DescriptorsAreStoredAndLoadedBack) {
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	test_support::TempFolder dir;
	// Loading creates the object from its stored type name, so the type has to be registered with
	// the store first.
	store->register_type("ParticleSystemNode", ParticleSystemNode::_iapi_default_instance_func, false, IAPI::MethodInfo(), "");
	MDesc a = MDesc(), b = MDesc();
	a.spread = 0.4f;
	a.rate = 33;
	a.emit_when_dead = 1;
	a.gravity_max = 2;
	b.life = 0.5f;
	b.size_var = 0.3f;
	b.tang_min = -1;
	{
		// The store is handed the address of a local, so it must be set to null before this block
		// ends and the database is destroyed.
		IAPI_DB_File db(String::utf8(dir.path().c_str()));
		store->set_db(&db);
		PRef n = make();
		set(n, "max_particles", 300);
		set(n, "descriptors_number", 2);
		load_descriptor(n, 0, a);
		load_descriptor(n, 1, b);
		set(n, sys(1, "life"), b.life);
		set(n, sys(1, "color_start"), Color(10, 20, 30, 40));
		set(n, sys(0, "spin_start"), 5.0);
		ASSERT_EQ(store->save(n, "/sparks"), OK);
		store->set_db(nullptr);
	}
	// A second database object over the same folder, so that what is loaded comes from the files
	// and not from anything the first one held.
	IAPI_DB_File db(String::utf8(dir.path().c_str()));
	store->set_db(&db);
	PRef back = store->load("/sparks");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_max_particles(), 300);
	EXPECT_EQ(back->get_descriptors_number(), 2);
	EXPECT_EQ(back->get_spread_angle(0), 0.4f);
	EXPECT_EQ(back->get_emission_rate(0), 33.0f);
	EXPECT_EQ(back->get_emit_when_dead(0), 1.0f);
	EXPECT_EQ(back->get_gravity_max(0), 2.0f);
	EXPECT_EQ(back->get_life(1), 0.5f);
	EXPECT_EQ(back->get_particle_size_var(1), 0.3f);
	EXPECT_EQ(back->get_tangential_acc_min(1), -1.0f);
	EXPECT_EQ(scene_test::color_text(back->get_particle_color_start(1)), "10,20,30,40");
	// 5 was set before saving; the default comes back because the spin fields are not among the
	// stored properties.
	EXPECT_EQ(back->get_particle_spin_start(0), 0.0f) << "spin is not stored";
	EXPECT_TRUE(back->get_system(0).alive);
	EXPECT_EQ(back->get_system(0).life, 0.0f);
	store->set_db(nullptr);
}

// Values that would make a stored descriptor emit without bound, never expire
// or ask for a huge pool are refused or clamped, each with a report.
TEST_F(ParticleTest, HostileStoredValuesAreRefusedOrClamped) {
	// There are two kinds of result. NaN leaves the value the field had, such as 10 for the rate
	// and 3 for the speed, while a number out of range moves to the nearest limit: -5 to 0, and
	// 1e30 or infinity to the maximum.
	struct {
		const char *path;
		Variant value;
		const char *read_path;
		double expect;
	} cases[] = {
		{ "systems/0/emission_rate", Variant(-5.0), "systems/0/emission_rate", 0 },
		{ "systems/0/emission_rate", Variant(NAN), "systems/0/emission_rate", 10 },
		{ "systems/0/emission_rate", Variant(1e30), "systems/0/emission_rate", ParticleSystemNode::MAX_EMISSION_RATE },
		{ "systems/0/emission_rate", Variant(INFINITY), "systems/0/emission_rate", ParticleSystemNode::MAX_EMISSION_RATE },
		{ "systems/0/life", Variant(NAN), "systems/0/life", 0 },
		{ "systems/0/life", Variant(-3.0), "systems/0/life", 0 },
		{ "systems/0/energy_min", Variant(-2.0), "systems/0/energy_min", 0 },
		{ "systems/0/energy_max", Variant(NAN), "systems/0/energy_max", 1.4f },
		{ "systems/0/speed_min", Variant(NAN), "systems/0/speed_min", 3 },
		{ "max_particles", Variant(2000000000), "max_particles", ParticleSystemNode::MAX_PARTICLES },
		{ "descriptors_number", Variant(1000000), "descriptors_number", ParticleSystemNode::MAX_DESCRIPTORS },
	};
	for (auto &c : cases) {
		PRef n = make();
		ReportCapture capture;
		set(n, c.path, c.value);
		// Exactly one report per write, so a clamped value is neither silent nor reported twice.
		EXPECT_EQ(capture.texts().size(), 1u) << c.path << " " << c.value.get_real();
		EXPECT_EQ(get(n, c.read_path).get_real(), c.expect) << c.path << " " << c.value.get_real();
	}
}

TEST_F(ParticleTest, AHugeRateFillsThePoolInOneFrameAndNoMore) {
	PRef n = make();
	set(n, "max_particles", 50);
	set(n, sys(0, "emission_rate"), 1e30);
	n->update(0.2f);
	EXPECT_EQ(n->get_active_count(), 50);
	// The carry stays a fraction although the pool turned most of the particles away, so no
	// backlog is left to burst out once there is room.
	EXPECT_GE(n->get_system(0).emission_carry, 0.0f);
	EXPECT_LT(n->get_system(0).emission_carry, 1.0f);
}

TEST_F(ParticleTest, AFrameTimeThatIsNoForwardStepIsRefused) {
	// A step of NaN, a negative one and an infinite one are each tried on a fresh node: one
	// report, and nothing emitted.
	for (float t : { NAN, -1.0f, INFINITY }) {
		PRef n = make();
		ReportCapture capture;
		n->update(t);
		EXPECT_EQ(capture.texts().size(), 1u) << t;
		EXPECT_EQ(n->get_active_count(), 0) << t;
	}
}

// A stored block written by a property bag carries whatever values it was
// given; loading it into a node goes through the same limits.
TEST_F(ParticleTest, AHostileStoredBlockLoadsWithinTheLimits) {
	// The bag takes these values without the node's limits, so they reach the stored bytes as
	// given.
	IRef<IAPIData> bag = iref_from_new<IAPIData>(memnew(IAPIData));
	bag->set("max_particles", 2000000000);
	bag->set("descriptors_number", 100000);
	bag->set("systems/0/emission_rate", 1e30);
	bag->set("systems/0/life", NAN);
	bag->set("systems/0/energy_min", -5.0);
	SerializerArray out;
	ASSERT_EQ(bag->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE), OK);
	// The bytes are copied into one contiguous block for the deserializer to read, and that block
	// has to outlive the reading.
	DVector<uint8_t> array = out.get_array();
	std::vector<uint8_t> bytes((size_t)array.size());
	for (int i = 0; i < array.size(); i++) {
		bytes[(size_t)i] = array.get(i);
	}
	PRef n = make();
	ReportCapture capture;
	DeserializerBuffer in(bytes.data(), (int)bytes.size());
	n->deserialize(&in);
	EXPECT_EQ(n->get_max_particles(), (int)ParticleSystemNode::MAX_PARTICLES);
	EXPECT_EQ(n->get_descriptors_number(), (int)ParticleSystemNode::MAX_DESCRIPTORS);
	EXPECT_EQ(n->get_emission_rate(0), ParticleSystemNode::MAX_EMISSION_RATE);
	EXPECT_EQ(n->get_life(0), 0.0f);
	EXPECT_EQ(n->get_energy_min(0), 0.0f);
	// Five out-of-range values were stored, and each has to be reported at least once.
	EXPECT_GE(capture.texts().size(), 5u);
	// One frame emits at most a full pool, whatever the rate.
	n->update(0.2f);
	EXPECT_GT(n->get_active_count(), 0);
	EXPECT_LE(n->get_active_count(), n->get_max_particles());
}
