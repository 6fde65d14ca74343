// Translation of SDL 1.2 events into InputEvent records, with the table from key codes to SDL key symbols.
// Sections, in order:
//   Key codes to SDL key symbols
//   Event translation
#include "drivers/sdl/event_translator_sdl.h"

/* Key codes to SDL key symbols */

// Indexed by key code. Codes 0 and 1 both hold symbol 0; the translator takes the
// highest matching code, so symbol 0 arrives as KEY_FIRST.
const SDLKey EventTranslator_SDL::sdl_key_table[KEY_MAX] = {
	SDLK_UNKNOWN,
	SDLK_FIRST,
	SDLK_BACKSPACE,
	SDLK_TAB,
	SDLK_CLEAR,
	SDLK_RETURN,
	SDLK_PAUSE,
	SDLK_ESCAPE,
	SDLK_SPACE,
	SDLK_EXCLAIM,
	SDLK_QUOTEDBL,
	SDLK_HASH,
	SDLK_DOLLAR,
	SDLK_AMPERSAND,
	SDLK_QUOTE,
	SDLK_LEFTPAREN,
	SDLK_RIGHTPAREN,
	SDLK_ASTERISK,
	SDLK_PLUS,
	SDLK_COMMA,
	SDLK_MINUS,
	SDLK_PERIOD,
	SDLK_SLASH,
	SDLK_0,
	SDLK_1,
	SDLK_2,
	SDLK_3,
	SDLK_4,
	SDLK_5,
	SDLK_6,
	SDLK_7,
	SDLK_8,
	SDLK_9,
	SDLK_COLON,
	SDLK_SEMICOLON,
	SDLK_LESS,
	SDLK_EQUALS,
	SDLK_GREATER,
	SDLK_QUESTION,
	SDLK_AT,
	SDLK_LEFTBRACKET,
	SDLK_BACKSLASH,
	SDLK_RIGHTBRACKET,
	SDLK_CARET,
	SDLK_UNDERSCORE,
	SDLK_BACKQUOTE,
	SDLK_a,
	SDLK_b,
	SDLK_c,
	SDLK_d,
	SDLK_e,
	SDLK_f,
	SDLK_g,
	SDLK_h,
	SDLK_i,
	SDLK_j,
	SDLK_k,
	SDLK_l,
	SDLK_m,
	SDLK_n,
	SDLK_o,
	SDLK_p,
	SDLK_q,
	SDLK_r,
	SDLK_s,
	SDLK_t,
	SDLK_u,
	SDLK_v,
	SDLK_w,
	SDLK_x,
	SDLK_y,
	SDLK_z,
	SDLK_DELETE,
	SDLK_WORLD_0,
	SDLK_WORLD_1,
	SDLK_WORLD_2,
	SDLK_WORLD_3,
	SDLK_WORLD_4,
	SDLK_WORLD_5,
	SDLK_WORLD_6,
	SDLK_WORLD_7,
	SDLK_WORLD_8,
	SDLK_WORLD_9,
	SDLK_WORLD_10,
	SDLK_WORLD_11,
	SDLK_WORLD_12,
	SDLK_WORLD_13,
	SDLK_WORLD_14,
	SDLK_WORLD_15,
	SDLK_WORLD_16,
	SDLK_WORLD_17,
	SDLK_WORLD_18,
	SDLK_WORLD_19,
	SDLK_WORLD_20,
	SDLK_WORLD_21,
	SDLK_WORLD_22,
	SDLK_WORLD_23,
	SDLK_WORLD_24,
	SDLK_WORLD_25,
	SDLK_WORLD_26,
	SDLK_WORLD_27,
	SDLK_WORLD_28,
	SDLK_WORLD_29,
	SDLK_WORLD_30,
	SDLK_WORLD_31,
	SDLK_WORLD_32,
	SDLK_WORLD_33,
	SDLK_WORLD_34,
	SDLK_WORLD_35,
	SDLK_WORLD_36,
	SDLK_WORLD_37,
	SDLK_WORLD_38,
	SDLK_WORLD_39,
	SDLK_WORLD_40,
	SDLK_WORLD_41,
	SDLK_WORLD_42,
	SDLK_WORLD_43,
	SDLK_WORLD_44,
	SDLK_WORLD_45,
	SDLK_WORLD_46,
	SDLK_WORLD_47,
	SDLK_WORLD_48,
	SDLK_WORLD_49,
	SDLK_WORLD_50,
	SDLK_WORLD_51,
	SDLK_WORLD_52,
	SDLK_WORLD_53,
	SDLK_WORLD_54,
	SDLK_WORLD_55,
	SDLK_WORLD_56,
	SDLK_WORLD_57,
	SDLK_WORLD_58,
	SDLK_WORLD_59,
	SDLK_WORLD_60,
	SDLK_WORLD_61,
	SDLK_WORLD_62,
	SDLK_WORLD_63,
	SDLK_WORLD_64,
	SDLK_WORLD_65,
	SDLK_WORLD_66,
	SDLK_WORLD_67,
	SDLK_WORLD_68,
	SDLK_WORLD_69,
	SDLK_WORLD_70,
	SDLK_WORLD_71,
	SDLK_WORLD_72,
	SDLK_WORLD_73,
	SDLK_WORLD_74,
	SDLK_WORLD_75,
	SDLK_WORLD_76,
	SDLK_WORLD_77,
	SDLK_WORLD_78,
	SDLK_WORLD_79,
	SDLK_WORLD_80,
	SDLK_WORLD_81,
	SDLK_WORLD_82,
	SDLK_WORLD_83,
	SDLK_WORLD_84,
	SDLK_WORLD_85,
	SDLK_WORLD_86,
	SDLK_WORLD_87,
	SDLK_WORLD_88,
	SDLK_WORLD_89,
	SDLK_WORLD_90,
	SDLK_WORLD_91,
	SDLK_WORLD_92,
	SDLK_WORLD_93,
	SDLK_WORLD_94,
	SDLK_WORLD_95,
	SDLK_KP0,
	SDLK_KP1,
	SDLK_KP2,
	SDLK_KP3,
	SDLK_KP4,
	SDLK_KP5,
	SDLK_KP6,
	SDLK_KP7,
	SDLK_KP8,
	SDLK_KP9,
	SDLK_KP_PERIOD,
	SDLK_KP_DIVIDE,
	SDLK_KP_MULTIPLY,
	SDLK_KP_MINUS,
	SDLK_KP_PLUS,
	SDLK_KP_ENTER,
	SDLK_KP_EQUALS,
	SDLK_UP,
	SDLK_DOWN,
	SDLK_RIGHT,
	SDLK_LEFT,
	SDLK_INSERT,
	SDLK_HOME,
	SDLK_END,
	SDLK_PAGEUP,
	SDLK_PAGEDOWN,
	SDLK_F1,
	SDLK_F2,
	SDLK_F3,
	SDLK_F4,
	SDLK_F5,
	SDLK_F6,
	SDLK_F7,
	SDLK_F8,
	SDLK_F9,
	SDLK_F10,
	SDLK_F11,
	SDLK_F12,
	SDLK_F13,
	SDLK_F14,
	SDLK_F15,
	SDLK_NUMLOCK,
	SDLK_CAPSLOCK,
	SDLK_SCROLLOCK,
	SDLK_RSHIFT,
	SDLK_LSHIFT,
	SDLK_RCTRL,
	SDLK_LCTRL,
	SDLK_RALT,
	SDLK_LALT,
	SDLK_RMETA,
	SDLK_LMETA,
	SDLK_LSUPER,
	SDLK_RSUPER,
	SDLK_MODE,
	SDLK_COMPOSE,
	SDLK_HELP,
	SDLK_PRINT,
	SDLK_SYSREQ,
	SDLK_BREAK,
	SDLK_MENU,
	SDLK_POWER,
	SDLK_EURO,
	SDLK_UNDO,
};

