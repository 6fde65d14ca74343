// The audio script functions written by hand: the sample object's variadic call.
#ifndef AUDIO_WRAPPERS_H
#define AUDIO_WRAPPERS_H

#include <lua.hpp>

// AudioSample:call(method, ...): the variadic call of every IAPI object.
#define TOLUA_DISABLE_tolua_kestrin_AudioSample_call00
int tolua_kestrin_AudioSample_call00(lua_State *L);

#endif
