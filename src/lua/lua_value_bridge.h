// The value bridge: Variants and engine objects carried between the engine and Lua, objects kept alive while Lua holds them.
#ifndef LUA_VALUE_BRIDGE_H
#define LUA_VALUE_BRIDGE_H

#include <tolua++.h>

#include "types/iapi/iobj.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"
#include "types/variant.h"

// The registry table of keep-alive boxes: weak keys (the objects' userdata),
// each value a Lua-owned "IRef<IObj>" holding one count of the object.
#define TOLUA_IREFBOX "tolua_irefbox"

// Pushes the keep-alive table, making it when the state has none yet.
void tolua_push_irefbox(lua_State *L);

// Leaves a sentinel that no value holds, whose collector calls p_each_cycle
// once in every collection cycle after the collector's marking (and leaves
// a new sentinel for the next cycle first).
void tolua_kestrin_start_cycle_sentinel(lua_State *L, lua_CFunction p_each_cycle);

// Pushes one value: numbers, booleans and text as themselves, math values,
// colours, images and on-demand handles as Lua-owned copies of their usertype,
// objects through tolua_pushiobj, and arrays (and any other kind) as a
// Lua-owned "Variant" copy. Nil when a copy cannot be made.
void tolua_pushVariant(lua_State *L, const Variant &p_value);

// Tables nest at most this many levels deep in a value converted from Lua
// (a table of numbers is one level).
enum {
	TOLUA_VARIANT_MAX_DEPTH = 100,
};

// Why a Lua value could not be converted whole.
enum ToluaVariantRefusal {
	TOLUA_VARIANT_WHOLE = 0, // it was
	TOLUA_VARIANT_TOO_DEEP, // tables nested deeper than TOLUA_VARIANT_MAX_DEPTH
	TOLUA_VARIANT_HOLDS_ITSELF, // a table reached again inside itself
};

// The value at the index: numbers as REAL, text as STRING, tables with a
// length as VARIANT_ARRAY (an empty one as NIL), the recognised usertypes as
// copies, engine objects as IOBJ, anything else NIL. An array is never
// much longer than the entries its table has: Lua's length when more than
// half of the keys up to it are present, else the largest present key for
// which that holds.
// A table (or long text) met again elsewhere in the value shares the value
// it converted to the first time. A value whose tables nest deeper than
// TOLUA_VARIANT_MAX_DEPTH, or hold themselves (directly or through others),
// cannot be converted whole: the answer is NIL, never a value cut short, and
// *r_refusal says why (TOLUA_VARIANT_WHOLE for any other value). Prints
// nothing. Leaves the stack as it was.
Variant tolua_toVariant_whole(lua_State *L, int p_index, ToluaVariantRefusal *r_refusal);

// What a refusal is, for a message: "table nested deeper than 100 levels", ...
const char *tolua_variant_refusal_text(ToluaVariantRefusal p_refusal);

// The value as tolua_toVariant_whole converts it, for the engine's own use
// where no Lua error may be raised (what an override answers, a script's
// property): a value that cannot be converted whole is reported and becomes
// NIL. The default has no effect.
Variant tolua_toVariant(lua_State *L, int p_index, Variant *p_default = nullptr);

// 1 when the value converts (nil, booleans, numbers, strings, tables, the
// "Variant" usertype, engine objects, and the usertypes the Variant class has a
// conversion for); else 0 with the error record naming "Variant". Leaves the
// stack as it was.
int tolua_isVariant(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error);

// Pushes the object as a userdata of its most specific registered type (a
// hook class's hint ("Lua__Node", "Quorvel::Lua__Map") wins; then the object's own type, the hint, its
// stored type, "IObj") and makes sure the registry holds a keep-alive box for
// that userdata. One value; nil for a null reference.
void tolua_pushiobj(lua_State *L, const IObjRef &p_ref, const char *p_hint);

template <class T>
void tolua_pushiobj(lua_State *L, const IRef<T> &p_ref, const char *p_hint) {
	tolua_pushiobj(L, IObjRef(p_ref), p_hint);
}

// For a plain pointer (a new object among them): a temporary reference gives a
// new object its slot, the push adds the box, so afterwards Lua's box is the
// only holder of a new object. Nil for null.
void tolua_pushiobj_noref(lua_State *L, IObj *p_obj, const char *p_hint);

// True when something besides Lua's keep-alive box of the object userdata at
// the index holds its object (also when the userdata has no box).
bool tolua_iobj_held_elsewhere(lua_State *L, int p_index);

// The object at the index: a copy of an "IRef<IObj>" box, a reference to an
// "IObj" userdata (or derived), a reference to the default when the value is
// missing, a null reference otherwise. Leaves the stack as it was.
IObjRef tolua_toiobj(lua_State *L, int p_index, IObj *p_default);

// 1 for a missing value when the default is allowed, nil, an "IObj" (or
// derived) userdata and an "IRef<IObj>"; else 0 with the error record filled.
int tolua_isiobj(lua_State *L, int p_index, int p_default_allowed, tolua_Error *r_error);

// Lua text as engine text: decoded from UTF-8, and byte for byte where the
// bytes are not UTF-8, so that no text turns empty on the way.
String tolua_string_from_utf8(const char *p_text);

#endif
