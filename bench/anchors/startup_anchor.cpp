// The start-up benchmark's anchor: a program that starts what the engine's start-up cannot do without, and nothing of its own.
//
// It is linked with the outside libraries the program is linked with, so the
// loader maps and binds the same ones, and calls into each so that none is
// dropped from its needs. It starts SDL as the program does with the same
// drivers (the core, then the audio device opened and playing silence, then
// a 64x48 window), opens a Lua state with the standard libraries, runs an
// empty chunk and ends. What the program spends beyond this is its own:
// its larger image to map and bind, its services, the script API it
// registers and the main script it runs.
#include <GL/glew.h>
#include <SDL.h>
#include <lua.hpp>
#include <png.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <tremor/ivorbiscodec.h>

#include <string>

namespace {

void silence(void *, Uint8 *p_stream, int p_len) {
	memset(p_stream, 0, (size_t)p_len);
}

} // namespace

int main() {
	if (SDL_Init(0) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		fprintf(stderr, "startup_anchor: %s\n", SDL_GetError());
		return 1;
	}
	// The engine's audio server asks for the same device.
	SDL_AudioSpec desired;
	SDL_AudioSpec obtained;
	memset(&desired, 0, sizeof(desired));
	desired.freq = 44100;
	desired.format = AUDIO_S16SYS;
	desired.channels = 2;
	desired.samples = 1024;
	desired.callback = silence;
	bool audio = SDL_OpenAudio(&desired, &obtained) == 0;
	if (audio) {
		SDL_PauseAudio(0);
	}
	if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(64, 48, 0, 0)) {
		fprintf(stderr, "startup_anchor: %s\n", SDL_GetError());
		return 1;
	}

	lua_State *L = luaL_newstate();
	if (!L) {
		return 1;
	}
	luaL_openlibs(L);
	// (a C++ string, as the program is a C++ program: its runtime is loaded too)
	const std::string chunk;
	int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=(anchor)") || lua_pcall(L, 0, 0, 0);
	lua_close(L);

	// One call into each of the other libraries, so the link keeps them all.
	vorbis_info info;
	vorbis_info_init(&info);
	vorbis_info_clear(&info);
	unsigned versions = (unsigned)sqlite3_libversion_number() ^ (unsigned)png_access_version_number() ^
			(unsigned)(glewGetString(GLEW_VERSION) != nullptr);

	if (audio) {
		SDL_CloseAudio();
	}
	SDL_Quit();
	return status == 0 && versions != 0 ? 0 : 1;
}
