// Script mistakes run by the real program, one process each: every one ends in a Lua error (or goes on safely), never in a signal, a hang or exhausted memory.
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"

namespace {

using test_support::ProgramJob;
using test_support::ProgramRun;

// One mistake: the main script, and a text its run must print (the error's,
// or the result of a script that goes on safely).
struct Mistake {
	// The row's identity, used in four places: the test case's name (through name_of), the name of
	// the script's file (through script_of), the key under which run_of keeps the run, and the
	// heading of each failure message. It must therefore be unique, and still be unique once
	// name_of has turned its punctuation into '_'. Changing the label of a row marked IN_ITS_FILE
	// means renaming its .lua file too.
	const char *label;
	const char *script; // IN_ITS_FILE: the .lua file named after the label
	// Looked for as a plain piece of the output, not as a pattern, so it may stand anywhere in it
	// and dots or brackets mean themselves. It can span lines: the row about a printed traceback
	// expects the error's text, a newline and "stack traceback:" together. Choose words that only
	// the wanted outcome prints, since the same search serves scripts that fail and scripts that
	// finish.
	const char *expected;
	// Since 0 stands for "none", a row cannot ask for an exit with status 0. The rows that use it
	// all give 3, which differs from the 0 and 1 of an ordinary end and from the 86 the sanitizers
	// are told to use, so none of those can pass for the script's own exit. A row with a prelude
	// has to write the 0 out to reach the next field.
	int exit_status = 0; // the status the script's os.exit gives; 0: none, the run ends with 0 or 1
	// The path is taken from tests/lua/, so "armed_finalisers.lua" names
	// tests/lua/armed_finalisers.lua. The fixture and the script are joined into one chunk with
	// nothing put between them: the script sees the fixture's locals as well as its globals, and
	// the fixture has to end where a new Lua statement may begin. The row that only calls round({
	// ... }) takes that function from its prelude.
	const char *prelude = nullptr; // a fixture of tests/lua/ put in front of the script, or none
};

// A script of more than a line or two reads as Lua in a file of its own,
// script_mistakes/<the label, words joined by '_'>.lua.
const char *const IN_ITS_FILE = nullptr;

// The function's name is left off the end, so one text serves rows that call quite different
// methods: q:dot, f:delete, t:get_width, Light.set_range. A row that also wants the name checked
// spells the whole message out, as the one ending in "in function 'show'" does.
const char *const DELETED_SELF = "object was deleted: invalid 'self' in function";
// For a value that was a view into something else: a vertex of a face, an iterator or element of a
// list, a floor of a map, a signal of an object. The message tells it apart from a deleted object
// of the script's own. Some rows expect more after it (": the signal", ": argument #2 in function
// 'intersects'") and repeat the sentence as a literal, so a change of the wording has to be made
// there too.
const char *const PART_GONE = "object was deleted (it was part of an object that was deleted or changed)";
// Met when an override or a creation function stores what it was passed and the script uses it
// after the call has returned. Deleting the same object during the call is a different mistake
// with a different message, "the engine lent this object for one call: it cannot be deleted",
// which its rows spell out. The rows on lent planes and vectors repeat this text with the
// argument's number added.
const char *const LENT = "object was deleted (the engine lent it for one call only)";
// For objects that were never the script's to delete: the singletons (LuaManager, LuaIAPIFactory,
// IAPI_Persist), the signal handler inside an object and a list that is a member of a record. Here
// the refusal does not depend on what the script did before, unlike the one for objects the engine
// keeps.
const char *const ENGINE_OWNS = "this object belongs to the engine: it cannot be deleted";
// For objects the script made itself and then gave to another that holds a plain pointer to them:
// a file access under a ConfigFile or a Serializer_File, a client under an IAPI_DB_SQL, a registry
// set on a map, a window under a theme loader. The refusal comes from that use, not from the
// class: a file access with nothing made over it is deleted without complaint in the row that
// expects "deleted".
const char *const ENGINE_KEEPS = "the engine keeps this object: it cannot be deleted";
// Number 2 is the first value inside the brackets, because the receiver counts as number 1: the
// object in q:dot(p), the class in Variant(e) or ConfigFile(fa). The function's name that follows
// in the full message is left off, so the text fits constructors, methods and an assignment to a
// field alike. Rows whose bad value stands later spell out their own number, such as #3 for
// d:set('x', e).
const char *const DELETED_ARGUMENT_2 = "object was deleted: argument #2";
// Expected wherever a script reaches delete() from inside something the object itself is doing: an
// override the engine called, a slot of its signal, a getter run by its own save. The delete
// raises in the callback and the object lives on until the engine's frames are done with it. GUI
// widgets are different: the rows in which a widget is deleted by its own slot expect the program
// to go on.
const char *const ENGINE_RUNS_IT = "the engine is running an operation of this object: it cannot be deleted now";
// A window over a script painter with a witness field in its root column;
// keys are pressed through the window, and went_on types into the witness.
#define WINDOW_WITH_WITNESS \
	"local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local root = GUI.VBoxContainer() w:set_root_frame(root) " \
	"local witness = GUI.LineEdit('') root:add_frame(witness) local slot = {} " \
	"local function press(u, k) w:key(u, k, true, false, 0) w:key(u, k, false, false, 0) end " \
	"local function went_on() w:set_focus(witness) press(111, KEY_o) press(107, KEY_k) " \
	"print('went on ' .. witness:get_text()) end "
// Printed by went_on, which WINDOW_WITH_WITNESS defines. It gives the focus to the witness field,
// presses the keys with the codes 111 and 107, which are 'o' and 'k', and prints "went on " and
// the field's text. The field starts empty, so "ok" shows that both letters arrived: the window
// still delivers keys after a slot has deleted the widget, its box or another window.
const char *const WENT_ON = "went on ok";
// The refusal when the first argument of debug.setmetatable is an engine object. It does not
// matter what is offered in place of its metatable: another class's, one of a value type, or nil,
// as in the row where a Node's metatable is taken away. The method call that follows in the
// scripts is never reached.
const char *const METATABLE_KEPT = "debug.setmetatable: the metatable of an engine object cannot be changed";
// The opposite case: the receiver is no engine object (a newproxy, a file handle, a bare address,
// a number) and the metatable offered is an engine class's. For a number the change would reach
// each number in the Lua state, because Lua keeps one metatable for the whole type and not one per
// value.
const char *const CLASS_METATABLE = "debug.setmetatable: the metatable of an engine class can only be given to a table";
// One of three refusals of tolua.cast. This one is for a first argument that is no engine object;
// CAST_REFUSED is for an object of a class that does not fit, and a row of its own covers a type
// name the engine does not know. A nil is not refused: tolua.cast(nil, 'Node') answers nil, as the
// row on casts within a family shows.
const char *const CAST_NO_OBJECT = "tolua.cast: argument #1 is not an engine object";
// The refusal of a cast to a class the object is not.
#define CAST_REFUSED(OWN, TYPE) "tolua.cast: an object of class '" OWN "' cannot be cast to '" TYPE "'"
// A table that names a Node the first time its object is read, and SECOND after.
#define TWO_FACED(SECOND) \
	"local reads = 0 local t = setmetatable({}, { __index = function() reads = reads + 1 " \
	"if reads == 1 then return Node() end return " SECOND " end }) local c = tolua.cast(t, 'Node') c:set_name('x') " \
	"print('cast ' .. c:get_name() .. ' after ' .. reads .. ' read')"
// Takes the userdata V out of its class's table of userdata by address, as if
// Lua were collecting it.
#define UNLISTED(V) \
	"local ubox = rawget(getmetatable(" V "), 'tolua_ubox') for k, u in pairs(ubox) do if u == " V " then ubox[k] = nil end end "
// The self error of a member's getter or setter.
#define MEMBER_SELF(VARIABLE, GIVEN, CLASS) \
	"invalid 'self' in accessing variable '" VARIABLE "': argument #1 is '" GIVEN "'; '" CLASS "' expected."
// The type error of nil for an argument that must name an object.
#define NIL_FOR(ARGUMENT, TYPE) "argument #" #ARGUMENT " is 'nil'; '" TYPE "' expected."
// A serializer whose override keeps the Plane or Vector3 the engine lends it.
#define KEEPING_SERIALIZER(METHOD) \
	"local kept local s = Lua__Serializer() s:tolua__set_instance({ add_uint8 = function() end, " \
	"add_float = function() end, " METHOD " = function(self, v) kept = v end }) "

// An object with one property whose getter deletes VICTIM first.
#define DELETING_GETTER(VICTIM) \
	"local o = Lua__IAPIData() o:IAPIData__set('a', 1) o:tolua__set_instance({ get = function(self, path) " \
	VICTIM ":delete() return self:IAPIData__get(path) end }) "
// An open file for writing into, and a writer over it.
#define WRITER "local fa = FileAccess:create() fa:open('values.bin', FileAccess.WRITE) local s = Serializer_File(fa) "
// A script class, and wrap(x): a new instance of it that wraps x.
#define WRAPPER \
	"class('Wrapper') local function wrap(x) local w = Wrapper:new() w:set_c_instance(x) return w end "
// An application object m and its installed script loop l, over the table t
// of the loop's methods: the row sets the methods it needs (before its first
// call) and calls m.
#define APPLICATION_LOOP \
	"local m = Main:create() local l = Lua__MainLoop() local frames = 0 local t = { event = function() end, " \
	"request_quit = function() end, init = function() end, draw = function() end, finish = function() end, " \
	"iteration = function() frames = frames + 1 return true end } l:tolua__set_instance(t) m:set_main_loop(l) "

// To add a row, mind that neighbouring string literals are joined with nothing between them: each
// piece of a script needs a space at its end, or the last word of one line runs into the first of
// the next. The result is a single line of Lua, so a "--" comment in it would swallow all that
// follows. A row may count on no other row, since each has its own process and folder. The table
// stays in place for the whole run, which lets run_of keep pointers to its rows.
const Mistake mistakes[] = {
	// Deleted objects as arguments or 'self', value types and engine objects alike.
	{ "deleted Quat as an argument", "local q = Quat(1,2,3,4) q:delete() print(Quat(1,2,3,4):dot(q))",
			"object was deleted: argument #2 in function 'dot'" },
	{ "deleted Quat as self", "local q = Quat(1,2,3,4) q:delete() print(q:dot(Quat(1,2,3,4)))", DELETED_SELF },
	{ "Face3 deleted twice", "local f = Face3() f:delete() f:delete()", DELETED_SELF },
	{ "deleted engine object as self", "local d = IAPIData() d:delete() d:set('a', 1)", DELETED_SELF },
	{ "deleted texture as self", "local t = Lua__Texture() t:delete() print(t:get_width())", DELETED_SELF },
	{ "deleted light as self", "local l = Lua__Light() l:delete() print(l:get_mode())", DELETED_SELF },
	{ "deleted light through its class", "local l = Lua__Light() l:delete() Light.set_range(l, 2)", DELETED_SELF },
	{ "deleted skeleton as self", "local s = Lua__Skeleton() s:delete() s:create(3)", DELETED_SELF },
	{ "deleted surface as self", "local s = Lua__Surface() s:delete() print(s:get_array_len())", DELETED_SELF },
	{ "deleted mesh through its class", "local m = Lua__Mesh() m:delete() Mesh.get_surface_count(m)", DELETED_SELF },
	{ "deleted surface given to a mesh", "local m = Lua__Mesh() local s = Lua__Surface() s:delete() m:add_surface(s)",
			"object was deleted: argument #2 in function 'add_surface'" },
	{ "deleted light as a value", "local d = IAPIData() local l = Lua__Light() l:delete() d:set('light', l)",
			"object was deleted: argument #3 in function 'set'" },
	{ "deleted engine object as a value", "local d = IAPIData() local e = IAPIData() e:delete() d:set('x', e)",
			"object was deleted: argument #3 in function 'set'" },
	{ "deleted engine object as a reference", "local e = IAPIData() e:delete() print(Variant(e):get_type())",
			DELETED_ARGUMENT_2 },
	// Tables that a value cannot hold whole: nested past the limit of 100 levels, or holding themselves.
	{ "table too deep given as a value",
			"local t = {} local c = t for i = 1, 140 do c[1] = {} c = c[1] end c[1] = 1 VariantFile():set('k', t)",
			"table nested deeper than 100 levels: argument #3 in function 'set'" },
	{ "table a hundred thousand levels deep made a Variant",
			"local t = {} local c = t for i = 1, 100000 do c[1] = {} c = c[1] end print(Variant(t))",
			"table nested deeper than 100 levels: argument #2 in function 'new'" },
	{ "table holding itself given as a value", "local t = { 1 } t[2] = { t } IAPIData():set('x', t)",
			"table holding itself, so nested deeper than 100 levels: argument #3 in function 'set'" },
	{ "table holding itself answered by an override",
			"local o = Lua__IAPIData() o:IAPIData__set('a', 1) local t = { 1 } t[2] = t "
			"o:tolua__set_instance({ get = function() return t end }) print('went on ' .. tostring(o:get('a')))",
			"went on nil" },
	{ "deleted material as self", "local m = Lua__Material() m:delete() print(m:get_layer())", DELETED_SELF },
	{ "deleted table as self", "local t = Table_String_Variant_() t:delete() print(t:size())", DELETED_SELF },
	{ "deleted list copied", "local l = List_int_() l:push_back(1) l:delete() local c = List_int_(l)",
			DELETED_ARGUMENT_2 },
	{ "deleted image in a Variant", "local i = Image(2,2,Image.FORMAT_RGBA) i:delete() print(Variant(i))",
			DELETED_ARGUMENT_2 },
	{ "deleted file access given to a config file", "local fa = FileAccess:create() fa:delete() local cf = ConfigFile(fa)",
			DELETED_ARGUMENT_2 },
	{ "field of a deleted quaternion", "local q = Quat(1,2,3,4) q:delete() print(q.x)", "object was deleted" },
	{ "deleted list assigned to a field",
			"local m = IAPI.MethodInfo() local l = List_IAPI__MethodInfo__ParamInfo_() l:delete() m.parameters = l",
			DELETED_ARGUMENT_2 },
	{ "deleted image as a target", "local a = Image(2,2,Image.FORMAT_RGBA) local b = Image() b:delete() a:make_mipmap(b)",
			"object was deleted: argument #2 in function 'make_mipmap'" },
	// nil for a pointer the engine reads or fills.
	{ "nil property list", "IAPI.get_property_list(GlobalVars:get_singleton(), nil)",
			NIL_FOR(2, "List<IAPI::PropertyInfo>") },
	{ "nil serializer for a Variant", "Variant(5):serialize(nil)", NIL_FOR(2, "Serializer") },
	{ "nil deserializer for a Variant", "Variant(5):deserialize(nil)", NIL_FOR(2, "Deserializer") },
	{ "nil serializer for an engine object", "IAPIData():serialize(nil, 0)", NIL_FOR(2, "Serializer") },
	{ "nil dynamic pool", "Memory:add_dynamic_pool(nil) print(Memory:alloc_dynamic(16, 'x', 0))",
			NIL_FOR(2, "MemoryPoolDynamic") },
	{ "nil list of registered types", "IAPI_Persist:get_singleton():get_registered_types(nil)",
			NIL_FOR(2, "List<String>") },
	{ "nil thread", "Thread:wait_to_finish(nil)", NIL_FOR(2, "Thread") },
	{ "nil image to load into", "ImageLoader:load_image('x.png', nil)", NIL_FOR(3, "Image") },
	{ "nil area list", "PerformanceMetrics:get_area_list(0, nil)", NIL_FOR(3, "List<String>") },
	{ "nil method list", "IAPIData():get_method_list(nil)", NIL_FOR(2, "List<IAPI::MethodInfo>") },
	// Views keep their owner alive, or stop with it.
	{ "plane normal after the plane is collected",
			"local n = Plane(1,0,0,5).normal collectgarbage() collectgarbage() print('x=' .. n.x)", "x=1" },
	{ "face vertices after the face is collected",
			"local f = Face3() local v = f.vertex f = nil collectgarbage() collectgarbage() print(v[0].x)",
			"object was deleted: in accessing array 'vertex'" },
	{ "face vertex after the face is deleted", "local f = Face3() local e = f.vertex[1] f:delete() print(e.x)",
			PART_GONE },
	{ "face vertices kept by a read",
			R"(local f = Face3() local v = f.vertex local e = v[0] f = nil collectgarbage() collectgarbage()
print('x=' .. e.x .. ',' .. v[2].x))",
			"x=0,0" },
	{ "signal member after its object is deleted",
			"local d = IAPIData() local s = d.property_changed_signal d:delete() print(s:connect({}, function() end))",
			"object was deleted (it was part of an object that was deleted or changed): the signal" },
	{ "signal member after its object is collected",
			R"(local s = IAPIData().property_changed_signal collectgarbage() collectgarbage()
print('kept ' .. tostring(s:connect({}, function() end))))",
			"kept" },
	{ "list iterator after clear", "local l = List_int_() l:push_back(5) local it = l:begin() l:clear() print(it:get())",
			PART_GONE },
	{ "list element after clear",
			R"(local l = List_IAPI__PropertyInfo_() l:push_back(IAPI.PropertyInfo(Variant.INT, 'a'))
local e = l:begin():get() l:clear() print(e.path))",
			PART_GONE },
	{ "next iterator after clear",
			"local l = List_String_() l:push_back('a') l:push_back('b') local it = l:begin() l:clear() print(it:next())",
			PART_GONE },
	{ "erased list iterator", "local l = List_int_() l:push_back(1) local it = l:begin() l:erase(it) print(it:get())",
			PART_GONE },
	{ "parameter list of a collected method record",
			"local ps = IAPI.MethodInfo().parameters collectgarbage() collectgarbage() print('size ' .. ps:size())", "size 0" },
	{ "key record of a collected event",
			"local k = InputEvent().key collectgarbage() collectgarbage() print('pressed ' .. tostring(k.pressed))",
			"pressed false" },
	{ "deleting a member list", "IAPI.MethodInfo().parameters:delete()", ENGINE_OWNS },
	// What the engine lends for one call.
	{ "override deletes its own object", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "override deletes the engine's list",
			IN_ITS_FILE,
			"the engine lent this object for one call: it cannot be deleted" },
	{ "override keeps the engine's list", IN_ITS_FILE, LENT },
	{ "creation function deletes the parameter table",
			R"(LuaIAPIFactory:get_singleton():register_type('Made', function(type, params) params:delete() return IAPIData() end)
print(IAPI_Persist:get_singleton():instance_type('Made')))",
			"the engine lent this object for one call: it cannot be deleted" },
	{ "creation function keeps the parameter table", IN_ITS_FILE, LENT },
	// What the engine keeps a plain pointer to.
	{ "object store database deleted after set_db",
			"local db = IAPI_DB_File('/tmp') IAPI_Persist:get_singleton():set_db(db) db:delete()", ENGINE_KEEPS },
	{ "object store database collected after set_db",
			R"(IAPI_Persist:get_singleton():set_db(IAPI_DB_File('/nonexistent-kestrin')) collectgarbage() collectgarbage()
print('loaded ' .. tostring(IAPI_Persist:get_singleton():load(3))))",
			"loaded nil" },
	{ "config file's file access deleted", "local fa = FileAccess:create() local cf = ConfigFile(fa) fa:delete()",
			ENGINE_KEEPS },
	{ "serializer's file deleted", "local fa = FileAccess:create() local s = Serializer_File(fa) fa:delete() s:add_int8(1)",
			ENGINE_KEEPS },
	{ "SQL database's client deleted",
			"local c = SQL_Client_SQLite(':memory:') local db = IAPI_DB_SQL(c) c:delete() print(db:get_path(1))",
			ENGINE_KEEPS },
	{ "Lua manager deleted", "LuaManager:get_singleton():delete()", ENGINE_OWNS },
	{ "script type factory deleted", "LuaIAPIFactory:get_singleton():delete()", ENGINE_OWNS },
	{ "object store deleted", "IAPI_Persist:get_singleton():delete()", ENGINE_OWNS },
	{ "object store database deleted",
			"local p = IAPI_Persist:get_singleton() p:set_db(IAPI_DB_File('/tmp')) p:get_db():delete()", ENGINE_KEEPS },
	{ "static memory pool deleted", "MemoryPoolStatic:get_singleton():delete()",
			"the installed static memory pool cannot be deleted" },
	{ "signal handler deleted", "local o = Lua__IAPIData() o._signal_handler:delete()", ENGINE_OWNS },
	{ "signal handler used after its object",
			"local o = Lua__IAPIData() local h = o._signal_handler o:delete() h:clear_connections()", PART_GONE },
	// Stack arguments.
	{ "do_buffer environment index naming no table",
			"print(LuaManager:get_singleton():do_buffer(DVector_Uint8_(), 'x', 0, '', 1))", "the environment index names no table" },
	{ "do_buffer environment index below the frame",
			"print(LuaManager:get_singleton():do_buffer(DVector_Uint8_(), 'x', 0, '', -50))",
			"the environment index names no table" },
	{ "do_file environment index below the frame", "print(LuaManager:get_singleton():do_file('main.lua', 0, '', -50))",
			"the environment index names no table" },
	{ "do_buffer with too many results", "print(LuaManager:get_singleton():do_buffer(DVector_Uint8_(), 'x', 100000000, ''))",
			"the stack cannot hold the results asked for" },
	{ "finalize below the frame", "LuaManager:finalize(-50) print('finalized')", "finalized" },
	{ "retop overflow", "local r = LuaManager.retop(-2147483648) r:delete() print('restored')", "restored" },
	// Engine loops over script objects that leave methods out.
	{ "config file over a script file that overrides nothing",
			"local fa = Lua__FileAccess() local cf = ConfigFile(fa) cf:set_path('x') print('loaded ' .. cf:load())",
			"pure-virtual method FileAccess::open" },
	{ "listing over a script client without a cursor",
			IN_ITS_FILE,
			"pure-virtual method SQL_Client::cursor_is_at_end not implemented." },
	{ "save over a client that reports every path taken", IN_ITS_FILE, "saved" },
	// Hook results of the wrong type.
	{ "property hint answered with a color",
			R"(local o = Lua__IAPIData() o:tolua__set_instance({ get_property_hint = function() return Color(1,2,3) end })
print('hint ' .. o:get_property_hint('x').type))",
			"hint 0" },
	// The wrappers written by hand check and read their objects as the generated ones do.
	{ "gone vertex in a point array",
			"local f = Face3() local v = f.vertex[0] f:delete() print(ConvexGroup():intersects({ v }))",
			"object was deleted (it was part of an object that was deleted or changed): argument #2 in function 'intersects'" },
	{ "lent plane in a plane array", KEEPING_SERIALIZER("add_plane") "Variant(Plane(1,0,0,1)):serialize(s) "
			"print(Rect3():intersects_convex_poly({ kept }))",
			"object was deleted (the engine lent it for one call only): argument #2 in function 'intersects_convex_poly'" },
	{ "lent plane to split by", KEEPING_SERIALIZER("add_plane") "Variant(Plane(1,0,0,1)):serialize(s) "
			"print(Face3():split_by_plane(kept))",
			"object was deleted (the engine lent it for one call only): argument #2 in function 'split_by_plane'" },
	{ "lent support direction", KEEPING_SERIALIZER("add_vector3") "Variant(Vector3(1,0,0)):serialize(s) "
			"print(Face3():get_support(kept, Matrix4()))",
			"object was deleted (the engine lent it for one call only): argument #2 in function 'get_support'" },
	{ "deleted file access given to a serializer", "local fa = FileAccess:create() fa:delete() local s = Serializer_File(fa)",
			DELETED_ARGUMENT_2 },
	{ "deleted client given to an SQL database",
			"local c = SQL_Client_SQLite(':memory:') c:delete() print(IAPI_DB_SQL(c):get_path(1))", DELETED_ARGUMENT_2 },
	{ "deleted value bound to a query",
			"local q = Quat() q:delete() print(SQL_Client_SQLite(':memory:'):query('SELECT ?', { q }))",
			"object was deleted: argument #3 in function 'query'" },
	{ "deleted value in an object call", "local q = Quat() q:delete() print(IAPIData():call('set', 'x', q))",
			"object was deleted: argument #4 in function 'call'" },
	{ "change signal of a deleted object", "local d = IAPIData() d:delete() d:call_changed_signal('x')",
			"object was deleted: invalid 'self' in function 'call_changed_signal'" },
	{ "signal disconnected after its object is deleted",
			"local d = IAPIData() local s = d.property_changed_signal d:delete() s:disconnect(1)", PART_GONE },
	{ "deleted code buffer loaded", "local b = DVector_Uint8_() b:delete() LuaManager:get_singleton():load_buffer(b, 'x', '')",
			"object was deleted: argument #2 in function 'load_buffer'" },
	{ "deleted main loop installed", "local l = Lua__MainLoop() l:delete() Main:create():set_main_loop(l)",
			"object was deleted: argument #2 in function 'set_main_loop'" },
	{ "nil main loop installed", "Main:create():set_main_loop(nil)", NIL_FOR(2, "MainLoop") },
	{ "main loop override deletes its own loop",
			"local l = Lua__MainLoop() l:tolua__set_instance({ init = function(self) l:delete() end }) l:init()",
			ENGINE_RUNS_IT },
	{ "deleted quaternion printed", "local q = Quat() q:delete() print('text ' .. tostring(q))", "text userdata: " },
	{ "tostring without a value", "local s = tostring() print('text ' .. s)", "bad argument #1 to 'tostring' (value expected)" },
	{ "deleted body stepped", "local b = RigidBody(SphereVolume(1), 1) b:delete() b:integrate_forces(0.1)",
			"object was deleted: invalid 'self' in function 'integrate_forces'" },
	{ "deleted body given as a contact peer",
			"local a = RigidBody(SphereVolume(1)) local b = StaticBody(SphereVolume(1)) b:delete() "
			"a:notify_contact(b, Vector3(), Vector3())",
			DELETED_ARGUMENT_2 },
	{ "body override deletes its own body",
			"local b = Lua__RigidBody(SphereVolume(1), 1) b:tolua__set_instance({ get_linear_velocity = function(self) "
			"b:delete() return Vector3() end }) b:update_freeze(0.1)",
			ENGINE_RUNS_IT },
	{ "velocity that is not a number",
			"local b = RigidBody(SphereVolume(1), 1) b:set_linear_velocity(Vector3(0/0, 0, 0)) "
			"print('speed ' .. b:get_linear_velocity().x)",
			"speed 0" },
	{ "body without a volume", "local b = RigidBody(nil, 1) print('box ' .. b:get_aabb().size.x)", "box 0" },
	// The game map: views into a map, a floor and the theme registry, sizes and places out of range.
	{ "floor of a deleted map", "local m = Quorvel.Map(2, 2, 1, 2, 2) local f = m:get_floor(0) m:delete() print(f:get_cell(0, 0))",
			PART_GONE },
	{ "editor state of a deleted map", "local m = Quorvel.Map(2, 2, 1, 2, 2) local e = m:get_edit_data() m:delete() print(e.active_level)",
			PART_GONE },
	{ "row of a deleted floor", "local f = Quorvel.Floor(3, 3) local r = f:get_row(1) f:delete() print(r:find(1))", PART_GONE },
	{ "theme read after the registry cleared",
			"local md = Quorvel.MapData() md:add_floor(Quorvel.FloorThemeModel()) local t = md:get_floor(0) md:clear() print(t.floor_index)",
			PART_GONE },
	{ "theme written through its read-only view",
			"local md = Quorvel.MapData() md:add_floor(Quorvel.FloorThemeModel()) md:get_floor(0).floor_index = 3",
			"read-only 'self' in accessing variable 'floor_index'" },
	{ "theme colour written through its read-only view",
			"local md = Quorvel.MapData() md:add_floor(Quorvel.FloorThemeModel()) md:get_floor(0).color.a = 3",
			"read-only 'self' in accessing variable 'a'" },
	{ "registry a map uses deleted", "local md = Quorvel.MapData() local m = Quorvel.Map(2, 2, 1, 1, 1) m:set_map_data(md) md:delete()",
			ENGINE_KEEPS },
	{ "map of a huge size", "local m = Quorvel.Map(2, 2, 1e9, 1e9, -1e300) print('floors ' .. m:get_floor_count())", "floors 0" },
	{ "map resized beyond its limits", "local m = Quorvel.Map(2, 2, 1, 1, 1) m:set_map_size(256, 0/0, 1e300) print('floors ' .. m:get_floor_count())",
			"floors 1" },
	{ "map of lengths that are no numbers", "print('cell ' .. Quorvel.Map(0/0, 1/0, 1, 1, 1):get_cell_size())", "cell 2" },
	{ "cells written outside the map",
			"local m = Quorvel.Map(2, 2, 1, 1, 1) local c = Quorvel.Cell() c.floor_theme = 1 m:set_cell(0, 1e300, -1e300, c) "
			"m:set_cell(1, 0, 0, c) m:set_cell(-1e300, 0, 0, c) print('empty ' .. tostring(m:get_floor(0):is_empty()))",
			"empty true" },
	{ "bundles of places far outside the map",
			"local m = Quorvel.Map() m:generate_bundle_at(2^31, 1/0, -1/0) m:request_bundle_refresh_at(-1/0, 2^40, 0) "
			"print('idx ' .. m:get_bundle_idx(1/0, 1/0, 1/0))",
			"idx -1" },
	{ "deleted character asked to jump", "local c = CharacterBody(SphereVolume(1), 1) c:delete() c:set_jump(true)",
			"object was deleted: invalid 'self' in function 'set_jump'" },
	{ "character override deletes its character in a step",
			"local w = Physics() local c = Lua__CharacterBody(SphereVolume(1), 1) c:tolua__set_instance({ "
			"integrate_forces = function(self, dt) c:delete() end }) w:register_body(c) w:process(0.1)",
			ENGINE_RUNS_IT },
	{ "body override deletes its floor in a step",
			"local w = Physics() local f = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5))) "
			"local m = Matrix4() m:set_translation(Vector3(0, -0.5, 0)) f:teleport(m) "
			"local b = Lua__RigidBody(SphereVolume(0.5), 1) b:tolua__set_instance({ "
			"notify_contact = function(self) if f then f:delete() f = nil end end }) "
			"m = Matrix4() m:set_translation(Vector3(0, 0.45, 0)) b:set_transform(m) w:register_body(f) w:register_body(b) "
			"for i = 1, 10 do w:process(1 / 60) end print('bodies ' .. w:get_body_list_count())",
			"bodies 1" },
	{ "character owner deletes its floor in a step",
			"local w = Physics() local f = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5))) "
			"local m = Matrix4() m:set_translation(Vector3(0, -0.5, 0)) f:teleport(m) "
			"local o = Lua__IAPI() o:tolua__set_instance({ set = function() end, get = function() end, "
			"get_property_list = function() end, call = function(self, name) "
			"if tostring(name) == 'avoid_penetration_notify' and f then f:delete() f = nil end end }) "
			"local c = CharacterBody(SphereVolume(0.5), 1) c:set_owner(o) "
			"m = Matrix4() m:set_translation(Vector3(0, 0.4, 0)) c:set_transform(m) w:register_body(f) w:register_body(c) "
			"for i = 1, 10 do w:process(1 / 60) end print('bodies ' .. w:get_body_list_count())",
			"bodies 1" },
	// A world or a broad phase deleted from inside its own step or search: refused.
	{ "world deleted by a body's force override in its step",
			"local w = Physics() local b = Lua__RigidBody(SphereVolume(1), 1) b:tolua__set_instance({ "
			"integrate_forces = function(self, dt) w:delete() end }) w:register_body(b) w:process(0.1)",
			ENGINE_RUNS_IT },
	{ "world deleted by a slot of its broad phase's pair signal",
			"local w = Physics() local a = RigidBody(SphereVolume(1), 1) local b = RigidBody(SphereVolume(1), 1) "
			"local o = {} function o:made(p) w:delete() end w:get_broad_phase().narrow_pair_created_signal:connect(o, 'made') "
			"w:register_body(a) w:register_body(b) w:process(0.1)",
			ENGINE_RUNS_IT },
	{ "world deleted by a body owner's collision report", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "world deleted by a body's box override while it registers the body",
			"local w = Physics() local b = Lua__RigidBody(SphereVolume(1), 1) b:tolua__set_instance({ "
			"get_aabb = function(self) w:delete() return b:RigidBody__get_aabb() end }) w:register_body(b)",
			ENGINE_RUNS_IT },
	{ "broad phase deleted by a slot of its own pair signal",
			"local bp = BroadPhase:create() local a = RigidBody(SphereVolume(1), 1) local b = RigidBody(SphereVolume(1), 1) "
			"local o = {} function o:made(p) bp:delete() end bp.narrow_pair_created_signal:connect(o, 'made') "
			"bp:register_body(a) bp:register_body(b) bp:process(0.1)",
			ENGINE_RUNS_IT },
	{ "broad phase deleted by a body's box override in its search",
			"local bp = BroadPhase:create() local a = RigidBody(SphereVolume(1), 1) local b = Lua__RigidBody(SphereVolume(1), 1) "
			"local armed = false b:tolua__set_instance({ get_aabb = function(self) if armed then bp:delete() end "
			"return b:RigidBody__get_aabb() end }) bp:register_body(a) bp:register_body(b) armed = true bp:process(0.1)",
			ENGINE_RUNS_IT },
	{ "broad phase stepped again by a body's box override in its pass",
			"local bp = BroadPhase:create() local bodies = {} for i = 1, 4 do local b = Lua__RigidBody(SphereVolume(1), 1) "
			"b:tolua__set_instance({ get_aabb = function(self) if bodies.armed then bp:process(0.1) end "
			"return b:RigidBody__get_aabb() end }) bodies[i] = b bp:register_body(b) end bodies.armed = true "
			"bp:process(0.1) bp:pre_process(0.1) print('passes went on')",
			"passes went on" },
	// Bodies that go away in the middle of a pair's work.
	{ "body whose force override steps its world and collects garbage", IN_ITS_FILE, "bodies 31" },
	{ "pair body collected by the other body's override in a step", IN_ITS_FILE, "bodies 1" },
	// An object that no script holds any more, collected while the engine runs
	// one of its hooks or operations: it goes at a later collection.
	{ "body collected by its own collision override in a step", IN_ITS_FILE, "bodies 2, then 1, freed 1, tests true" },
	{ "body collected by its own force override in a step", IN_ITS_FILE, "bodies 1, then 0, freed 1" },
	{ "body collected while the engine looks up its override", IN_ITS_FILE, "bodies 1, then 0, freed 1" },
	{ "world collected by a body's box override in its broad phase's slot", IN_ITS_FILE, "asked 1, then 1" },
	{ "walk target that is not a number",
			"local c = CharacterBody(SphereVolume(1), 1) c:set_target_dir(Vector3(0, 0, 0/0)) "
			"print('target ' .. c:get_target_dir().z)",
			"target -1" },
	// Animations, sets and skeleton nodes.
	{ "deleted animation as self", "local a = Animation() a:delete() a:add_track('x')", DELETED_SELF },
	{ "deleted animation given to a set", "local s = AnimationSet() local a = Animation() a:delete() s:add_animation('x', a)",
			"object was deleted: argument #3" },
	{ "deleted node bound to a bone", "local s = SkeletonNode() s:set_bone_count(1) local n = Node() n:delete() s:bind_child_to_bone(n, 0)",
			DELETED_ARGUMENT_2 },
	{ "nil list of animation names", "AnimationSet():get_animation_list(nil)", NIL_FOR(2, "List<String>") },
	{ "nil track state", "Animation():get_track_state(0, 1, nil)", "argument #4 is 'nil'; 'value' expected." },
	{ "bone count that is not a count", "local s = SkeletonNode() s:set_bone_count(-1) print('bones ' .. s:get_bone_count())",
			"bones 0" },
	{ "bound child deleted before the pass",
			"local s = SkeletonNode() s:set_bone_count(1) local n = Node() n:set_name('n') s:add_child(n) "
			"s:bind_child_to_bone(n, 0) s:remove_child(n) n:delete() s:process() print('pass ' .. s:get_bone_count())",
			"pass 1" },
	// Scene nodes and their scripts.
	{ "deleted scene node given a script", "local s = SceneNode() s:delete() s:set_script(nil)", DELETED_SELF },
	{ "object that is no script given as a scene node's script",
			"local s = SceneNode() s:set_script(IAPIData()) print('script ' .. tostring(s:get_script()))", "script nil" },
	{ "deleted table of creation parameters for a scene",
			"local t = Table_String_Variant_() t:delete() SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', t)",
			"object was deleted: argument #3 in function 'IAPI_DEFAULT_INSTANCE_FUNC'" },
	{ "table as a presave path", "SceneNode():presave_owned_shared_data({})", "argument #2 is 'table'; 'string' expected." },
	{ "instance of a scene that is not stored",
			"local t = Table_String_Variant_() t:set('instance_from', 12345) "
			"print('instance ' .. tostring(SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', t)))",
			"instance nil" },
	{ "scene script deletes its own node in a call",
			"local f = io.open('gone.lua', 'w') f:write('class(\"Gone\") function Gone:_call(name) node:delete() end return Gone') "
			"f:close() node = SceneNode() node:call('set_script', 'gone.lua') node:call('knock') print('went on')",
			"went on" },
	// The map service client and the named-value files.
	{ "deleted named-value file as self", "local v = VariantFile() v:delete() v:get('a')", DELETED_SELF },
	{ "map service reading a reply into no map", "print('loaded ' .. Quorvel.MapServer('127.0.0.1'):load_map_response(nil))",
			"loaded 1" },
	{ "map service uploading a deleted map",
			"local m = Quorvel.Map(2, 2, 1, 1, 1) m:delete() Quorvel.MapServer('h'):request_upload_map(m, Table_String_Variant_())",
			"object was deleted: argument #2 in function 'request_upload_map'" },
	{ "map service reply read before any request", "print('id ' .. Quorvel.MapServer('h'):get_last_upload_id())", "id -1" },
	// The GUI table.
	{ "windows and their script widgets dropped together", IN_ITS_FILE, "made 2000, went on" },
	{ "deleted widget as self", "local w = GUI.Widget() w:delete() w:show()",
			"object was deleted: invalid 'self' in function 'show'" },
	{ "deleted skin as self", "local s = GUI.Skin() s:delete() print(s:get_constant(0))",
			"object was deleted: invalid 'self' in function 'get_constant'" },
	{ "style box kept past its skin", "local s = GUI.Skin() local b = s:get_stylebox(8) s:delete() print('margin ' .. b.flat.margin)",
			"margin 2" },
	{ "style box margins and constants beyond the layouts' range",
			"local s = GUI.Skin() local b = GUI.StyleBox(2^31 - 1, GUI.Color(1, 2, 3), GUI.Color(), GUI.Color()) "
			"b.margins[1] = 1/0 s:set_stylebox(8, b) s:set_constant(0, -2^40) "
			"print('held ' .. s:get_stylebox(8).flat.margin .. ' ' .. s:get_stylebox(8).margins[1] .. ' ' .. s:get_constant(0))",
			"held 268435456 268435456 -268435456" },
	{ "parent set by hand and then deleted",
			"local c = GUI.Lua__Container() local w = GUI.Widget() w:set_parent(c) c:delete() print('parent ' .. tostring(w:get_parent()))",
			"parent nil" },
	{ "painter without its drawing operations", "local p = GUI.Lua__Painter() p:tolua__set_instance(p) "
			"print(p:load_xpm({ '1 1 1 1', 'a c #000000', 'a' }))",
			"pure-virtual method GUI::Painter::create_bitmap not implemented." },
	{ "deleted button as self", "local b = GUI.Button('x') b:delete() b:set_text('y')", DELETED_SELF },
	{ "button deleted by its own pressed slot",
			"local b = GUI.Button('x') local r = {} function r:go() b:delete() end b.pressed_signal:connect(r, 'go') "
			"b:mouse_button(GUI.Point(), 1, true, 0) b:mouse_button(GUI.Point(), 1, false, 0) print('went on')",
			"went on" },
	// Widgets deleted by a slot of their own signal while the window hands them input.
	{ "line editor deleted by its own text slot as a letter is typed",
			WINDOW_WITH_WITNESS "local e = GUI.LineEdit('ab') root:add_frame(e) function slot:go() e:delete() end "
			"e.text_changed_signal:connect(slot, 'go') w:set_focus(e) press(120, KEY_x) went_on()",
			WENT_ON },
	{ "line editor deleted by its own text slot at Backspace",
			WINDOW_WITH_WITNESS "local e = GUI.LineEdit('ab') root:add_frame(e) function slot:go() e:delete() end "
			"e.text_changed_signal:connect(slot, 'go') w:set_focus(e) press(0, KEY_END) press(0, KEY_BACKSPACE) went_on()",
			WENT_ON },
	{ "box of a line editor deleted by the editor's text slot",
			WINDOW_WITH_WITNESS "local box = GUI.VBoxContainer() root:add_frame(box) local e = GUI.LineEdit('ab') box:add_frame(e) "
			"function slot:go() box:delete() end e.text_changed_signal:connect(slot, 'go') w:set_focus(e) press(120, KEY_x) went_on()",
			WENT_ON },
	{ "window of a line editor deleted by the editor's text slot",
			WINDOW_WITH_WITNESS "local w2 = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local r2 = GUI.VBoxContainer() "
			"w2:set_root_frame(r2) local e = GUI.LineEdit('ab') r2:add_frame(e) function slot:go() w2:delete() end "
			"e.text_changed_signal:connect(slot, 'go') w2:set_focus(e) w2:key(120, KEY_x, true, false, 0) went_on()",
			WENT_ON },
	{ "text editor deleted by its own text slot as a letter is typed",
			WINDOW_WITH_WITNESS "local e = GUI.TextEdit() root:add_frame(e) function slot:go() e:delete() end "
			"e.text_changed_signal:connect(slot, 'go') w:set_focus(e) press(120, KEY_x) went_on()",
			WENT_ON },
	{ "tab bar deleted by its own slot before the tab changes",
			WINDOW_WITH_WITNESS "local b = GUI.TabBar() b:add_tab('a') b:add_tab('b') root:add_frame(b) function slot:go() b:delete() end "
			"b.pre_tab_changed_signal:connect(slot, 'go') w:set_focus(b) press(0, KEY_RIGHT) went_on()",
			WENT_ON },
	{ "tab bar deleted by its own slot after the tab changed",
			WINDOW_WITH_WITNESS "local b = GUI.TabBar() b:add_tab('a') b:add_tab('b') root:add_frame(b) function slot:go() b:delete() end "
			"b.tab_changed_signal:connect(slot, 'go') w:set_focus(b) press(0, KEY_RIGHT) went_on()",
			WENT_ON },
	{ "spin box deleted by its range's slot as a value is entered",
			WINDOW_WITH_WITNESS "local b = GUI.SpinBox() root:add_frame(b) b:get_range():set_max(100) function slot:go() b:delete() end "
			"b:get_range().value_changed_signal:connect(slot, 'go') w:set_focus(b:get_line_edit()) press(53, KEY_5) "
			"press(0, KEY_RETURN) went_on()",
			WENT_ON },
	{ "text editor deleted by its range's slot as a letter is typed",
			WINDOW_WITH_WITNESS "local e = GUI.TextEdit() root:add_frame(e) function slot:go() if e then e:delete() e = nil end end "
			"e:get_range().range_changed_signal:connect(slot, 'go') w:set_focus(e) press(120, KEY_x) went_on()",
			WENT_ON },
	{ "list deleted by its range's slot as the cursor moves down",
			WINDOW_WITH_WITNESS "local l = GUI.List() for i = 1, 5 do l:add_string('s' .. i) end root:add_frame(l) "
			"function slot:go() if l then l:delete() l = nil end end l:get_range().value_changed_signal:connect(slot, 'go') "
			"w:set_focus(l) for i = 1, 5 do press(0, KEY_DOWN) end went_on()",
			WENT_ON },
	{ "scroll bar deleted by its range's slot as a key steps it",
			WINDOW_WITH_WITNESS "GUI.ScrollBar:set_can_focus_by_default(true) local s = GUI.VScrollBar() root:add_frame(s) "
			"s:get_range():set_max(100) function slot:go() if s then s:delete() s = nil end end "
			"s:get_range().value_changed_signal:connect(slot, 'go') w:set_focus(s) press(0, KEY_DOWN) press(0, KEY_PAGEDOWN) went_on()",
			WENT_ON },
	{ "slider deleted by its range's slot as a key moves it",
			WINDOW_WITH_WITNESS "local s = GUI.HSlider() root:add_frame(s) s:get_range():set_max(100) "
			"function slot:go() if s then s:delete() s = nil end end s:get_range().value_changed_signal:connect(slot, 'go') "
			"w:set_focus(s) press(0, KEY_RIGHT) press(0, KEY_LEFT) went_on()",
			WENT_ON },
	{ "scroll container of a tree deleted by its range's slot as a key scrolls the tree",
			WINDOW_WITH_WITNESS "local sc = GUI.ScrollContainer() root:add_frame(sc) local t = GUI.Tree() sc:set_frame(t) "
			"local r = t:create_item() for i = 1, 40 do t:create_item(r):set_text(0, 'row ' .. i) end r:select(0) "
			"function slot:go() if sc then sc:delete() sc = nil end end sc:get_v_range().value_changed_signal:connect(slot, 'go') "
			"w:set_size(GUI.Point(200, 60)) w:set_focus(t) for i = 1, 40 do press(0, KEY_DOWN) end went_on()",
			WENT_ON },
	{ "box of a list deleted by the list's range slot",
			WINDOW_WITH_WITNESS "local box = GUI.VBoxContainer() root:add_frame(box) local l = GUI.List() "
			"for i = 1, 5 do l:add_string('s' .. i) end box:add_frame(l) function slot:go() if box then box:delete() box = nil end end "
			"l:get_range().value_changed_signal:connect(slot, 'go') w:set_focus(l) for i = 1, 5 do press(0, KEY_DOWN) end went_on()",
			WENT_ON },
	{ "window of a text editor deleted by the editor's range slot",
			WINDOW_WITH_WITNESS "local w2 = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local r2 = GUI.VBoxContainer() "
			"w2:set_root_frame(r2) local e = GUI.TextEdit() r2:add_frame(e) function slot:go() if w2 then w2:delete() w2 = nil end end "
			"e:get_range().range_changed_signal:connect(slot, 'go') w2:set_focus(e) w2:key(120, KEY_x, true, false, 0) went_on()",
			WENT_ON },
	{ "theme loader's configuration file deleted",
			"local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local cf = ConfigFile(FileAccess:create()) "
			"local t = GUI.ThemeLoader(cf, w) cf:delete()",
			ENGINE_KEEPS },
	{ "theme loader's window deleted",
			"local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local t = GUI.ThemeLoader(ConfigFile(FileAccess:create()), w) "
			"w:delete()",
			ENGINE_KEEPS },
	{ "event translator's window deleted",
			"local w = GUI.Window(GUI.Lua__Painter(), nil, GUI.Skin()) local t = GUI_EventTranslator(w) w:delete()",
			ENGINE_KEEPS },
	{ "XPM line that is no string", "local p = GUI.Lua__Painter() print(p:load_xpm({ '1 1 1 1', 5 }))",
			"load_xpm: line 2 is not a string" },
	{ "tree item used after its parent was deleted",
			"local t = GUI.Tree() local r = t:create_item() local a = t:create_item(r) r:delete() a:set_text(0, 'x')",
			DELETED_SELF },
	{ "tree deleted by a slot of one of its items",
			"local t = GUI.Tree() local r = t:create_item() local a = t:create_item(r) local o = {} "
			"function o:go() t:delete() end a.selected_signal:connect(o, 'go') a:select(0)",
			ENGINE_RUNS_IT },
	{ "script tree deleted by a slot of one of its items",
			"local t = GUI.Lua__Tree(1) local r = t:create_item() local o = {} "
			"function o:go() t:delete() end r.selected_signal:connect(o, 'go') r:select(0)",
			ENGINE_RUNS_IT },
	{ "tree item deleted by its own selection slot",
			"local t = GUI.Tree() local r = t:create_item() local a = t:create_item(r) local o = {} "
			"function o:go() a:delete() end a.selected_signal:connect(o, 'go') a:select(0)",
			"delete: the tree is using this item now" },
	{ "XPM text with more rows than given", "local p = GUI.Lua__Painter() print('id ' .. p:load_xpm({ '1 3 1 1', 'a c #000000', 'a' }))",
			"id -1" },
	// Handles, views and counts at the mechanisms' edges: a collection inside a
	// delete, a class-less type's view read twice, result counts no stack holds,
	// and far more objects made and dropped than the store has slots.
	{ "script subclass whose predelete allocates, deleted", IN_ITS_FILE, "deleted all" },
	{ "item table of a map read twice",
			R"(local m = Quorvel.Map(2, 2, 1, 1, 1) local a = m:get_item_map() local b = m:get_item_map()
collectgarbage() print('same view ' .. tostring(rawequal(a, b))))",
			"same view true" },
	{ "item table read again after its first view is collected",
			R"(local m = Quorvel.Map(2, 2, 1, 1, 1) for i = 1, 5 do m:get_item_map() collectgarbage() end
print('read ' .. type(m:get_item_map())))",
			"read userdata" },
	{ "do_buffer with 2^31 results",
			"print(LuaManager:get_singleton():do_buffer(DVector_Uint8_(), 'x', 2^31, ''))",
			"the stack cannot hold the results asked for" },
	{ "do_buffer with the largest int of results",
			"print(LuaManager:get_singleton():do_buffer(DVector_Uint8_(), 'x', 2147483647, ''))",
			"the stack cannot hold the results asked for" },
	{ "do_file with 2^40 results", "print(LuaManager:get_singleton():do_file('main.lua', 2^40, ''))",
			"the stack cannot hold the results asked for" },
	{ "do_buffer with the Lua stack's own limit of results",
			"print(LuaManager:get_singleton():do_buffer(DVector_Uint8_(), 'x', 8000, ''))",
			"the stack cannot hold the results asked for" },
	{ "objects made and dropped far past the store's slots", IN_ITS_FILE, "nil answers 0" },
	// A value's class is its metatable: no script can give an object another
	// class's, nor make an object of what is none.
	{ "Vector3 given a Node's metatable",
			"local v = Vector3(1,2,3) debug.setmetatable(v, getmetatable(Node())) v:set_name('x')", METATABLE_KEPT },
	{ "Image given a Node's metatable",
			"local i = Image(2,2,Image.FORMAT_RGBA) debug.setmetatable(i, getmetatable(Node())) i:set_name('x')",
			METATABLE_KEPT },
	{ "Vector3 given a Matrix4's metatable",
			"local v = Vector3(1,2,3) debug.setmetatable(v, getmetatable(Matrix4())) v:load_identity()", METATABLE_KEPT },
	{ "Vector3 given an Image's metatable",
			"local v = Vector3(1,2,3) debug.setmetatable(v, getmetatable(Image(2,2,Image.FORMAT_RGBA))) v:resize(64,64)",
			METATABLE_KEPT },
	{ "Node's metatable taken away", "local n = Node() debug.setmetatable(n, nil) print(n)", METATABLE_KEPT },
	{ "newproxy given a Node's metatable",
			"local p = newproxy() debug.setmetatable(p, getmetatable(Node())) p:set_name('x')", CLASS_METATABLE },
	{ "file handle given a Matrix4's metatable",
			"debug.setmetatable(io.stdout, getmetatable(Matrix4())) io.stdout:load_identity()", CLASS_METATABLE },
	{ "an object's address given a Node's metatable",
			"local a = rawget(GUI.StyleBox().bitmap_margins, '.self') debug.setmetatable(a, Node) a:set_name('x')",
			CLASS_METATABLE },
	{ "number given a Node's metatable", "debug.setmetatable(1, Node) Node.set_name(1, 'x')", CLASS_METATABLE },
	{ "Vector3 cast to a Node", "tolua.cast(Vector3(1,2,3), 'Node'):set_name('x')",
			"tolua.cast: an object of class 'Vector3' cannot be cast to 'Node'" },
	{ "Image cast to a Matrix4", "tolua.cast(Image(2,2,Image.FORMAT_RGBA), 'Matrix4'):load_identity()",
			"tolua.cast: an object of class 'Image' cannot be cast to 'Matrix4'" },
	{ "newproxy cast to a Node", "tolua.cast(newproxy(), 'Node'):set_name('x')", CAST_NO_OBJECT },
	{ "file handle cast to an Image", "tolua.cast(io.stdout, 'Image'):resize(64,64)", CAST_NO_OBJECT },
	{ "an object's address cast to a Node",
			"tolua.cast(rawget(GUI.StyleBox().bitmap_margins, '.self'), 'Node'):set_name('x')", CAST_NO_OBJECT },
	{ "Node cast to a type that is none", "tolua.cast(Node(), 'NoSuchType')", "tolua.cast: 'NoSuchType' is no engine type" },
	{ "casts within a family go on", "local o = tolua.cast(Node(), 'IObj') o:set_name('n') "
			"print('cast ' .. tolua.cast(o, 'Node'):get_name() .. ' ' .. tostring(tolua.cast(nil, 'Node')))",
			"cast n nil" },
	// The class events and collectors in a class's metatable act only on an
	// engine object, a collector only on one Lua is collecting.
	{ "collector called on a live object",
			"local v = Vector3(1,2,3) rawget(Vector3, '.collector')(v) print('x=' .. v.x)", "x=1" },
	{ "collector event called on a live object", "local v = Vector3(1,2,3) getmetatable(v).__gc(v) print('x=' .. v.x)",
			"x=1" },
	{ "collector given a newproxy", "rawget(Vector3, '.collector')(newproxy()) print('went on')", "went on" },
	{ "collector of a newproxy", "for i = 1, 10 do getmetatable(newproxy(true)).__gc = rawget(Vector3, '.collector') end "
			"collectgarbage() print('went on')",
			"went on" },
	{ "collector event given a number", "Vector3.__gc(1) print('went on')", "went on" },
	{ "collector event given nothing", "getmetatable(Vector3()).__gc() print('went on')", "went on" },
	{ "collector event given a live counted object",
			"local n = Node() n:set_name('n') getmetatable(Vector3()).__gc(n) collectgarbage() print(n:get_name())", "n" },
	{ "index event of a newproxy",
			"local p = newproxy(true) getmetatable(p).__index = Node.__index print(p.x)",
			"__index: argument #1 is not an engine object" },
	{ "assignment event given a newproxy", "Node.__newindex(newproxy(), 'x', 1)",
			"__newindex: argument #1 is not an engine object" },
	// A class's raw accessor tables take only an object of the class as self.
	{ "raw getter given another class's object", "print(rawget(Plane, '.get').d(Color(1,2,3,4)))",
			MEMBER_SELF("d", "Color", "Plane") },
	{ "raw getter given a newproxy", "print(rawget(Plane, '.get').d(newproxy()))", MEMBER_SELF("d", "userdata", "Plane") },
	{ "raw getter given a table", "print(rawget(Plane, '.get').d({}))", MEMBER_SELF("d", "table", "Plane") },
	{ "raw getter given a string", "print(rawget(Plane, '.get').d('x'))", MEMBER_SELF("d", "string", "Plane") },
	{ "raw getter given a number", "print(rawget(Plane, '.get').d(1))", MEMBER_SELF("d", "number", "Plane") },
	{ "raw getter given nil", "print(rawget(Plane, '.get').d(nil))", MEMBER_SELF("d", "nil", "Plane") },
	{ "raw getter given a file handle", "print(rawget(Plane, '.get').d(io.stdout))", MEMBER_SELF("d", "userdata", "Plane") },
	{ "raw getter given an object's address",
			"print(rawget(Plane, '.get').d(rawget(GUI.StyleBox().bitmap_margins, '.self')))",
			MEMBER_SELF("d", "userdata", "Plane") },
	{ "raw getter of a renamed member given another class's object", "print(rawget(GUI.Point, '.get').width(Color()))",
			MEMBER_SELF("width", "Color", "GUI::Point") },
	{ "raw getter of a nested class given another class's object",
			"print(rawget(PrimitiveListNode.Primitive, '.get').points(Color()))",
			MEMBER_SELF("points", "Color", "PrimitiveListNode::Primitive") },
	{ "raw setter given another class's object", "rawget(Plane, '.set').d(Color(1,2,3,4), 1)",
			MEMBER_SELF("d", "Color", "Plane") },
	{ "raw setter given a newproxy", "rawget(Plane, '.set').d(newproxy(), 1)", MEMBER_SELF("d", "userdata", "Plane") },
	{ "raw setter given a table", "rawget(Plane, '.set').d({}, 1)", MEMBER_SELF("d", "table", "Plane") },
	{ "raw setter given a string", "rawget(Plane, '.set').d('x', 1)", MEMBER_SELF("d", "string", "Plane") },
	{ "raw setter given a number", "rawget(Plane, '.set').d(1, 1)", MEMBER_SELF("d", "number", "Plane") },
	{ "raw setter given nil", "rawget(Plane, '.set').d(nil, 1)", MEMBER_SELF("d", "nil", "Plane") },
	{ "hand-written raw setter given a newproxy", "rawget(GUI.Color, '.set').r(newproxy(), 1)",
			MEMBER_SELF("r", "userdata", "GUI::Color") },
	{ "hand-written raw getter given another class's object", "print(rawget(MD5Checksum.Digest, '.get').digest(Color()))",
			MEMBER_SELF("digest", "Color", "MD5Checksum::Digest") },
	{ "array accessor given a table naming a newproxy",
			"print(rawget(rawget(GUI.StyleBox, '.get'), 'bitmap_margins').__index({ ['.owner'] = newproxy() }, 1))",
			"object was deleted: in accessing array 'bitmap_margins'" },
	{ "array accessor given another class's array",
			"print(rawget(rawget(PrimitiveListNode.Primitive, '.get'), 'uvs').__index(GUI.StyleBox().bitmap_margins, 1))",
			"object was deleted: in accessing array 'uvs'" },
	{ "array setter given another class's array",
			"rawget(rawget(PrimitiveListNode.Primitive, '.get'), 'uvs').__newindex(GUI.StyleBox().bitmap_margins, 1, 2)",
			"object was deleted: in accessing array 'uvs'" },
	{ "array getter given a number", "print(rawget(rawget(Face3, '.get'), 'vertex').__index(2, 0))",
			"object was deleted: in accessing array 'vertex'" },
	{ "array setter given a string", "rawget(rawget(GUI.StyleBox, '.get'), 'margins').__newindex('x', 1, 2)",
			"object was deleted: in accessing array 'margins'" },
	{ "text of a newproxy and of an address",
			"print(type(tostring(newproxy())) .. ' ' .. type(tostring(rawget(GUI.StyleBox().bitmap_margins, '.self'))))",
			"string string" },
	{ "signal connected through a newproxy",
			"local h = LuaSignalHandler:create() print(h:connect_signal(newproxy(), 'x', function() end))", "-1" },
	{ "every member accessor refuses a self of another class", IN_ITS_FILE,
			"member getters and setters refused every wrong self" },
	// An override's error reaches the script that called into the engine, once:
	// a main loop ends at it and runs its finish, a slot reports it and goes on.
	{ "scene loop whose iteration fails every frame",
			"local m = Main:create() local l = Lua__SceneMainLoop() l:tolua__set_instance({ iteration_user = function() "
			"local t = nil return t.x end, finish_user = function() print('finish ran') end }) m:set_main_loop(l) m:run()",
			"finish ran" },
	{ "main loop whose init fails",
			"local m = Main:create() local l = Lua__MainLoop() l:tolua__set_instance({ init = function() error('no start') end, "
			"finish = function() print('finish ran') end }) m:set_main_loop(l) m:run()",
			"finish ran" },
	{ "failing override caught around its engine call",
			"local o = Lua__IAPIData() o:tolua__set_instance({ get_property_hint = function() error('bad hint') end }) "
			"print('caught ' .. select(2, pcall(o.get_property_hint, o, 'x')))",
			"caught main.lua:1: bad hint" },
	{ "slot whose engine call meets a failing override",
			"local o = Lua__IAPIData() o:tolua__set_instance({ get_property_hint = function() error('bad hint') end }) "
			"local d = IAPIData() local r = {} function r:go() o:get_property_hint('x') print('slot went on') end "
			"d.property_changed_signal:connect(r, 'go') d:call_changed_signal('x') print('emitter went on')",
			"emitter went on" },
	// Objects deleted, loaded or saved by what their own load, save or walk calls: refused.
	{ "config file deleted by a slot of its own entry signal in its load", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "config file deleted by its write slot in its save", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "theme loader deleted by a slot of its file in its open", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "stream deleted by an object's getter while a value is written", WRITER DELETING_GETTER("s") "Variant(o):serialize(s)",
			ENGINE_RUNS_IT },
	{ "stream deleted by an object's setter while its block is read", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "object deleted by its value's getter while it is written",
			WRITER "local outer = IAPIData() " DELETING_GETTER("outer") "outer:set('inner', o) outer:set('after', 2) "
			"print('written ' .. outer:serialize(s, 11))",
			ENGINE_RUNS_IT },
	{ "file database deleted by an object's getter in its save",
			"DirAccess:create():make_dir('db') local db = IAPI_DB_File('db') " DELETING_GETTER("db")
			"print('saved ' .. db:save(o, '/thing'))",
			ENGINE_RUNS_IT },
	{ "SQL database deleted by its client in a rename", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "named value file deleted by an object's getter in its save",
			"local vf = VariantFile() " DELETING_GETTER("vf") "vf:set('first', o) vf:set('second', 2) "
			"print('saved ' .. vf:save('values.bin'))",
			ENGINE_RUNS_IT },
	{ "named value file deleted, saved and loaded by a value's creation in its read", IN_ITS_FILE,
			"refused: delete, save 11, load 11; read true 2" },
	{ "map deleted by a content pack's getter while it is saved to a file", IN_ITS_FILE, ENGINE_RUNS_IT },
	{ "map service client deleted by a map's getter in an upload",
			"local server = Quorvel.MapServer('127.0.0.1', 9) local m = Quorvel.Lua__Map(2, 2, 1, 2, 2) "
			"m:tolua__set_instance({ get = function(self, path) server:delete() return self:Map__get(path) end }) "
			"print('uploaded ' .. server:request_upload_map(m, Table_String_Variant_()))",
			ENGINE_RUNS_IT },
	{ "object saved again by its own getter in every save", IN_ITS_FILE, "C stack overflow" },
	{ "value read again by its own creation in every read", IN_ITS_FILE, "read IAPIData:-1, nested true" },
	// Lua errors that unwind the engine's frames (a finaliser's, Lua's nesting limit): the state they held
	// comes back where the error is caught, and a recursion through script code ends.
	{ "finaliser that raises between a named value file's getters in its save", IN_ITS_FILE,
			"unwound true, went on 0 0 3" },
	{ "finaliser that raises between a map's getters in its write", IN_ITS_FILE, "unwound true, went on 0 0 seven" },
	// ... caught by a protected call not the engine's (the parser's, which runs load's reader), or in a coroutine.
	{ "finaliser that raises between a named value file's getters in a load's reader", IN_ITS_FILE,
			"slipped true, went on 0 0 userdata" },
	{ "finaliser that raises between a stored object's getters in a load's reader", IN_ITS_FILE,
			"slipped true, went on 0 7" },
	{ "finaliser that raises between the getters of a save in a coroutine", IN_ITS_FILE,
			"caught in the coroutine true, by its resume true, in a wrap true, went on 0" },
	// ... raised where no error may leave (a destructor): it waits for the script that made the destructor run.
	{ "finaliser that raises as a deleted frame's signal calls a script slot", IN_ITS_FILE,
			"deleted false finaliser slip, heard 12, went on", 0, "armed_finalisers.lua" },
	{ "finaliser that raises as a deleted container's children are forgotten", IN_ITS_FILE,
			"deleted false finaliser slip, second gone true, went on", 0, "armed_finalisers.lua" },
	// A hook's lookup of its override raising (an __index function of the instance) fails as the override would.
	{ "hook lookup that raises at each point of a widgets sizing", IN_ITS_FILE,
			"control ok 60x12 3, at least 15 rounds true, all caught true, next rounds as the control true", 0,
			"a_widget_whose_lookup_raises.lua" },
	{ "hook lookup that raises ends as the overrides own error", IN_ITS_FILE,
			"compared at least 5 true, differences none", 0, "a_widget_whose_lookup_raises.lua" },
	{ "hook that raises while a widget is sized leaves it to the next check", IN_ITS_FILE,
			"control ok 60x12, at least 4 rounds true, all caught true, all laid out again true", 0,
			"a_widget_whose_lookup_raises.lua" },
	{ "hook lookup that raises is printed with its traceback",
			"print(round({ kind = 'lookup', name = 'get_minimum_size_internal', n = 1 })) print('went on')",
			"slip get_minimum_size_internal\nstack traceback:", 0, "a_widget_whose_lookup_raises.lua" },
	{ "Serializer kept past its call while the loan ends under a raising finaliser", IN_ITS_FILE,
			"rounds true, all caught true, all refused true, went on", 0, "finaliser_countdown.lua" },
	{ "element view read under a raising finaliser stops with its owner", IN_ITS_FILE,
			"rounds true, each raised or cut off true, went on", 0, "finaliser_countdown.lua" },
	{ "values made for the script under a raising finaliser are not left behind", IN_ITS_FILE,
			"rounds true, some caught true, all went on true, went on", 0, "finaliser_countdown.lua" },
	{ "views kept through a clear and a delete under a raising finaliser", IN_ITS_FILE,
			"rounds true, every view safe true, went on", 0, "finaliser_countdown.lua" },
	{ "finaliser that raises as a deleted signal timer removes its script timer", IN_ITS_FILE,
			"slipped true, removed true, went on" },
	{ "stream whose override writes its object through itself again", IN_ITS_FILE,
			"raised true, asked within the nesting, went on 0" },
	{ "text form made inside the text form of the same array", IN_ITS_FILE, "outer (Thing:-1, 3), inner (Thing:-1, 3)" },
	{ "config file saved and loaded again by its own write slot",
			"local cf = ConfigFile(FileAccess:create()) cf:set_path('game.cfg') local r = {} local s = {} "
			"function s:write() cf:add_entry('a', '1', '') r[1] = cf:save() r[2] = cf:load() cf:add_entry('b', '2', '') end "
			"cf.write_entry_signal:connect(s, 'write') local o = cf:save() print('nested ' .. r[1] .. ' ' .. r[2] .. ' outer ' .. o)",
			"nested 20 20 outer 0" },
	// The application object and its loop against the script code they call, a second one, an error of megabytes.
	{ "application object deleted by its loop's iteration",
			APPLICATION_LOOP "t.iteration = function() m:delete() return true end m:run()", ENGINE_RUNS_IT },
	{ "application object deleted by its loop's init", APPLICATION_LOOP "t.init = function() m:delete() end m:run()",
			ENGINE_RUNS_IT },
	{ "application object deleted by its loop's finish", APPLICATION_LOOP "t.finish = function() m:delete() end m:run()",
			ENGINE_RUNS_IT },
	{ "application object deleted by a scene loop's frame",
			"local m = Main:create() local l = Lua__SceneMainLoop() l:tolua__set_instance({ iteration_user = function() "
			"m:delete() return true end }) m:set_main_loop(l) m:run()",
			ENGINE_RUNS_IT },
	{ "application object deleted by its loop hearing of another",
			APPLICATION_LOOP "t.set_main_loop = function() m:delete() end m:set_main_loop(Lua__MainLoop())", ENGINE_RUNS_IT },
	{ "application object made after one was deleted", IN_ITS_FILE,
			"second application object ran 2 frames, full screen at the desktop's size: true" },
	{ "override error of megabytes caught whole",
			"local text = string.rep('x', 2^23) local o = Lua__IAPIData() o:tolua__set_instance({ get_property_hint = "
			"function() error(text, 0) end }) local ok, err = pcall(o.get_property_hint, o, 'x') "
			"print('caught whole: ' .. tostring(err == text))",
			"caught whole: true" },
	// An object is only ever seen as a class it is, and a collector frees only what Lua collects and owns, once.
	{ "Node cast to a mesh node", "tolua.cast(Node(), 'MeshNode'):set_bone_name('x')", CAST_REFUSED("Node", "MeshNode") },
	{ "tree child cast to another node class",
			"local p = Node() local c = Node() c:set_name('c') p:add_child(c) tolua.cast(p:get_child('c'), 'MeshNode'):set_bone_name('x')",
			CAST_REFUSED("Node", "MeshNode") },
	{ "plain rigid body cast to its hook class", "tolua.cast(RigidBody(SphereVolume(1), 1), 'Lua__RigidBody'):tolua__set_instance({})",
			CAST_REFUSED("RigidBody", "Lua__RigidBody") },
	{ "plain static body cast to its hook class", "tolua.cast(StaticBody(SphereVolume(1)), 'Lua__StaticBody'):tolua__set_instance({})",
			CAST_REFUSED("StaticBody", "Lua__StaticBody") },
	{ "label cast to a custom label", "tolua.cast(GUI.Label('x'), 'GUI::CustomLabel'):set_font(3)",
			CAST_REFUSED("GUI::Label", "GUI::CustomLabel") },
	{ "button cast to a check button", "tolua.cast(GUI.Button('x'), 'GUI::CheckButton'):set_checked(true)",
			CAST_REFUSED("GUI::Button", "GUI::CheckButton") },
	{ "object whose type override names another class",
			"local o = Lua__IAPIData() o:tolua__set_instance({ get_type = function() return 'Image' end }) local d = IAPIData() "
			"d:set('x', o) o = nil collectgarbage() collectgarbage() local back = d:get('x') print('read as ' .. tolua.type(back)) "
			"back:resize(64, 64)",
			"read as IObj" },
	{ "table naming a Node, then a Vector3", TWO_FACED("Vector3(1, 2, 3)"), "cast x after 1 read" },
	{ "table naming a Node, then an Image", TWO_FACED("Image(2, 2, Image.FORMAT_RGBA)"), "cast x after 1 read" },
	{ "table naming a Node, then a file handle", TWO_FACED("io.stdout"), "cast x after 1 read" },
	{ "table naming a Node, then a newproxy", TWO_FACED("newproxy()"), "cast x after 1 read" },
	{ "Image collector moved into Vector3's class",
			"getmetatable(Vector3())['.collector'] = getmetatable(Image(2, 2, Image.FORMAT_RGBA))['.collector'] "
			"for i = 1, 10 do Vector3(i, 2, 3) end collectgarbage() collectgarbage() print('x ' .. Vector3(7, 2, 3).x)",
			"x 7" },
	{ "Vector3 collector given a live Image taken out of its table",
			"local img = Image(2, 2, Image.FORMAT_RGBA) " UNLISTED("img") "rawget(Vector3, '.collector')(img) "
			"img:resize(4, 4) print('width ' .. img:get_width())",
			"width 4" },
	{ "Vector3 kept by a script collector event and collected again",
			"local mt = getmetatable(Vector3()) local gc = mt.__gc local kept mt.__gc = function(u) kept = u gc(u) end "
			"Vector3(1, 2, 3) collectgarbage() collectgarbage() mt.__gc = gc rawget(Vector3, '.collector')(kept) print(kept.x)",
			"object was deleted" },
	{ "live Image taken out of its table and collected by hand",
			"local img = Image(2, 2, Image.FORMAT_RGBA) " UNLISTED("img") "getmetatable(img)['.collector'](img) img:resize(4, 4)",
			"object was deleted: invalid 'self' in function 'resize'" },
	{ "live Vector3 taken out of its table and collected twice by hand",
			"local v = Vector3(1, 2, 3) " UNLISTED("v") "rawget(Vector3, '.collector')(v) rawget(Vector3, '.collector')(v) "
			"print(v.x)",
			"object was deleted" },
	{ "live label taken out of its table and collected by hand",
			"local l = GUI.Label('x') " UNLISTED("l") "getmetatable(l)['.collector'](l) l:set_text('y')",
			"object was deleted: invalid 'self' in function 'set_text'" },
	{ "live colour copy taken out of its table and collected by hand",
			"local c = GUI.Color(1, 2, 3) " UNLISTED("c") "getmetatable(c)['.collector'](c) print(c.r)", "object was deleted" },
	{ "map registry the engine keeps taken out of its table and collected by hand",
			"local md = Quorvel.MapData() md:add_floor(Quorvel.FloorThemeModel()) local m = Quorvel.Map(2, 2, 1, 1, 1) "
			"m:set_map_data(md) " UNLISTED("md") "getmetatable(md)['.collector'](md) print('floor ' .. md:get_floor(0).floor_index)",
			"floor 0" },
	{ "override error in a collection",
			"local o = Lua__IAPIData() o:tolua__set_instance({ predelete = function() error('predelete failed') end }) o = nil "
			"for i = 1, 4 do collectgarbage() end print('went on ' .. Vector3(1, 2, 3).x)",
			"went on 1" },
	// A chain of script instances wrapping one another stands for the object at its end, however long it is.
	{ "Node through two wrappers cast to a mesh node", WRAPPER "tolua.cast(wrap(wrap(Node())), 'MeshNode'):set_bone_name('x')",
			CAST_REFUSED("Node", "MeshNode") },
	{ "button through two wrappers cast to a check button",
			WRAPPER "tolua.cast(wrap(wrap(GUI.Button('x'))), 'GUI::CheckButton'):set_checked(true)",
			CAST_REFUSED("GUI::Button", "GUI::CheckButton") },
	{ "Vector3 through two wrappers cast to a Node", WRAPPER "tolua.cast(wrap(wrap(Vector3(1, 2, 3))), 'Node'):set_name('x')",
			CAST_REFUSED("Vector3", "Node") },
	{ "Node through three wrappers cast to a mesh node",
			WRAPPER "tolua.cast(wrap(wrap(wrap(Node()))), 'MeshNode'):set_bone_name('x')", CAST_REFUSED("Node", "MeshNode") },
	{ "wrappers that wrap themselves cast to a mesh node",
			WRAPPER "local w = Wrapper:new() tolua.inherit(w, w) local a, b = Wrapper:new(), Wrapper:new() tolua.inherit(a, b) "
			"tolua.inherit(b, a) print('cast ' .. tostring(tolua.cast(w, 'MeshNode')) .. ' ' .. tostring(tolua.cast(a, 'MeshNode')))",
			"cast nil nil" },
	{ "mesh node through wrappers cast to its own class",
			WRAPPER "local m = MeshNode() tolua.cast(wrap(m), 'MeshNode'):set_bone_name('a') "
			"tolua.cast(wrap(wrap(m)), 'MeshNode'):set_bone_name(m:get_bone_name() .. 'b') "
			"local c = tolua.cast(wrap(wrap(wrap(tolua.cast(m, 'Node')))), 'MeshNode') c:set_bone_name(m:get_bone_name() .. 'c') "
			"print('bone ' .. m:get_bone_name() .. ' ' .. tostring(rawequal(c, m)))",
			"bone abc true" },
	// A map that no content pack names is refused where it is saved, and the files saved before stay.
	{ "map whose floor theme was made in script code saved over older files", IN_ITS_FILE,
			"saved 24, older level; stored 24, older store" },
	{ "named value file cleared by a values creation in its read and by a getter in its save", IN_ITS_FILE,
			"read true, kept while reading true, after it false false; save 0, kept while saving true, after it false "
			"set after the clear, the file in the file true false" },
	// What the engine keeps lives with its keeper, not with the keeper's handle.
	{ "window's painter collected while the window lives", IN_ITS_FILE, "went on" },
	{ "window's timer collected while the window lives", IN_ITS_FILE, "went on 50 true" },
	{ "window's skin collected while the window lives", IN_ITS_FILE, "went on 5" },
	{ "spin box's range collected while its window holds it", IN_ITS_FILE, "went on 7" },
	{ "file access deleted once nothing is made over it",
			"local fa = Lua__FileAccess() print(ImageLoader:open_image('x.png', fa)) fa:delete() print('deleted')", "deleted" },
	// os.exit inside a callback (a game's "Quit" button): the program ends
	// with the status given while the engine frames around the callback are
	// still live, and what ends with it reaches none of them.
	{ "os exit from a scene loops iteration override", IN_ITS_FILE, "exiting from the iteration override", 3 },
	{ "os exit from a bodys force override in a step", IN_ITS_FILE, "exiting from the force override", 3 },
	{ "os exit from a predelete override run by the collector", IN_ITS_FILE, "exiting from the predelete override", 3 },
	{ "os exit from a signal slot", IN_ITS_FILE, "exiting from the slot", 3 },
	{ "os exit from a getter called by a save", IN_ITS_FILE, "exiting from the getter", 3 },
	// ... also while an indexed collection is mid-way: a destruction's lists and
	// indexes, a stack's raise by its index, an indexed signal's emission, a
	// map's add, a parent's add.
	{ "os exit from a deleted slot as a window and its boxes go", IN_ITS_FILE, "exiting from the deleted slot", 3 },
	{ "os exit from a page hook as a stack raises", IN_ITS_FILE, "exiting from the page hook", 3 },
	{ "os exit from a slot of an indexed signal", IN_ITS_FILE, "exiting from the slot of the indexed signal", 3 },
	{ "os exit from an item scenes event as the map adds it", IN_ITS_FILE, "exiting from the item scene event", 3 },
	{ "os exit from a childs event as its parent adds it", IN_ITS_FILE, "exiting from the child event", 3 },
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stand in the namespace
// of Mistake and keep this signature. Without it a parameter is printed as the raw bytes of the
// struct, which here are mostly pointer values that tell a reader nothing and may change from one
// run to the next.
void PrintTo(const Mistake &p_mistake, std::ostream *r_out) {
	*r_out << p_mistake.label;
}

