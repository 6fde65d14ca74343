// BroadPhase: the driver slot and the holding of walks.
#include "physics/broad_phase.h"

BroadPhase::CreateFunc BroadPhase::create_func = nullptr;

BroadPhase *BroadPhase::create() {
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func();
}

void BroadPhase::release_walks() {
	ERR_FAIL_COND(walk_holds <= 0);
	walk_holds--;
	if (walk_holds == 0) {
		release_held();
	}
}
