// The application object's creation, singleton and type registration at construction.
#include "main/main.h"

#include "main/register_types.h"

Main *Main::singleton = nullptr;
Main::CreateFunc Main::create_func = nullptr;

Main *Main::create(const VideoMode &p_mode) {
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func(p_mode);
}

Main *Main::get_singleton() {
	return singleton;
}

Main::Main() {
	register_engine_types();
	singleton = this;
}

Main::~Main() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
