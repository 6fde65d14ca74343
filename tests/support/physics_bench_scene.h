// What the physics benchmarks share: the object store their volumes need and a placement helper.
#ifndef PHYSICS_BENCH_SCENE_H
#define PHYSICS_BENCH_SCENE_H
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"
#include "types/math/matrix4.h"

namespace test_support {

// Volumes are counted objects and need a store for the whole run.
inline void ensure_physics_store() {
	static IAPI_Persist *store = nullptr;
	if (!store) {
		Mutex_SDL::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
	}
}

inline Matrix4 bench_at(float p_x, float p_y, float p_z) {
	Matrix4 m;
	m.load_translate(p_x, p_y, p_z);
	return m;
}

} // namespace test_support

#endif
