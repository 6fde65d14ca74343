// BroadPhase: the driver slot and the holding of walks.
#include "physics/broad_phase.h"
#include "physics/narrow_pair.h"
#include "physics/physics.h"
#include "types/no_raise_scope.h"

// Makes broad phases through the driver's hook, counts the holds that keep records in place during
// a walk, and supplies the default contact drop over the whole pair list. Holds nest, and the
// release that brings the count back to 0 triggers release_held.
BroadPhase::CreateFunc BroadPhase::create_func = nullptr;
void (*BroadPhase::freed_hook)(const void *p_broad_phase) = nullptr;

BroadPhase::~BroadPhase() {
	// (Scripts hear of it through hooks and signals: no script error may leave.)
	NoRaiseScope no_raise;
	if (freed_hook) {
		// The derived part is already destroyed here, so the hook can use the pointer only as an
		// identity.
		freed_hook(this);
	}
}

BroadPhase *BroadPhase::create() {
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func();
}

void BroadPhase::release_walks() {
	ERR_FAIL_COND(walk_holds <= 0);
	walk_holds--;
	// With two nested holds the count goes 2, 1, 0, and only the last step frees.
	if (walk_holds == 0) {
		release_held();
	}
}

BroadPhase::WalkHold::WalkHold(BroadPhase *p_broad_phase) :
		held(p_broad_phase), running(p_broad_phase), running_world(p_broad_phase ? p_broad_phase->world : nullptr) {
	if (held) {
		held->hold_walks();
	}
}

BroadPhase::WalkHold::~WalkHold() {
	if (held) {
		held->release_walks();
	}
}

void BroadPhase::drop_contacts_of(const PhysicsBody *p_body) {
	List<NarrowPair *> *pairs = get_narrow_pair_list();
	if (!pairs) {
		return;
	}
	for (List<NarrowPair *>::Iterator *it = pairs->begin(); it; it = it->next()) {
		NarrowPair *pair = it->get();
		if (pair && (pair->get_A() == p_body || pair->get_B() == p_body)) {
			pair->drop_contacts();
		}
	}
}