// The row's case name: its label with '_' for what is no letter or digit.
std::string name_of(const char *p_label) {
	// GoogleTest takes only letters, digits and underscores in the name of a parameterised case
	// and refuses two cases with the same name. Each character gives exactly one, so "override
	// deletes the engine's list" becomes "override_deletes_the_engine_s_list". Labels that differ
	// in punctuation alone would come out the same.
	std::string name;
	for (const char *c = p_label; *c; c++) {
		// The cast matters for bytes above 127: where char is signed they are negative, and
		// isalnum is undefined for negative values other than EOF.
		name += isalnum((unsigned char)*c) ? *c : '_';
	}
	return name;
}

std::string case_name(const testing::TestParamInfo<Mistake> &p_info) {
	// Goes through name_of, and not through code of its own, because run_of builds the same names
	// again to find its rows. If the two ever differed, no row would be matched and the runs would
	// no longer be made together.
	return name_of(p_info.param.label);
}

// The row's script, from its file where it keeps it there.
std::string script_of(const Mistake &p_mistake) {
	// With no prelude this is the empty string, so both returns below can join it without asking
	// again. The field holds only the part of the path after tests/lua/, and the "lua/" is added
	// here.
	std::string prelude = p_mistake.prelude ? test_support::lua_fixture(std::string("lua/") + p_mistake.prelude) : "";
	// Compares pointers, not texts: IN_ITS_FILE is null, so a null script means "look for the
	// file". This test has to come before the script is used as text, because joining a null
	// pointer to a string is undefined.
	if (p_mistake.script != IN_ITS_FILE) {
		return prelude + p_mistake.script;
	}
	// The file's name follows another rule than the case's name: spaces become '_', letters and
	// digits stay as they are, capitals included, and the rest is dropped instead of replaced.
	// "pair body collected by the other body's override in a step" is kept in
	// pair_body_collected_by_the_other_bodys_override_in_a_step.lua, with "bodys" where the case's
	// name has "body_s".
	std::string name;
	for (const char *c = p_mistake.label; *c; c++) {
		if (*c == ' ') {
			name += '_';
		} else if (isalnum((unsigned char)*c)) {
			name += *c;
		}
	}
	// The prelude goes in front here as well, so a script in a file of its own may use names it
	// does not define. Read such a file together with the row's last field; its line numbers in an
	// error then count from the start of the prelude, not from the start of the file.
	return prelude + test_support::lua_fixture("lua/bindings/script_mistakes/" + name + ".lua");
}

