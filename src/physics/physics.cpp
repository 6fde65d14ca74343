// Physics: registration of bodies, the fixed-order step, the queries and the reports of collisions to the bodies' owners.
#include "physics/physics.h"
#include "physics/narrow_pair.h"
#include "physics/physics_body.h"
#include "types/no_raise_scope.h"
#include "types/performance_metrics.h"
#include "types/running_operation.h"
#include "types/singleton_chain.h"

namespace {

typedef PerformanceMetrics::AreaTimer Timer;
typedef PerformanceMetrics::AreaTimer::Scope Area;
Timer integrate_changes_timer(PerformanceMetrics::SECTION_PHYSICS, "body_list integrate_changes");
Timer pair_process_timer(PerformanceMetrics::SECTION_PHYSICS, "pair_list process");
Timer integrate_forces_timer(PerformanceMetrics::SECTION_PHYSICS, "body_list integrate_forces");
Timer pre_process_timer(PerformanceMetrics::SECTION_PHYSICS, "broad_phase pre_process");
Timer solve_timer(PerformanceMetrics::SECTION_PHYSICS, "pair_list solve");
Timer avoid_penetration_timer(PerformanceMetrics::SECTION_PHYSICS, "pair_list avoid_penetration");
Timer integrate_velocities_timer(PerformanceMetrics::SECTION_PHYSICS, "begin_area integrate_velocities");
Timer collision_notify_timer(PerformanceMetrics::SECTION_PHYSICS, "collision_list collision_notify");
Timer broad_process_timer(PerformanceMetrics::SECTION_PHYSICS, "broad_phase process");

} // namespace

Physics *Physics::singleton = nullptr;

// The running step's mark, for the step's life. However the step ends, by its
// return or by a Lua error that unwinds it (a finaliser's or out of memory,
// raised at a call into a body's script), the world steps again afterwards and
// what the step left to its end is settled: the bodies removed in it leave.
class Physics::StepScope {
	Physics *world;
	bool ended = false;

public:
	explicit StepScope(Physics *p_world) :
			world(p_world) {
		world->stepping = true;
	}
	// The step's own end, where an error may still reach the script.
	void end() {
		world->end_step(true);
		ended = true;
	}
	~StepScope() {
		if (!ended) {
			// A script broad phase hears of the removals: no error may leave here.
			NoRaiseScope no_raise;
			world->end_step(false);
		}
	}
	StepScope(const StepScope &) = delete;
	StepScope &operator=(const StepScope &) = delete;
};

// A registration under way. The body's box is asked for, which may run its
// script: a Lua error that unwinds it takes the body's entry back, so that no
// entry is left for a body that is in no world (its end would not take it out).
class Physics::Registration {
	Physics *world;
	PhysicsBody *body;
	List<PhysicsBody *>::Iterator *entry;
	int slot;
	bool done = false;

public:
	Registration(Physics *p_world, PhysicsBody *p_body, List<PhysicsBody *>::Iterator *p_entry, int p_slot) :
			world(p_world), body(p_body), entry(p_entry), slot(p_slot) {}
	void complete() {
		body->_ps = world;
		done = true;
	}
	~Registration() {
		if (done) {
			return;
		}
		NoRaiseScope no_raise;
		if (world->broad_phase) {
			world->broad_phase->remove_body(body);
		}
		auto found = world->body_entries.find(body);
		if (found != world->body_entries.end() && found->second == entry) {
			world->body_entries.erase(found);
		}
		world->body_list.erase(entry);
		if (body->world_slot == slot) {
			body->world_slot = -1;
		}
		// In place during a step, as a removal is: a walk may stand on it.
		world->release_slot(slot);
	}
	Registration(const Registration &) = delete;
	Registration &operator=(const Registration &) = delete;
};

Physics::Physics(int p_iterations) :
		collision_notify(this, &Physics::narrow_pair_collision) {
	singleton_chain_enter(singleton, this, &Physics::previous);
	broad_phase = BroadPhase::create();
	ERR_FAIL_COND(!broad_phase);
	broad_phase->set_world(this);
	iterations = p_iterations;
	broad_phase->narrow_pair_created_signal.connect(Method1<NarrowPair *>(this, &Physics::narrow_pair_created));
}