/* Event translation */

uint32_t EventTranslator_SDL::last_click_tick = 0;
bool EventTranslator_SDL::has_last_click = false;
uint32_t (*EventTranslator_SDL::tick_func)() = EventTranslator_SDL::sdl_ticks;

namespace {

// Presses closer than this (in milliseconds, inclusive) make a double click.
const uint32_t DOUBLE_CLICK_MSEC = 249;
// Joystick axis positions within this distance of the centre read as 0.
const int JOY_DEAD_ZONE = 12288;

bool super_key_held() {
	const Uint8 *keys = SDL_GetKeyState(nullptr);
	return keys && (keys[SDLK_LSUPER] || keys[SDLK_RSUPER]);
}

} // namespace

uint32_t EventTranslator_SDL::sdl_ticks() {
	return SDL_GetTicks();
}

InputModifierStatus EventTranslator_SDL::modifiers_from_sdl(SDLMod p_mod) {
	InputModifierStatus mod;
	// Only the left and right pairs count: caps lock, num lock and mode do not.
	mod.shift = (p_mod & KMOD_SHIFT) != 0;
	mod.alt = (p_mod & KMOD_ALT) != 0;
	mod.control = (p_mod & KMOD_CTRL) != 0;
	// SDL on X11 reports the Windows key as Super and sets no modifier bit for it,
	// so a held Super key counts as meta, the Command key of the shortcuts.
	mod.meta = (p_mod & KMOD_META) != 0 || super_key_held();
	return mod;
}

int EventTranslator_SDL::key_code_of(SDLKey p_sym) {
	for (int i = KEY_MAX - 1; i >= 0; i--) {
		if (sdl_key_table[i] == p_sym) {
			return i;
		}
	}
	return -1;
}