// The run of one row: the program on the row's script, in its folder.
ProgramJob job_of(const std::string &p_folder) {
	ProgramJob job;
	// KESTRIN_EXECUTABLE has to be defined when this file is compiled and name the program under
	// test. The rows run that program itself, not the library inside the test, so a signal or an
	// endless loop ends one child process and not the whole test run.
	job.file = KESTRIN_EXECUTABLE;
	// The first argument is the program's own path, as argv[0] is by convention; the second is the
	// folder to run, the one in which main.lua was written.
	job.args = { job.file, p_folder };
	// The scripts use relative names such as 'values.bin', 'game.cfg', 'gone.lua' and 'db'. With
	// the row's own folder as the working directory these files land beside its main.lua, so rows
	// that run at the same time and use the same name do not meet. The rows that call
	// do_file('main.lua') name their own script the same way.
	job.cwd = p_folder;
	// A row's program needs up to 5 s of one core (900 full collections):
	// the limit leaves room for a machine that runs other work, and still
	// ends a program that hangs.
	job.limits.time_msec = 30000;
	// The test looks in one text, r.out, for what the script printed as well as for the error and
	// its traceback. A message written to the error output must be in there too, or the rows that
	// end in a Lua error would not find what they expect.
	job.limits.error_output_too = true;
	// SDL's dummy drivers need no display and no sound device, so the program runs on a machine
	// without either, and many copies of it can run side by side. This assignment replaces the
	// whole list and therefore has to come before the sanitizer options are added to it.
	job.env = test_support::dummy_sdl_drivers();
#ifdef KESTRIN_UNDER_ASAN
	// (the program built under the sanitizers) What they find, a runaway
	// allocation among it, ends the program with a status of its own. A
	// program ended by a script error leaves its script state to the end of
	// the process: leaks are the fuzz targets' to find.
	job.env.push_back({ "ASAN_OPTIONS", "exitcode=86:detect_leaks=0:max_allocation_size_mb=512:hard_rss_limit_mb=2048" });
	// Uses the same status as the line before, so the test need not know which sanitizer spoke: 86
	// is neither 0 nor 1, nor the 3 of the os.exit rows, and fails each of them. The printed stack
	// ends up in the failure message through r.out when it is part of the output.
	job.env.push_back({ "UBSAN_OPTIONS", "exitcode=86:print_stacktrace=1" });
#else
	// 2 GiB: 2 shifted left by 30 is 2,147,483,648 bytes. The ull is needed, since that number is
	// one more than a 32-bit int can hold. The limit is left out of the sanitizer build because
	// AddressSanitizer reserves a huge range of addresses for its shadow memory and could not
	// start under it; there the options above limit single allocations and resident memory
	// instead, the latter to the same 2048 MB.
	job.limits.address_space = 2ull << 30; // the program needs far less: a runaway allocation fails
#endif
	return job;
}

