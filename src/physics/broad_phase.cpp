// BroadPhase: the driver slot.
#include "physics/broad_phase.h"

BroadPhase::CreateFunc BroadPhase::create_func = nullptr;

BroadPhase *BroadPhase::create() {
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func();
}
