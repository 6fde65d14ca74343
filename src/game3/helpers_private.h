// HelpersC: the physics world that the helpers' files ask.
#ifndef KESTRIN_GAME3_HELPERS_PRIVATE_H
#define KESTRIN_GAME3_HELPERS_PRIVATE_H

#include "physics/physics.h"
#include "scene/main/scene_main_loop.h"

namespace helpers_detail {

// The running scene's physics world; null without a scene main loop.
inline Physics *world() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? loop->get_physics() : nullptr;
}

} // namespace helpers_detail

#endif
