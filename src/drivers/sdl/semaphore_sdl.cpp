// The semaphore driver over SDL's semaphores.
#include "drivers/sdl/semaphore_sdl.h"

#include <SDL_mutex.h>

#include "os/memory.h"

namespace {

// SDL answers 0 when taken, SDL_MUTEX_TIMEDOUT when it would have to wait, -1 on failure.
Error wait_result(int p_sdl_result) {
	if (p_sdl_result == 0) {
		return OK;
	}
	if (p_sdl_result == SDL_MUTEX_TIMEDOUT) {
		return ERR_TIMEOUT;
	}
	return ERR_CANT_AQUIRE_RESOURCE;
}

} // namespace

Semaphore *Semaphore_SDL::create_func_SDL() {
	return memnew(Semaphore_SDL);
}

void Semaphore_SDL::set_as_default() {
	create_func = create_func_SDL;
}

Error Semaphore_SDL::wait() {
	return SDL_SemWait(handle) == 0 ? OK : ERR_CANT_AQUIRE_RESOURCE;
}

Error Semaphore_SDL::try_wait() {
	return wait_result(SDL_SemTryWait(handle));
}

Error Semaphore_SDL::wait_with_timeout(int p_msec) {
	// A negative time would be a wait of about 49 days once SDL reads it unsigned.
	Uint32 ms = p_msec < 0 ? 0 : (Uint32)p_msec;
	return wait_result(SDL_SemWaitTimeout(handle, ms));
}

Error Semaphore_SDL::post() {
	return SDL_SemPost(handle) == 0 ? OK : ERR_CANT_AQUIRE_RESOURCE;
}

int Semaphore_SDL::get() const {
	return (int)SDL_SemValue(handle);
}

Semaphore_SDL::Semaphore_SDL() {
	handle = SDL_CreateSemaphore(0);
}

Semaphore_SDL::~Semaphore_SDL() {
	SDL_DestroySemaphore(handle);
}
