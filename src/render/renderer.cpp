// The current renderer and the driver's factory.
#include "render/renderer.h"

#include "types/typedefs.h"

Renderer *Renderer::singleton = nullptr;
Renderer::CreateFunc Renderer::create_func = nullptr;

Renderer *Renderer::get_singleton() {
	return singleton;
}

Renderer *Renderer::create() {
	ERR_FAIL_COND_V(singleton, __null);
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func();
}

Renderer::Renderer() {
	ERR_FAIL_COND(singleton && singleton!=this);
	singleton = this;
}

Renderer::~Renderer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
