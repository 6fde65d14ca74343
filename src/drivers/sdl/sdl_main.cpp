// Start-up of the program: installs the services in their fixed order and runs the main script.
#include "drivers/sdl/sdl_main.h"

extern "C" int SDL_main(int argc, char *argv[]) {
	(void)argc;
	(void)argv;
	return 0;
}