Physics::~Physics() {
	collision_list.clear();
	forget_collision_index();
	pending_removal.clear();
	pending_entries.clear();
	for (List<PhysicsBody *>::Iterator *it = body_list.begin(); it; it = it->next()) {
		if (!it->get()) {
			continue;
		}
		if (broad_phase) {
			broad_phase->remove_body(it->get());
		}
		it->get()->_ps = nullptr;
		it->get()->world_slot = -1;
	}
	body_list.clear();
	body_entries.clear();
	body_slots.clear();
	body_holes = 0;
	if (broad_phase) {
		memdelete(broad_phase);
		broad_phase = nullptr;
	}
	// A destroyed world must not stay reachable as the current one; the
	// world made before it that still lives is the current one again.
	singleton_chain_leave(singleton, this, &Physics::previous);
}

void Physics::register_body(PhysicsBody *p_body) {
	if (!p_body) {
		return;
	}
	ERR_FAIL_COND(p_body->_ps != __null && p_body->_ps != this);
	if (p_body->_ps == this) {
		// Removed earlier in the running step: the last call wins, it stays.
		cancel_pending_removal(p_body);
		return;
	}
	List<PhysicsBody *>::Iterator *entry = body_list.push_back(p_body);
	if (!entry) {
		return;
	}
	body_entries[p_body] = entry;
	int slot = (int)body_slots.size();
	body_slots.push_back(p_body);
	p_body->world_slot = slot;
	// The body's box is asked for, which may run its script.
	RunningOperation running(this);
	Registration registration(this, p_body, entry, slot);
	if (broad_phase) {
		broad_phase->register_body(p_body);
	}
	registration.complete();
}

bool Physics::is_pending_removal(const PhysicsBody *p_body) const {
	return !pending_entries.empty() && pending_entries.count(p_body) > 0;
}

bool Physics::cancel_pending_removal(const PhysicsBody *p_body) {
	auto found = pending_entries.find(p_body);
	if (found == pending_entries.end()) {
		return false;
	}
	pending_removal.erase(found->second);
	pending_entries.erase(found);
	return true;
}

void Physics::index_collision(List<CollisionData>::Iterator *p_entry) {
	live_collisions.insert(p_entry);
	const CollisionData &record = p_entry->get();
	collisions_by_body[record.a].push_back(p_entry);
	if (record.b != record.a) {
		collisions_by_body[record.b].push_back(p_entry);
	}
}

void Physics::erase_collision(List<CollisionData>::Iterator *p_entry) {
	if (collisions_indexed) {
		live_collisions.erase(p_entry);
	}
	collision_list.erase(p_entry);
	if (collisions_indexed && collision_list.empty()) {
		forget_collision_index();
	}
}

void Physics::forget_collision_index() {
	collisions_indexed = false;
	collisions_by_body.clear();
	live_collisions.clear();
}

void Physics::drop_collisions_of(const PhysicsBody *p_body) {
	if (collision_list.empty()) {
		return;
	}
	if (!collisions_indexed) {
		for (List<CollisionData>::Iterator *it = collision_list.begin(); it; it = it->next()) {
			index_collision(it);
		}
		collisions_indexed = true;
	}
	auto found = collisions_by_body.find(p_body);
	if (found == collisions_by_body.end()) {
		return;
	}
	std::vector<List<CollisionData>::Iterator *> entries;
	entries.swap(found->second);
	collisions_by_body.erase(found);
	// The others keep their order: each record is taken out where it stands.
	for (List<CollisionData>::Iterator *entry : entries) {
		if (live_collisions.count(entry) && (entry->get().a == p_body || entry->get().b == p_body)) {
			erase_collision(entry);
		}
	}
}

void Physics::drop_contacts_of(const PhysicsBody *p_body) {
	if (broad_phase) {
		broad_phase->drop_contacts_of(p_body);
	}
}