// The name GoogleTest gives the instantiated suite: the prefix passed to INSTANTIATE_TEST_SUITE_P,
// a slash and the fixture class. It has to be changed together with either of them. Nothing fails
// if it is forgotten: run_of then matches no rows and runs each one alone when it is asked for, so
// the only sign is a much longer run.
const char *const SUITE = "Families/ScriptMistake";
// The part of a test's name before the case: the name used in TEST_P and a slash. The row "nil
// thread" is listed as "EndsInALuaErrorOrGoesOnSafely/nil_thread". The same care applies as for
// SUITE when the test is renamed.
const char *const TEST_PREFIX = "EndsInALuaErrorOrGoesOnSafely/";

// The runs of every row this process tests, made together the first time one
// is asked for: the rows share nothing, so several run at once (a whole run
// of the table then takes a fraction of the time one after another takes).
const ProgramRun &run_of(const Mistake &p_mistake) {
	// Keyed by label and kept until the process ends. A std::map does not move its entries when
	// others are added, so the reference handed out for one row stays good while later rows add
	// theirs. There is no lock, because GoogleTest runs the tests of a process one after another
	// on one thread. Repeating the tests within one process looks at the same kept runs again and
	// starts no program anew.
	static std::map<std::string, ProgramRun> runs;
	static bool made = false;
	if (!made) {
		// Set before the work and not after it: should making the runs throw, the next row does
		// not start the whole batch over but falls through to the lookup below and runs alone.
		made = true;
		// GoogleTest's list of tests gives names and not the rows behind them, so the way back
		// from a listed test to its row is its name. The names are put together just as GoogleTest
		// does it, from the test's name and the result of case_name, and each leads to the row in
		// the table.
		std::map<std::string, const Mistake *> by_name;
		// The loop variable has to be a reference: its address is stored, and the address of a
		// copy would be dead after each turn.
		for (const Mistake &m : mistakes) {
			by_name[TEST_PREFIX + name_of(m.label)] = &m;
		}
		// This list, the folders, the jobs and the results all share one index: entry i of each
		// belongs to the same row. Adding or skipping an entry in one of them alone would credit a
		// row with another row's output.
		std::vector<const Mistake *> rows;
		// By the time a first test asks for its run, GoogleTest has already applied the filter and
		// the sharding, so should_run() can be trusted to name the tests of this process. Started
		// with a filter for a single case, the process makes only that run; started with none, it
		// makes the whole table's.
		const testing::UnitTest *unit = testing::UnitTest::GetInstance();
		// The total counts include suites and tests that the filter left out. They are used
		// because GetTestSuite and GetTestInfo index the full lists, in which the selected tests
		// may stand anywhere.
		for (int i = 0; i < unit->total_test_suite_count(); i++) {
			const testing::TestSuite *suite = unit->GetTestSuite(i);
			// The names are C strings, so their characters are compared; comparing the pointers
			// would say that they differ even for equal names.
			if (strcmp(suite->name(), SUITE) != 0) {
				continue;
			}
			for (int t = 0; t < suite->total_test_count(); t++) {
				const testing::TestInfo *info = suite->GetTestInfo(t);
				// Uses find and not the [] operator, which would put a null row into the map for a
				// name it does not know, such as a second test added to this fixture later.
				auto row = by_name.find(info->name());
				// Both halves are needed. Without the first, a filter for one case would still
				// start a program for each row of the table; without the second, a listed test
				// that has no row would be read through the map's end.
				if (info->should_run() && row != by_name.end()) {
					rows.push_back(row->second);
				}
			}
		}
		// Held through pointers, so a TempFolder stays where it is when the vector grows and need
		// not be movable. The vector has to outlive the call to run_programs, because the programs
		// read their main.lua and write their files in these folders while they run.
		std::vector<std::unique_ptr<TempFolder> > folders;
		std::vector<ProgramJob> jobs;
		for (const Mistake *m : rows) {
			folders.push_back(std::make_unique<TempFolder>());
			// The script has to be on the disk before the jobs are started, and under this very
			// name: the program looks for its script in the folder it is given, some rows load
			// 'main.lua' by name, and Lua puts the name into the messages that rows compare.
			folders.back()->write("main.lua", script_of(*m));
			// A job carries the folder's path as text and does not hold the folder itself, which
			// is why the folders are kept in a list of their own next to it.
			jobs.push_back(job_of(folders.back()->path()));
		}
		// May answer 0 when the number of cores cannot be told, so it cannot be passed on as it
		// is.
		unsigned cores = std::thread::hardware_concurrency();
		// At least two programs run at once: an answer of 0 or 1 gives 2, while 8 gives 8. The
		// call returns when the whole batch is done, so the first row asked for waits for all of
		// them and the others find theirs ready. The time GoogleTest reports for that first row is
		// the batch's, not its own.
		std::vector<ProgramRun> done = test_support::run_programs(jobs, cores > 1 ? cores : 2);
		for (size_t i = 0; i < rows.size(); i++) {
			// Stored under the label, not under the case's name that was used to find the row,
			// because the lookup below starts from a row and has its label at hand.
			runs[rows[i]->label] = done[i];
		}
	}
	auto found = runs.find(p_mistake.label);
	// Also taken for each row if SUITE or TEST_PREFIX no longer match the test's real name, or if
	// making the batch was cut short. The result is the same as from the batch, only made one row
	// at a time.
	if (found == runs.end()) {
		// (a row the filter did not name: run alone)
		TempFolder base;
		// The folder is a local of this block, so it stands until the run is over and is given up
		// afterwards; the run that is kept holds the output as text and needs no file from it.
		base.write("main.lua", script_of(p_mistake));
		ProgramJob job = job_of(base.path());
		// The list returned for the single job is a temporary that lives until the end of this
		// statement, and emplace has copied its first entry into the map by then. It answers with
		// the place of the new entry, so found is valid for the return below, and a second request
		// for the row finds the run already made.
		found = runs.emplace(p_mistake.label, test_support::run_programs({ job }, 1)[0]).first;
	}
	// A reference into the static map, so the caller may hold on to it for as long as the process
	// runs.
	return found->second;
}

