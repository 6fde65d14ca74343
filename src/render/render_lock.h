// RenderLock: a scope object for scripts that brackets work which must not overlap drawing.
#ifndef RENDER_LOCK_H
#define RENDER_LOCK_H

#include "render/renderer.h"

// Making one calls render_lock on the current renderer and destroying it calls
// render_unlock; without a renderer neither does anything.
class RenderLock {
public:
	RenderLock() {
		if (Renderer *renderer = Renderer::get_singleton()) {
			renderer->render_lock();
		}
	}
	~RenderLock() {
		if (Renderer *renderer = Renderer::get_singleton()) {
			renderer->render_unlock();
		}
	}
	RenderLock(const RenderLock &) = delete;
	RenderLock &operator=(const RenderLock &) = delete;
};

#endif