bool Physics::pair_is_leaving(const NarrowPair *p_pair) const {
	// Nearly every step has nothing leaving: one test of the list then.
	return !pending_removal.empty() && (is_pending_removal(p_pair->get_A()) || is_pending_removal(p_pair->get_B()));
}

void Physics::remove_now(PhysicsBody *p_body) {
	auto found = body_entries.find(p_body);
	if (found != body_entries.end()) {
		List<PhysicsBody *>::Iterator *it = found->second;
		body_entries.erase(found);
		body_list.erase(it);
		int slot = p_body->world_slot;
		p_body->world_slot = -1;
		release_slot(slot);
	}
	p_body->_ps = nullptr;
	if (broad_phase) {
		broad_phase->remove_body(p_body);
	}
}

void Physics::remove_body(PhysicsBody *p_body) {
	if (!p_body || !p_body->_ps) {
		return;
	}
	// Only the world that holds the body may let it go.
	ERR_FAIL_COND(p_body->_ps != this);
	// Reports still to come must not name a body that is leaving: neither
	// the collisions gathered nor the contacts its pairs have yet to tell,
	// solve or report in this step.
	drop_collisions_of(p_body);
	if (stepping) {
		if (!is_pending_removal(p_body)) {
			List<PhysicsBody *>::Iterator *entry = pending_removal.push_back(p_body);
			if (entry) {
				pending_entries[p_body] = entry;
			}
		}
		drop_contacts_of(p_body);
		return;
	}
	remove_now(p_body);
}

void Physics::body_destroyed(PhysicsBody *p_body) {
	if (!p_body || p_body->_ps != this) {
		return;
	}
	drop_collisions_of(p_body);
	cancel_pending_removal(p_body);
	remove_now(p_body);
}

int Physics::get_body_list_count() const {
	return body_list.size();
}

void Physics::release_slot(int p_slot) {
	if (p_slot < 0 || p_slot >= (int)body_slots.size() || !body_slots[p_slot]) {
		return;
	}
	body_slots[p_slot] = nullptr;
	body_holes++;
	// Closed only outside a step, and only once they are many: each closing
	// moves the bodies after the first hole, so it waits for as many removals.
	if (!stepping && (size_t)body_holes * 2 > body_slots.size()) {
		erase_body_holes();
	}
}

void Physics::erase_body_holes() {
	size_t kept = 0;
	for (size_t i = 0; i < body_slots.size(); i++) {
		PhysicsBody *body = body_slots[i];
		if (!body) {
			continue;
		}
		if (kept != i) {
			body_slots[kept] = body;
			if (body->world_slot == (int)i) {
				body->world_slot = (int)kept;
			}
		}
		kept++;
	}
	body_slots.resize(kept);
	body_holes = 0;
}

void Physics::narrow_pair_created(NarrowPair *p_pair) {
	if (!p_pair) {
		return;
	}
	p_pair->set_collision_callback(collision_notify);
}

void Physics::narrow_pair_collision(PhysicsBody *p_a, PhysicsBody *p_b, const Vector3 &p_normal) {
	if (stepping && (is_pending_removal(p_a) || is_pending_removal(p_b))) {
		return;
	}
	CollisionData data;
	data.a = p_a;
	data.b = p_b;
	data.normal = p_normal;
	List<CollisionData>::Iterator *entry = collision_list.push_back(data);
	if (entry && collisions_indexed) {
		index_collision(entry);
	}
}

