// LuaErrorText: how much of an error's text the engine prints and keeps, so that an error of megabytes costs no more than a short one.
#ifndef LUA_ERROR_TEXT_H
#define LUA_ERROR_TEXT_H

#include <lua.hpp>
#include <stddef.h>

#include "types/string/rstring.h"

// Every step that prints an error (the traceback, print, the engine's String)
// would copy the whole of its text, several times over; the engine prints and
// keeps only its first bytes, followed by a mark that says it was cut. The
// value a script raised and catches stays whole, and ERROR prints the
// script's own message whole, as print does.
class LuaErrorText {
public:
	enum {
		// Bytes of an error's text printed or kept; a longer one is cut.
		KEPT_MAX = 4096,
	};

	// How many of the text's bytes are printed or kept: all of them within the
	// bound, else as many as fit and end with a whole UTF-8 character.
	static size_t kept_length(const char *p_text, size_t p_length);
	// The engine's text of the error message on top of L's stack (an empty
	// one when it is no string), cut as kept_length says and then marked: a
	// compiler's message quotes the token it stopped at, which may be a line
	// of megabytes.
	static String message_on_top(lua_State *L);
	// For the error reporting in Lua, as a Lua function: its argument when it
	// is no string or a short one; else the kept part followed by the mark.
	static int lua_error_text(lua_State *L);
};

#endif
