// EventTranslator_SDL: turns SDL 1.2 input events into the engine's InputEvent records.
#ifndef EVENT_TRANSLATOR_SDL_H
#define EVENT_TRANSLATOR_SDL_H

#include <SDL.h>
#include <stdint.h>

#include "os/input_event.h"
#include "os/keyboard.h"

// One per application object; runs on the main thread inside the event pump.
class EventTranslator_SDL {
	// Code of the last press that typed a character, -1 for none: a press of the
	// same key that types again is a repeat (echo).
	int32_t last_key = -1;

	bool translate_key(const SDL_KeyboardEvent &p_event, InputEvent &r_event);
	bool translate_mouse_motion(const SDL_MouseMotionEvent &p_event, InputEvent &r_event);
	bool translate_mouse_button(const SDL_MouseButtonEvent &p_event, InputEvent &r_event);
	static uint32_t sdl_ticks();

public:
	// The SDL key symbol of each key code.
	static const SDLKey sdl_key_table[KEY_MAX];

	// The previous left-button press, shared by every translator of the process and
	// never reset: SDL milliseconds, valid once has_last_click is set.
	static uint32_t last_click_tick;
	static bool has_last_click;
	// The millisecond clock of double clicks; SDL's tick count unless replaced.
	static uint32_t (*tick_func)();

	// The modifier flags of an SDL modifier state, a held Super key counting as meta.
	static InputModifierStatus modifiers_from_sdl(SDLMod p_mod);
	// The highest key code whose symbol is p_sym, or -1 when none is.
	static int key_code_of(SDLKey p_sym);
	// An axis position (-32768..32767) scaled to -1024..1023 with a dead zone.
	static int32_t joystick_axis_value(int p_position);

	// Fills r_event (which the caller passes zero-filled) from one SDL event. True
	// for the input events the engine uses; false, with type NONE, for the rest
	// (focus, hats, balls, system, quit, resize). A mouse motion also takes every
	// motion still waiting in SDL's queue into itself.
	bool translate_event(const SDL_Event &p_event, InputEvent &r_event);
};

#endif
