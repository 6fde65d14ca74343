// VideoMode: the size and kind of the application window.
#ifndef VIDEO_MODE_H
#define VIDEO_MODE_H

#include <stdint.h>

struct VideoMode {
	int32_t width; // pixels
	int32_t height;
	bool fullscreen;
	bool resizable;

	VideoMode(int32_t p_width = 640, int32_t p_height = 480, bool p_fullscreen = false, bool p_resizable = true) :
			width(p_width), height(p_height), fullscreen(p_fullscreen), resizable(p_resizable) {}

	// Width over height as a 32-bit float; a height of 0 gives what the division gives.
	float get_aspect() const { return (float)width / (float)height; }
};

#endif
