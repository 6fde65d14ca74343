// MainLoop: what the game supplies to the application object to receive input, advance time and draw.
#ifndef MAIN_LOOP_H
#define MAIN_LOOP_H

#include "os/input_event.h"

// The application object calls, in this order: init once; then per frame every
// event that arrived (request_quit in its place among them), iteration, and draw
// when the renderer can draw; finish once after the frame whose iteration
// returned true. request_quit alone never ends the loop.
class MainLoop {
public:
	virtual void event(const InputEvent &p_event) = 0;
	// The user asked to close the window.
	virtual void request_quit() = 0;
	virtual void init() = 0;
	// p_time is the time since the previous frame in seconds; true ends the loop
	// after this frame's draw.
	virtual bool iteration(float p_time) = 0;
	virtual void draw() = 0;
	virtual void finish() = 0;
	// Told of a loop installed while this one is current; this one stays current.
	// The base ignores it.
	virtual void set_main_loop(MainLoop *p_loop);

	MainLoop();
	virtual ~MainLoop();
};

#endif