void Physics::notify(const CollisionData &p_collision) {
	PhysicsBody *A = p_collision.a;
	PhysicsBody *B = p_collision.b;
	IRef<IAPI> owner_A = A->get_owner();
	IRef<IAPI> owner_B = B->get_owner();
	// Copies: a script run below may change or remove either body.
	uint32_t flags_A = A->get_flags();
	uint32_t flags_B = B->get_flags();
	Variant data_A = A->get_user_data();
	Variant data_B = B->get_user_data();
	bool a_wants = A->needs_collision_notify_even_if_peer_is_null();
	bool b_wants = B->needs_collision_notify_even_if_peer_is_null();

	if (!owner_A.is_null() && (a_wants || !owner_B.is_null())) {
		List<Variant> args;
		args.push_back(Variant(-p_collision.normal));
		args.push_back(Variant(IObjRef(owner_B)));
		args.push_back(Variant((unsigned int)flags_B));
		args.push_back(data_A);
		args.push_back(data_B);
		owner_A->call("collision_notify", args);
	}
	if (!owner_B.is_null() && (b_wants || !owner_A.is_null())) {
		List<Variant> args;
		args.push_back(Variant(p_collision.normal));
		args.push_back(Variant(IObjRef(owner_A)));
		args.push_back(Variant((unsigned int)flags_A));
		args.push_back(data_B);
		args.push_back(data_A);
		owner_B->call("collision_notify", args);
	}
}

// Every walk of the step looks at the body's place again after calling the body:
// the body's operations may run scripts that destroy bodies (their places turn
// null). The walks index the array afresh at every body: a script may register
// bodies meanwhile (they join at the end) and the array move.
void Physics::integrate_changes_of_bodies(float p_dt) {
	for (size_t i = 0; i < body_slots.size(); i++) {
		PhysicsBody *body = body_slots[i];
		if (body && body->can_process() && body_slots[i] == body) {
			body->integrate_changes(p_dt);
		}
	}
}

void Physics::integrate_forces_of_bodies(float p_dt) {
	for (size_t i = 0; i < body_slots.size(); i++) {
		PhysicsBody *body = body_slots[i];
		if (!body || !body->can_process() || body_slots[i] != body) {
			continue;
		}
		body->update_freeze(p_dt);
		if (body_slots[i] == body && !body->is_freezen() && body_slots[i] == body) {
			body->integrate_forces(p_dt);
		}
	}
}

void Physics::integrate_velocities_of_bodies(float p_dt) {
	for (size_t i = 0; i < body_slots.size(); i++) {
		PhysicsBody *body = body_slots[i];
		if (!body || !body->can_process() || body_slots[i] != body) {
			continue;
		}
		if (!body->is_freezen() && body_slots[i] == body && !is_pending_removal(body)) {
			body->integrate_velocities(p_dt);
		}
	}
}

// Only process gives a pair contacts, so the pairs that have none after this
// phase have none in the solver's passes either.
void Physics::process_pairs(List<NarrowPair *> *p_pairs, float p_dt) {
	touching_pairs.clear();
	if (!p_pairs) {
		return;
	}
	// A pair cut off by a script later in the walk keeps its place here, inert (no contacts).
	for (List<NarrowPair *>::Iterator *it = p_pairs->begin(); it; it = it->next()) {
		NarrowPair *pair = it->get();
		if (!pair) {
			continue;
		}
		// The pairs and their bodies lie apart in memory: while this pair collides,
		// the one after next is asked for, and the next one's bodies.
		List<NarrowPair *>::Iterator *next = it->next();
		if (next && next->get()) {
			if (next->get()->get_A() && next->get()->get_B()) {
				__builtin_prefetch(next->get()->get_A());
				__builtin_prefetch(next->get()->get_B());
			}
			if (next->next() && next->next()->get()) {
				__builtin_prefetch(next->next()->get());
			}
		}
		// A pair of a body that is leaving gathers no contacts of this step.
		if (pair_is_leaving(pair)) {
			pair->drop_contacts();
			continue;
		}
		pair->process(p_dt);
		if (pair->get_contact_count() > 0) {
			touching_pairs.push_back(pair);
		}
	}
}

// The solver's passes on copies of the bodies, where every touching pair joins
// built-in bodies (see SolverBodies): the same pairs in the same order, the same
// arithmetic, without a call into a body per contact. False where it cannot.
bool Physics::solve_copies() {
	if (iterations <= 0 || !solver_bodies.gather(touching_pairs)) {
		return false;
	}
	NarrowPair::solve_copies(solver_bodies, iterations);
	solver_bodies.store();
	return true;
}

void Physics::notify_collisions() {
	// Taken one at a time off the front: a report may drop later records of a body it removes.
	while (collision_list.begin()) {
		CollisionData record = collision_list.begin()->get();
		erase_collision(collision_list.begin());
		notify(record);
	}
}

