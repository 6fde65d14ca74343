// Physics: the physics world, which keeps its registered bodies, owns the broad phase and runs the step; PhysicsWorldSettings: its gravity.
#ifndef PHYSICS_H
#define PHYSICS_H
#include "collision/volume.h"
#include "physics/broad_phase.h"
#include "physics/solver_bodies.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/math/vector3.h"
#include "types/signals/method.h"
#include "types/signals/signal_target.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class PhysicsBody;
class NarrowPair;

class PhysicsWorldSettings {
	Vector3 gravity;

public:
	void set_gravity(const Vector3 &p_gravity) { gravity = p_gravity; }
	Vector3 get_gravity() const { return gravity; }
	PhysicsWorldSettings() :
			gravity(0, -9.8f, 0) {}
};

// The world refers to its bodies and never owns them; it owns its broad phase.
class Physics : public SignalTarget {
public:
	struct CollisionData {
		PhysicsBody *a = nullptr;
		PhysicsBody *b = nullptr;
		// Unit, from a toward b.
		Vector3 normal;
	};

	enum {
		DEFAULT_MAX_ITERATIONS = 10,
	};

private:
	static Physics *singleton;
	Physics *previous = nullptr; // the singleton again when this one goes

	PhysicsWorldSettings world_settings;
	List<PhysicsBody *> body_list;
	// Each registered body's entry in body_list, so that a removal finds it at once.
	std::unordered_map<const PhysicsBody *, List<PhysicsBody *>::Iterator *> body_entries;
	// The bodies in registering order, as the step walks them: one array, read
	// from one end to the other, however many bodies there are. A body that
	// leaves leaves a null (a walk may stand on its place) until the holes are
	// closed, at the step's end or once they are half the array.
	std::vector<PhysicsBody *> body_slots;
	int iterations = 0;
	List<CollisionData> collision_list;
	// Each body's records of collision_list, so that a body leaving in the middle of a
	// step drops its own without walking the rest. Built at the first such removal and
	// forgotten when the list empties, so that a step where nothing leaves keeps none.
	// The entries are hints: one counts only while live_collisions holds it and the
	// record names the body (a freed entry's storage may come back for another record).
	bool collisions_indexed = false;
	std::unordered_map<const PhysicsBody *, std::vector<List<CollisionData>::Iterator *> > collisions_by_body;
	std::unordered_set<const List<CollisionData>::Iterator *> live_collisions;
	BroadPhase *broad_phase = nullptr;
	// While a step runs, removals wait for its end so that no phase walks a body or pair that went away.
	// Set and put back by the step's StepScope, whose end also settles what waits.
	bool stepping = false;
	List<PhysicsBody *> pending_removal;
	// Each pending body's entry there: the step asks of every body and pair whether it is leaving.
	std::unordered_map<const PhysicsBody *, List<PhysicsBody *>::Iterator *> pending_entries;
	// Places of body_slots whose bodies left: nulled in place, so that the step's
	// walks never stand on a freed body, and closed when the step ends.
	int body_holes = 0;
	// The pairs that found contacts in the running step, in list order: the solver's
	// passes walk only these (a pair without contacts has nothing to solve). Reused.
	std::vector<NarrowPair *> touching_pairs;
	// The copies the solver's passes work on where every touching pair allows them. Reused.
	SolverBodies solver_bodies;

	class StepScope;
	class Registration;

	bool is_pending_removal(const PhysicsBody *p_body) const;
	// Forgets the body's removal that waits for the step's end: true where one waited.
	bool cancel_pending_removal(const PhysicsBody *p_body);
	void index_collision(List<CollisionData>::Iterator *p_entry);
	void erase_collision(List<CollisionData>::Iterator *p_entry);
	void forget_collision_index();
	void drop_collisions_of(const PhysicsBody *p_body);
	// Empties the contacts of every pair of the body (see NarrowPair::drop_contacts).
	void drop_contacts_of(const PhysicsBody *p_body);
	bool pair_is_leaving(const NarrowPair *p_pair) const;
	void remove_now(PhysicsBody *p_body);
	void notify(const CollisionData &p_collision);
	void erase_body_holes();
	// Takes a body's place out of the walking order (a negative place: none).
	void release_slot(int p_slot);
	// What a step leaves to its end, however the step ends (StepScope).
	void end_step(bool p_completed);
	void integrate_changes_of_bodies(float p_dt);
	void integrate_forces_of_bodies(float p_dt);
	void integrate_velocities_of_bodies(float p_dt);
	void notify_collisions();
	void process_pairs(List<NarrowPair *> *p_pairs, float p_dt);
	bool solve_copies();

	Physics(const Physics &) = delete;
	Physics &operator=(const Physics &) = delete;

public:
	// The world most recently made that still exists; null when there is none.
	static Physics *get_singleton() { return singleton; }
	PhysicsWorldSettings *get_world_settings() { return &world_settings; }
	BroadPhase *get_broad_phase() { return broad_phase; }
	int get_iterations() const { return iterations; }

	// A body belongs to at most one world: one registered elsewhere is refused with a report.
	// A body removed earlier in the running step stays in the world (the last call wins).
	virtual void register_body(PhysicsBody *p_body);
	// Nothing happens for a body that is in no world. During a step the body
	// stops taking part at once and leaves the world when the step ends,
	// unless it is registered again before then.
	virtual void remove_body(PhysicsBody *p_body);
	// One step. While it runs (and while register_body and the queries call
	// out to the bodies), a script cannot delete the world (RunningOperation).
	virtual void process(float p_dt);
	virtual PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_pos, Vector3 &r_normal, unsigned int p_mask = 0xFFFFFFFFu, IRef<IAPI> p_exclude_owner = IRef<IAPI>());
	virtual void intersect_volume_and_fetch_contacts(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *r_count, int p_max, unsigned int p_mask = 0xFFFFFFFFu);
	virtual int get_body_list_count() const;
	// The registered bodies, in registration order; during a step, a body destroyed in it leaves a null entry.
	const List<PhysicsBody *> &get_body_list() const { return body_list; }
	// The collisions gathered so far in the running step.
	const List<CollisionData> &get_collision_list() const { return collision_list; }

	// The summed separations of the placed volume from the bodies of the mask it touches, at most 32 contacts.
	Vector3 intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion = Vector3(), unsigned int p_mask = 0xFFFFFFFFu);

	// What every pair of this world reports its collisions to.
	Method3<PhysicsBody *, PhysicsBody *, const Vector3 &> collision_notify;
	void narrow_pair_created(NarrowPair *p_pair);
	void narrow_pair_collision(PhysicsBody *p_a, PhysicsBody *p_b, const Vector3 &p_normal);
	// A body going away takes its records with it, even in the middle of a step.
	void body_destroyed(PhysicsBody *p_body);

	explicit Physics(int p_iterations = DEFAULT_MAX_ITERATIONS);
	// Leaves every body it held in no world.
	virtual ~Physics();
};

#endif