// Needs no set-up, since all the state of a row lives in its own process. ValuesIn copies the
// table, so GetParam() gives a copy of a row and not the table's entry: that is why runs are
// looked up by label and not by the row's address.
class ScriptMistake : public testing::TestWithParam<Mistake> {};

// One body checks each row, and all its checks are EXPECTs: a row that goes wrong shows at once
// how it ended and which text is lacking, each with the program's whole output. The checks go from
// the coarsest to the finest: that the program ended, that it ended by itself, with which status,
// and what it said.
TEST_P(ScriptMistake, EndsInALuaErrorOrGoesOnSafely) {
	const Mistake &m = GetParam();
	// Returns at once for all but the first row; that one starts the programs for the whole
	// selection.
	const ProgramRun &r = run_of(m);
	// Set for a program that had to be stopped at the time limit, which is how a mistake that
	// leads into an endless loop shows. The output up to that point is printed with the failure
	// and often tells how far the script came.
	EXPECT_FALSE(r.timed_out) << m.label << "\n" << r.out;
	// Anything but 0 means that the process was ended by a signal, for instance by a bad memory
	// access or by abort(). The status checked next says something about the script only when the
	// program has ended by itself.
	EXPECT_EQ(r.signal, 0) << m.label << "\n" << r.out;
	if (m.exit_status != 0) {
		// The exact status is asked for and not merely a failure, since a crash handler or a
		// script error on the way out would end with some other number. It shows that the value
		// given to os.exit came through although the engine was in the middle of a call.
		EXPECT_EQ(r.status, m.exit_status) << m.label << "\n" << r.out;
		// os.exit must not return to the script. The check can only catch that if the row's script
		// prints "went on" after its os.exit, so a new row of this kind has to do so, and its
		// expected text must not hold those words itself.
		EXPECT_EQ(r.out.find("went on"), std::string::npos) << m.label << ": the program went on past os.exit\n" << r.out;
	} else {
		// Either end is accepted here: 0 for a script that ran through, 1 for one ended by a Lua
		// error. Which of the two is right for the row follows from its expected text, which is an
		// error's message or something the script prints when it is done. A sanitizer's 86 fails
		// here.
		EXPECT_TRUE(r.status == 0 || r.status == 1) << m.label << ": status " << r.status << "\n" << r.out;
	}
	// A status of 1 alone does not prove a Lua error, since a program can end with 1 for other
	// reasons. "stack traceback" is the heading Lua's own debug.traceback writes, so finding it
	// shows that the error went through the script's error handling.
	if (r.status == 1) {
		EXPECT_NE(r.out.find("stack traceback"), std::string::npos) << m.label << "\n" << r.out;
	}
	// Checked for each kind of row, and the only check that tells the intended refusal from
	// another error: a misspelt method in the row's script would also end with status 1 and a
	// traceback.
	EXPECT_NE(r.out.find(m.expected), std::string::npos) << m.label << "\n" << r.out;
}

// The first argument is the part of SUITE before its slash, and the last one makes the case names
// that run_of matches. Without a naming function the cases would be called by their number, and a
// filter could not pick a mistake by what it is about.
INSTANTIATE_TEST_SUITE_P(Families, ScriptMistake, testing::ValuesIn(mistakes), case_name);

} // namespace
