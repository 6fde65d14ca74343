// The renderer's script functions written by hand: the lights and an immediate primitive come as tables; their generated wrappers are switched off here.
#ifndef RENDER_WRAPPERS_H
#define RENDER_WRAPPERS_H

#include <lua.hpp>

// render_set_lights(lights, count): a table of lights, the count cut to what
// it holds. render_primitive(points, vertices, normals, third, colors, uvs):
// 1 to 4 points; a table of that many vectors, then nil or a table of as many
// normals, anything (ignored), nil or a table of as many colours, and nil or
// a table of twice as many numbers.
int tolua_kestrin_Renderer_render_set_lights00(lua_State *tolua_S);
int tolua_kestrin_Renderer_render_primitive00(lua_State *tolua_S);

#define TOLUA_DISABLE_tolua_kestrin_Renderer_render_set_lights00
#define TOLUA_DISABLE_tolua_kestrin_Renderer_render_primitive00

#endif
