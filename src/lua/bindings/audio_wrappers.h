// The audio script functions written by hand: the variadic call of the sample and stream objects.
#ifndef AUDIO_WRAPPERS_H
#define AUDIO_WRAPPERS_H

#include <lua.hpp>

// AudioSample:call(method, ...): the variadic call of every IAPI object.
#define TOLUA_DISABLE_tolua_kestrin_AudioSample_call00
int tolua_kestrin_AudioSample_call00(lua_State *L);

// AudioStream:call(method, ...): the same variadic call.
#define TOLUA_DISABLE_tolua_kestrin_AudioStream_call00
int tolua_kestrin_AudioStream_call00(lua_State *L);

#endif