void Physics::process(float p_dt) {
	// Reached again from a script inside a step: one step at a time.
	ERR_FAIL_COND(stepping);
	// The bodies, the pairs' reports and the broad phase's slots run scripts
	// all through the step: none of them may delete this world under it.
	RunningOperation running(this);
	// Pairs and broad-phase records of bodies destroyed in the step are freed after it.
	BroadPhase::WalkHold hold(broad_phase);
	// Ends before the hold: the removals it settles still meet held walks.
	StepScope step(this);

	{
		Area area(integrate_changes_timer);
		integrate_changes_of_bodies(p_dt);
	}

	List<NarrowPair *> *pairs = broad_phase ? broad_phase->get_narrow_pair_list() : nullptr;

	{
		Area area(pair_process_timer);
		process_pairs(pairs, p_dt);
	}

	{
		Area area(integrate_forces_timer);
		integrate_forces_of_bodies(p_dt);
	}

	{
		Area area(pre_process_timer);
		if (broad_phase) {
			broad_phase->pre_process(p_dt);
		}
	}

	// The pairs stay allocated until the step ends (the broad phase's walks are held).
	bool copied;
	{
		Area area(solve_timer);
		copied = solve_copies();
		for (int i = 0; i < iterations && !copied; i++) {
			for (size_t k = 0; k < touching_pairs.size(); k++) {
				touching_pairs[k]->solve();
			}
		}
	}

	{
		Area area(avoid_penetration_timer);
		// Copied pairs join built-in bodies, none of which avoids penetration.
		for (size_t k = 0; k < touching_pairs.size() && !copied; k++) {
			touching_pairs[k]->avoid_penetration();
		}
	}
	touching_pairs.clear();

	{
		Area area(integrate_velocities_timer);
		integrate_velocities_of_bodies(p_dt);
	}

	{
		Area area(collision_notify_timer);
		notify_collisions();
	}

	{
		Area area(broad_process_timer);
		if (broad_phase) {
			broad_phase->process(p_dt);
		}
	}

	step.end();
}

void Physics::end_step(bool p_completed) {
	stepping = false;
	if (!p_completed) {
		// A step cut off reports nothing more: its records name contacts of its own.
		collision_list.clear();
		forget_collision_index();
		touching_pairs.clear();
	}
	if ((size_t)body_holes * 2 > body_slots.size()) {
		erase_body_holes();
	}
	while (pending_removal.begin()) {
		PhysicsBody *body = pending_removal.begin()->get();
		pending_removal.erase(pending_removal.begin());
		pending_entries.erase(body);
		if (body->_ps == this) {
			remove_now(body);
		}
	}
}

PhysicsBody *Physics::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_pos, Vector3 &r_normal, unsigned int p_mask, IRef<IAPI> p_exclude_owner) {
	if (!broad_phase) {
		r_pos = p_to;
		return nullptr;
	}
	RunningOperation running(this);
	return broad_phase->intersect_segment(p_from, p_to, r_pos, r_normal, p_mask, p_exclude_owner);
}

void Physics::intersect_volume_and_fetch_contacts(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *r_count, int p_max, unsigned int p_mask) {
	if (!broad_phase) {
		if (r_count) {
			*r_count = 0;
		}
		return;
	}
	RunningOperation running(this);
	broad_phase->intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, p_contacts, r_count, p_max, p_mask);
}

Vector3 Physics::intersect_volume_and_fetch_separation(const IRef<Volume> &p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, unsigned int p_mask) {
	enum {
		MAX_CONTACTS = 32,
	};
	BroadPhase::ContactData contacts[MAX_CONTACTS];
	int count = 0;
	intersect_volume_and_fetch_contacts(p_volume, p_transform, p_motion, contacts, &count, MAX_CONTACTS, p_mask);
	Vector3 sum;
	for (int i = 0; i < count && i < MAX_CONTACTS; i++) {
		sum += contacts[i].dir;
	}
	return sum;
}
