// The audio script functions written by hand: the variadic call of the sample and stream objects.
#include "lua/bindings/audio_wrappers.h"

#include "lua/bindings/core_wrappers.h"

int tolua_kestrin_AudioSample_call00(lua_State *L) {
	return tolua_kestrin_IAPI_call00(L);
}

int tolua_kestrin_AudioStream_call00(lua_State *L) {
	return tolua_kestrin_IAPI_call00(L);
}
