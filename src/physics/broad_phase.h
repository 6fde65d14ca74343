// BroadPhase: the world's spatial index of bodies, which pairs bodies whose boxes overlap and answers segment and volume queries.
#ifndef BROAD_PHASE_H
#define BROAD_PHASE_H
#include "collision/volume.h"
#include "physics/physics_body.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/signals/method.h"
#include "types/signals/signal_target.h"
#include "types/running_operation.h"
#include "types/signals/signals.h"

class NarrowPair;
class Physics;
class VolumeSeparatorManager;

class BroadPhase : public SignalTarget {
	int walk_holds = 0;
	Physics *world = nullptr;

public:
	// One result of a volume query.
	struct ContactData {
		// The point on the query volume minus the point on the body.
		Vector3 dir;
		PhysicsBody *against = nullptr;
	};

	typedef BroadPhase *(*CreateFunc)();
	// Set by the driver that installs itself; null until then.
	static CreateFunc create_func;

	// Emitted once with every pair made.
	Signal<Method1<NarrowPair *> > narrow_pair_created_signal;

	virtual VolumeSeparatorManager *get_volume_separator_manager() = 0;
	virtual void register_body(PhysicsBody *p_body) = 0;
	virtual void remove_body(PhysicsBody *p_body) = 0;
	// The list itself: its storage may come and go between calls.
	virtual List<NarrowPair *> *get_narrow_pair_list() = 0;
	// Empties the contacts of every pair of the body (NarrowPair::drop_contacts).
	// This walks every pair; a broad phase that knows each body's pairs does better.
	virtual void drop_contacts_of(const PhysicsBody *p_body);
	// Keeps fast bodies from passing through thin obstacles in the coming step.
	virtual void pre_process(float p_dt) = 0;
	virtual void process(float p_dt) = 0;
	// The nearest collidable body of the mask hit by the segment, or null; the
	// hit position is set to p_to first and the normal written only on a hit.
	virtual PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_pos, Vector3 &r_normal, unsigned int p_mask, IRef<IAPI> p_exclude_owner = IRef<IAPI>()) = 0;
	virtual void intersect_volume_and_fetch_contacts(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, ContactData *p_contacts, int *r_count, int p_max, unsigned int p_mask = PhysicsBody::FLAGS_ALL) = 0;
	// Fills the fetch buffer shared by every broad phase; answers the entries written including the closing null.
	virtual int intersect_volumes_fetch(const IRef<Volume> &p_volume, const Matrix4 &p_transform, unsigned int p_mask = PhysicsBody::FLAGS_ALL) = 0;
	virtual void clear_narrow_pair_list() = 0;
	// The next body of the fetch buffer; null at its end.
	virtual PhysicsBody *intersect_volumes_next() = 0;
	virtual ~BroadPhase();

	// Called at the end of every broad phase's destruction (its world's among
	// them), when set: the script bridge lets go of the bodies it kept alive
	// for the broad phase.
	static void (*freed_hook)(const void *p_broad_phase);

	// Null, with a report, while no driver is installed.
	static BroadPhase *create();

	// While any hold lasts, a body or pair that leaves is cut off at once but its
	// records stay in place until the last hold ends, so that a walk in progress
	// (the world's step, the broad phase's own searches) never meets freed memory.
	void hold_walks() { walk_holds++; }
	void release_walks();
	bool walks_held() const { return walk_holds > 0; }

	// The world that owns this broad phase (null for one made on its own):
	// destroying the world destroys the broad phase with it.
	void set_world(Physics *p_world) { world = p_world; }
	Physics *get_world() const { return world; }

	// Holds the walks of a broad phase (none for null) for the life of the
	// guard. Every walk calls out to bodies and slots, whose scripts may try to
	// delete the broad phase or its world: both count as running an operation
	// (RunningOperation) until the guard ends, so such a delete is refused.
	class WalkHold {
		BroadPhase *held;
		RunningOperation running;
		RunningOperation running_world;

	public:
		explicit WalkHold(BroadPhase *p_broad_phase);
		~WalkHold();
		WalkHold(const WalkHold &) = delete;
		WalkHold &operator=(const WalkHold &) = delete;
	};

protected:
	// Frees what left while walks were held; called when the last hold ends.
	virtual void release_held() {}
};

#endif
