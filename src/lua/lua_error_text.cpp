// The bound on what the engine prints and keeps of an error's text: the cut at a character boundary and its mark.
#include "lua/lua_error_text.h"

#include <stdio.h>
#include <string.h>

#include "lua/lua_value_bridge.h"

namespace {

enum {
	MARK_SIZE = 64,
};

// Follows the kept part of a cut text, naming the whole text's length.
void format_cut_mark(char *r_mark, size_t p_length) {
	snprintf(r_mark, MARK_SIZE, "... (cut: the text is %zu bytes long)", p_length);
}

bool is_utf8_continuation(unsigned char p_byte) {
	return (p_byte & 0xC0) == 0x80;
}

} // namespace

size_t LuaErrorText::kept_length(const char *p_text, size_t p_length) {
	if (p_length <= KEPT_MAX) {
		return p_length;
	}
	// The byte after the cut must begin a character: a character is never split.
	size_t kept = KEPT_MAX;
	while (kept > 0 && is_utf8_continuation((unsigned char)p_text[kept])) {
		kept--;
	}
	return kept;
}

String LuaErrorText::message_on_top(lua_State *L) {
	if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER) {
		return String();
	}
	size_t length = 0;
	const char *text = lua_tolstring(L, -1, &length);
	size_t kept = kept_length(text, length);
	if (kept == length) {
		return tolua_string_from_utf8(text);
	}
	char head[KEPT_MAX + 1];
	memcpy(head, text, kept);
	head[kept] = 0;
	char mark[MARK_SIZE];
	format_cut_mark(mark, length);
	return tolua_string_from_utf8(head) + String(mark);
}

int LuaErrorText::lua_error_text(lua_State *L) {
	lua_settop(L, 1);
	if (lua_type(L, 1) != LUA_TSTRING) {
		return 1;
	}
	size_t length = 0;
	const char *text = lua_tolstring(L, 1, &length);
	size_t kept = kept_length(text, length);
	if (kept == length) {
		return 1;
	}
	char mark[MARK_SIZE];
	format_cut_mark(mark, length);
	lua_pushlstring(L, text, kept);
	lua_pushstring(L, mark);
	lua_concat(L, 2);
	return 1;
}
