// The game program's entry: hands the command line to the engine's start-up.
#include "drivers/sdl/sdl_main.h"

int main(int argc, char *argv[]) {
	return SDL_main(argc, argv);
}
