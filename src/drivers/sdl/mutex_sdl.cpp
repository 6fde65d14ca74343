// The mutex driver over SDL's mutexes.
#include "drivers/sdl/mutex_sdl.h"

#include <SDL_mutex.h>

#include "os/memory.h"

// Wraps one SDL mutex per object, created and destroyed with it; set_as_default puts
// create_func_SDL into create_func, so creation through that pointer yields this class.
Mutex *Mutex_SDL::create_func_SDL() {
	return memnew(Mutex_SDL);
}

void Mutex_SDL::set_as_default() {
	create_func = create_func_SDL;
}

void Mutex_SDL::lock() {
	SDL_mutexP(handle);
}

void Mutex_SDL::unlock() {
	SDL_mutexV(handle);
}

bool Mutex_SDL::try_lock() {
	ERR_PRINT("SDL_mutex can't try_lock()!");
	return false;
}

Mutex_SDL::Mutex_SDL() {
	handle = SDL_CreateMutex();
}

Mutex_SDL::~Mutex_SDL() {
	SDL_DestroyMutex(handle);
}
