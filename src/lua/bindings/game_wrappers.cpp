// The game table's script functions written by hand: views into a map and a floor that keep them alive.
#include "lua/bindings/game_wrappers.h"

#include "game3/map.h"
#include "game3/map_floor.h"
#include "hook_classes.h"
#include "lua/bindings/wrapper_support.h"

namespace {

// self and one whole-number index; the part the object answers for the index
// is pushed as a member view of self (nil for null).
template <class Self, class Part>
int indexed_view(lua_State *L, const char *p_self_type, const char *p_part_type, const char *p_function,
		Part *(Self::*p_get)(int)) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_self_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, p_function, &err);
	}
	Self *self = tolua_kestrin_self<Self>(L, p_function);
	int index = tolua_kestrin_tonumber<int>(L, 2, 0);
	Part *part = (self->*p_get)(index);
	if (!part) {
		lua_pushnil(L);
	} else {
		tolua_kestrin_push_member(L, (void *)part, p_part_type, 1);
	}
	return tolua_kestrin_return(L, 1);
}

} // namespace

int tolua_kestrin_Quorvel_Map_get_floor00(lua_State *L) {
	return indexed_view<Quorvel::Map, Quorvel::Floor>(L, "Quorvel::Map", "Quorvel::Floor", "get_floor", &Quorvel::Map::get_floor);
}

int tolua_kestrin_Quorvel_Floor_get_row00(lua_State *L) {
	return indexed_view<Quorvel::Floor, Quorvel::Row>(L, "Quorvel::Floor", "Quorvel::Row", "get_row", &Quorvel::Floor::get_row);
}

int tolua_kestrin_Quorvel_Map_get_edit_data00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "Quorvel::Map", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "get_edit_data", &err);
	}
	Quorvel::Map *self = tolua_kestrin_self<Quorvel::Map>(L, "get_edit_data");
	tolua_kestrin_push_member(L, (void *)self->get_edit_data(), "Quorvel::Map::Edit", 1);
	return tolua_kestrin_return(L, 1);
}
