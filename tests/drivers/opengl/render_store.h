// Helpers of the render resource tests: an object store for one case, with or without the renderer's persistent types.
#ifndef RENDER_STORE_H
#define RENDER_STORE_H

#include <gtest/gtest.h>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

namespace render_test {

// The object store of one case, as a run of the program has it; every handle
// must be gone before it is replaced or the case ends.
class RenderStore : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		new_store();
	}
	void TearDown() override { drop_store(); }

	void drop_store() {
		if (store) {
			memdelete(store);
			store = nullptr;
		}
	}
	// A new store with the types the OpenGL renderer registers, as the next
	// run of the program has once its window is open (without them, as it has
	// before).
	void new_store(bool p_render_types = true) {
		drop_store();
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_EQ(IAPI_Persist::get_singleton(), store);
		if (p_render_types) {
			Renderer_GL14::register_persistent_types();
		}
	}
};

} // namespace render_test

#endif