int32_t EventTranslator_SDL::joystick_axis_value(int p_position) {
	if (p_position > -JOY_DEAD_ZONE && p_position < JOY_DEAD_ZONE) {
		return 0;
	}
	int past_dead_zone = p_position > 0 ? p_position - JOY_DEAD_ZONE : p_position + JOY_DEAD_ZONE;
	// The scale is a 32-bit float product, truncated toward zero.
	float scaled = (float)past_dead_zone * 0.05f;
	return (int32_t)scaled;
}

bool EventTranslator_SDL::translate_key(const SDL_KeyboardEvent &p_event, InputEvent &r_event) {
	r_event.type = InputEvent::KEY;
	InputEventKey &key = r_event.key;
	key.mod = modifiers_from_sdl(p_event.keysym.mod);
	SDLKey sym = p_event.keysym.sym;
	bool pressed = p_event.state == SDL_PRESSED;
	if (sym == SDLK_LSUPER || sym == SDLK_RSUPER) {
		// The key state may already reflect later queued events; the Super key's
		// own event says for itself whether it is down.
		const Uint8 *keys = SDL_GetKeyState(nullptr);
		SDLKey other = sym == SDLK_LSUPER ? SDLK_RSUPER : SDLK_LSUPER;
		key.mod.meta = (p_event.keysym.mod & KMOD_META) != 0 || pressed || (keys && keys[other]);
	}

	int code = key_code_of(sym);
	if (code < 0) {
		return true;
	}
	if (!pressed) {
		last_key = -1;
	} else if (p_event.keysym.unicode != 0) {
		key.echo = code == last_key;
		last_key = code;
	}
	key.scancode = (uint16_t)code;
	key.unicode = p_event.keysym.unicode;
	key.pressed = pressed;
	return true;
}

bool EventTranslator_SDL::translate_mouse_motion(const SDL_MouseMotionEvent &p_event, InputEvent &r_event) {
	r_event.type = InputEvent::MOUSE_MOTION;
	int rel_x = p_event.xrel;
	int rel_y = p_event.yrel;
	int x = p_event.x;
	int y = p_event.y;
	uint8_t buttons = p_event.state;

	// Motions already waiting are folded into this one, so a busy frame sees one
	// motion with the whole distance and the latest position.
	SDL_Event next;
	while (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
		rel_x += next.motion.xrel;
		rel_y += next.motion.yrel;
		x = next.motion.x;
		y = next.motion.y;
		buttons = next.motion.state;
	}

	InputEventMouseMotion &motion = r_event.mouse_motion;
	motion.mod = modifiers_from_sdl(SDL_GetModState());
	motion.x = (int16_t)x;
	motion.y = (int16_t)y;
	motion.button_mask = buttons;
	motion.relative_x = (int16_t)rel_x;
	motion.relative_y = (int16_t)rel_y;
	return true;
}

bool EventTranslator_SDL::translate_mouse_button(const SDL_MouseButtonEvent &p_event, InputEvent &r_event) {
	r_event.type = InputEvent::MOUSE_BUTTON;
	bool pressed = p_event.type == SDL_MOUSEBUTTONDOWN;
	bool doubleclick = false;
	if (pressed && p_event.button == SDL_BUTTON_LEFT) {
		uint32_t now = tick_func();
		// Unsigned difference, so a wrapped tick counter still compares right.
		doubleclick = has_last_click && (uint32_t)(now - last_click_tick) <= DOUBLE_CLICK_MSEC;
		last_click_tick = now;
		has_last_click = true;
	}

	InputEventMouseButton &button = r_event.mouse_button;
	button.mod = modifiers_from_sdl(SDL_GetModState());
	button.button_index = p_event.button;
	button.pressed = pressed;
	button.x = (int16_t)p_event.x;
	button.y = (int16_t)p_event.y;
	button.doubleclick = doubleclick;
	return true;
}

bool EventTranslator_SDL::translate_event(const SDL_Event &p_event, InputEvent &r_event) {
	r_event.type = InputEvent::NONE;
	switch (p_event.type) {
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			return translate_key(p_event.key, r_event);
		case SDL_MOUSEMOTION:
			return translate_mouse_motion(p_event.motion, r_event);
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			return translate_mouse_button(p_event.button, r_event);
		case SDL_JOYAXISMOTION:
			r_event.type = InputEvent::JOYSTICK_MOTION;
			r_event.joy_motion.axis = p_event.jaxis.axis;
			r_event.joy_motion.axis_value = joystick_axis_value(p_event.jaxis.value);
			return true;
		case SDL_JOYBUTTONDOWN:
		case SDL_JOYBUTTONUP:
			r_event.type = InputEvent::JOYSTICK_BUTTON;
			r_event.joy_button.button_index = p_event.jbutton.button;
			r_event.joy_button.pressed = p_event.type == SDL_JOYBUTTONDOWN;
			return true;
		default:
			return false;
	}
}
