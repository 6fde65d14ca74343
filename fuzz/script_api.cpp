// Fuzz target: the script API driven by generated call sequences (make objects, call their functions with values from a pool that holds deleted objects, nil and far-out numbers, set their members, delete, collect, and the mechanisms around deletes, steps, wide trees and views); a crash, a leak or undefined behaviour is what it finds.
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "lua/lua_manager.h"
#include "os/memory.h"

// The input is a program of steps read by the driver below, one byte each
// (its value modulo the step count) and its operands, bytes that pick from
// lists modulo their length:
//   MAKE c n a... k    an object of the c-th class, made with n (mod 4)
//                      arguments from the pool (none when they fit no
//                      constructor), left to the script (k even) or to the
//                      collector; it joins the pool
//   CALL o f n a...    the f-th function of the o-th pool value's class with
//                      the value as 'self' and n (mod 4) pool arguments; the
//                      results join the pool
//   STATIC c f n a...  the f-th function of the c-th class table, as above
//   DELETE o           o:delete()
//   FORGET o           the pool lets go of the value
//   COLLECT            a full collection
//   OVERRIDE o f v     a script instance whose function f (a hook name)
//                      answers the pool value v, or deletes o, or raises
//   MEMBER o m v i     the m-th member of the o-th pool value's class set to
//                      the pool value v and read back; an array member is
//                      also read at the pool value i as its index
//   PREDELETE c h      an object of the c-th hook class whose predelete
//                      override allocates (h odd: and collects), deleted
//   CONTACT h          a ball dropped on a floor in a world whose contact
//                      override deletes (h mod 3) the floor, the ball or
//                      nothing, stepped
//   WIDE n             a node given 8 * (n mod 32 + 1) children of one name
//   VIEWS v            the v-th view of a type without a class, read twice
// Every step runs protected: a Lua error is an answer, not a finding. The
// pool starts with numbers (NaN, infinities and ones no integer type holds
// among them), strings, a table and a function, and never holds more than 64
// values; a program has at most 96 steps. (The first eight step kinds keep
// their numbers: inputs written for them mean what they meant.)
namespace {

const char *const DRIVER = R"lua(
local input = ...
local pos = 0
local function byte()
	pos = pos + 1
	return string.byte(input, pos)
end

local classes = {
	'Quat', 'Face3', 'Plane', 'Vector3', 'Matrix4', 'Rect3', 'Color', 'Image', 'Spline',
	'List_int_', 'List_String_', 'List_IAPI__PropertyInfo_', 'List_IAPI__MethodInfo_', 'List_IAPIRef_',
	'Table_String_Variant_', 'DVector_Uint8_', 'DVector_int_', 'DVector_Variant_',
	'IAPIData', 'Lua__IAPIData', 'Lua__IAPI', 'InputEvent', 'VideoMode', 'IObjOnDemand',
	'FileAccessMemory', 'Lua__FileAccess', 'Lua__SQL_Client', 'IAPI_DB_SQL', 'ConfigFile',
	'Lua__Serializer', 'Lua__Deserializer', 'Serializer_File', 'Deserializer_File',
	'LuaSignalHandler', 'KeycodeTranslator',
}
local nested = { { 'Digest', MD5Checksum.Digest }, { 'MethodInfo', IAPI.MethodInfo },
	{ 'Pair', Table_String_Variant_.Pair }, { 'ParamInfo', IAPI.MethodInfo.ParamInfo },
	{ 'PropertyHint', IAPI.PropertyHint }, { 'PropertyInfo', IAPI.PropertyInfo } }
local class_tables = {}
for _, name in ipairs(classes) do
	if type(_G[name]) == 'table' then
		class_tables[#class_tables + 1] = _G[name]
	end
end
for _, n in ipairs(nested) do
	class_tables[#class_tables + 1] = n[2]
end
-- Classes bound later come last, so that the places above stay where they are.
local later = { 'Variant', 'List_Variant_', 'DVector_real_t_', 'ConvexGroup', 'ConvexPolygonVolume', 'PlaneVolume',
	'SphereVolume', 'Lua__Volume', 'Lua__Surface', 'Lua__Mesh', 'Lua__Texture', 'Lua__Material', 'Lua__Light',
	'Lua__Skeleton', 'Lua__Script', 'Lua__ConfigApi', 'Lua__MainLoop', 'LuaSignal', 'LuaSlot', 'IAPI_Persist',
	'VariantFile' }
for _, name in ipairs(later) do
	if type(_G[name]) == 'table' then
		class_tables[#class_tables + 1] = _G[name]
	end
end
-- The GUI's layouts, labels, ranges and timers, with the frames and points they take.
local later_gui = { 'Range', 'BoxContainer', 'VBoxContainer', 'HBoxContainer', 'FixedContainer', 'CenterContainer',
	'GridContainer', 'StackContainer', 'Label', 'Lua__Label', 'Lua__BoxContainer', 'Widget', 'Point' }
for _, name in ipairs(later_gui) do
	if type(GUI) == 'table' and type(GUI[name]) == 'table' then
		class_tables[#class_tables + 1] = GUI[name]
	end
end
if type(GUI_Timer) == 'table' then
	class_tables[#class_tables + 1] = GUI_Timer
end
-- The choice widgets: tab bars, button groups and their records, check buttons and menu entries.
local later_choices = { 'TabBar', 'Lua__TabBar', 'ButtonGroup', 'CheckButton', 'Lua__CheckButton', 'MenuButton',
	'Lua__MenuButton', 'Button' }
for _, name in ipairs(later_choices) do
	if type(GUI) == 'table' and type(GUI[name]) == 'table' then
		class_tables[#class_tables + 1] = GUI[name]
	end
end
if type(GUI) == 'table' and type(GUI.ButtonGroup) == 'table' and type(GUI.ButtonGroup.ButtonList) == 'table' then
	class_tables[#class_tables + 1] = GUI.ButtonGroup.ButtonList
end
-- The list and its script subclass.
local later_lists = { 'List', 'Lua__List' }
for _, name in ipairs(later_lists) do
	if type(GUI) == 'table' and type(GUI[name]) == 'table' then
		class_tables[#class_tables + 1] = GUI[name]
	end
end

-- Functions that wait, touch files, the network, the clipboard or raw memory,
-- or end the program are left out: their findings would not be the API's.
local left_out = { open = true, save = true, set_path = true, load = true, wait = true, run = true, delay = true,
	lock = true, execute = true, clipget = true, clipput = true, print_clip = true, connect_to_host = true,
	load_from_file = true, set_as_default = true, debug_print_all_memory = true, tolua__set_instance = true }

-- The names along a class's metatable chain that names_in(mt, add) adds, once
-- each, in a fixed order.
local function names_along(t, names_in)
	local names = {}
	local seen = {}
	local function add(k)
		if not seen[k] then
			seen[k] = true
			names[#names + 1] = k
		end
	end
	local mt = t
	while type(mt) == 'table' and not seen[mt] do
		seen[mt] = true
		names_in(mt, add)
		mt = getmetatable(mt)
	end
	table.sort(names)
	return names
end

-- The functions of a class table.
local function functions_of(t)
	return names_along(t, function(mt, add)
		for k, v in pairs(mt) do
			if type(k) == 'string' and type(v) == 'function' and string.sub(k, 1, 1) ~= '.' and
					string.sub(k, 1, 2) ~= '__' and not left_out[k] then
				add(k)
			end
		end
	end)
end

-- The members of a class (what its ".set" and ".get" tables name).
local function members_of(t)
	return names_along(t, function(mt, add)
		for _, field in ipairs({ '.set', '.get' }) do
			local members = rawget(mt, field)
			if type(members) == 'table' then
				for k in pairs(members) do
					if type(k) == 'string' then
						add(k)
					end
				end
			end
		end
	end)
end

local pool = { n = 0 }
-- What 'new' made is the script's to delete (tolua++ gives it no collector):
-- deleted when the program ends, so that only the engine's leaks are found.
local made = {}
local function add(v)
	if pool.n < 64 then
		pool.n = pool.n + 1
		pool[pool.n] = v
	end
end
local function pick()
	local b = byte() or 0
	if pool.n == 0 then
		return nil
	end
	return pool[b % pool.n + 1]
end
local function args(n)
	local a = { n = n }
	for i = 1, n do
		a[i] = pick()
	end
	return a
end

for _, v in ipairs({ 0, 1, 2, 3, -1, 7, 255, 65536, 0.5, 1e9, -1e9, '', 'a', 'res://x', 'k', true, false }) do
	add(v)
end
add({})
add(function() return 1 end)
add(0 / 0)
for _, v in ipairs({ 1 / 0, -1 / 0, 1e300, 2 ^ 31, 2 ^ 32, 2 ^ 63, -2 ^ 63 - 2 ^ 12 }) do
	add(v)
end

local hooks = { 'get', 'set', 'get_property_list', 'get_property_hint', 'get_8', 'eof_reached', 'query',
	'cursor_is_at_end', 'cursor_next', 'cursor_get_column', 'add_string', 'get_string', 'serialize', 'get_type' }

-- Hook classes whose predelete scripts override, and views of types without a
-- class of their own, each read twice from one owner.
local predelete_classes = { 'Lua__Node', 'Lua__Texture', 'Lua__Mesh', 'Lua__Light', 'Lua__Material', 'Lua__Skeleton',
	'Lua__Surface', 'Lua__Volume', 'Lua__IAPIData', 'Lua__Script' }
local views = {
	function() local m = Quorvel.Map(2, 2, 1, 1, 1) return m, m.get_item_map end,
	function() local d = IAPIData() return d, function(o) return o.property_changed_signal end end,
	function() local b = RigidBody(SphereVolume(1), 1) return b, function(o) return o.transform_changed end end,
}

local extra_steps = {
	function(byte) -- PREDELETE
		local name = predelete_classes[(byte() or 0) % #predelete_classes + 1]
		local collect = (byte() or 0) % 2 == 1
		pcall(function()
			local o = _G[name]()
			o:tolua__set_instance({ predelete = function(self)
				local t = {}
				for i = 1, 64 do
					t[i] = { i, tostring(i) }
				end
				if collect then
					collectgarbage('collect')
				end
			end })
			o:delete()
		end)
	end,
	function(byte) -- CONTACT
		local how = (byte() or 0) % 3
		pcall(function()
			local world = Physics()
			local floor = StaticBody(ConvexPolygonVolume(Vector3(5, 0.5, 5)))
			local ball = Lua__RigidBody(SphereVolume(0.5), 1)
			local m = Matrix4()
			m:set_translation(Vector3(0, 0.9, 0))
			ball:set_transform(m)
			ball:tolua__set_instance({ notify_contact = function(self, other)
				if how == 0 then
					pcall(function() floor:delete() end)
				elseif how == 1 then
					pcall(function() ball:delete() end)
				end
			end })
			world:register_body(floor)
			world:register_body(ball)
			for i = 1, 4 do
				world:process(1 / 60)
			end
			world:delete()
		end)
	end,
	function(byte) -- WIDE
		local n = 8 * ((byte() or 0) % 32 + 1)
		pcall(function()
			local parent = Node()
			for i = 1, n do
				parent:add_child(Node())
			end
			add(parent)
		end)
	end,
	function(byte) -- VIEWS
		local make = views[(byte() or 0) % #views + 1]
		pcall(function()
			local owner, read = make()
			local a = read(owner)
			collectgarbage('collect')
			local b = read(owner)
			add(a)
			add(b)
			add(owner)
		end)
	end,
}

local function call(f, self, a, name)
	local results = { pcall(f, self, unpack(a, 1, a.n)) }
	if results[1] then
		for i = 2, #results do
			add(results[i])
			if name == 'new' and type(results[i]) == 'userdata' then
				made[#made + 1] = results[i]
			end
		end
	end
end

local steps = 0
while steps < 96 do
	local s = byte()
	if not s then
		break
	end
	steps = steps + 1
	s = s % 12
	if s >= 8 then
		extra_steps[s - 7](byte)
	elseif s == 0 then
		local t = class_tables[(byte() or 0) % #class_tables + 1]
		local a = args((byte() or 0) % 4)
		local make = (byte() or 0) % 2 == 0 and 'new' or 'new_local' -- left to the script, or to the collector
		local ok, v = pcall(function() return t[make](t, unpack(a, 1, a.n)) end)
		if not ok then
			ok, v = pcall(function() return t[make](t) end) -- the arguments fit no constructor
		end
		if ok then
			add(v)
			if make == 'new' and type(v) == 'userdata' then
				made[#made + 1] = v
			end
		end
	elseif s == 1 then
		local o = pick()
		local t = type(o) == 'userdata' and getmetatable(o)
		if t then
			local names = functions_of(t)
			local name = names[(byte() or 0) % math.max(#names, 1) + 1]
			local f = name and t[name]
			if type(f) == 'function' then
				call(f, o, args((byte() or 0) % 4), name)
			end
		end
	elseif s == 2 then
		local t = class_tables[(byte() or 0) % #class_tables + 1]
		local names = functions_of(t)
		local name = names[(byte() or 0) % math.max(#names, 1) + 1]
		local f = name and t[name]
		if type(f) == 'function' then
			call(f, t, args((byte() or 0) % 4), name)
		end
	elseif s == 3 then
		local o = pick()
		if type(o) == 'userdata' then
			pcall(function() o:delete() end)
		end
	elseif s == 4 then
		local i = (byte() or 0) % math.max(pool.n, 1) + 1
		if pool.n > 0 then
			pool[i] = pool[pool.n]
			pool[pool.n] = nil
			pool.n = pool.n - 1
		end
	elseif s == 5 then
		collectgarbage('collect')
	elseif s == 7 then
		local o = pick()
		local mt = type(o) == 'userdata' and getmetatable(o)
		local names = mt and members_of(mt) or {}
		local name = names[(byte() or 0) % math.max(#names, 1) + 1]
		local v = pick()
		local i = pick()
		if name then
			pcall(function() o[name] = v end)
			pcall(function()
				local m = o[name]
				if type(m) == 'table' or type(m) == 'userdata' then
					return m[i]
				end
			end)
		end
	else
		local o = pick()
		local hook = hooks[(byte() or 0) % #hooks + 1]
		local answer = pick()
		local how = (byte() or 0) % 3
		if type(o) == 'userdata' then
			pcall(function()
				o:tolua__set_instance({ [hook] = function(self)
					if how == 1 then
						o:delete()
					elseif how == 2 then
						error('raised by the override')
					end
					return answer
				end })
			end)
		end
	end
end
pool = nil
-- An object another keeps cannot be deleted before its keeper is gone, and a
-- keeper left to the collector lets go one cycle after its finaliser ran: the
-- rounds delete what they can, collect twice when they delete nothing, and end
-- when that frees nothing more either. A class without delete leaves its
-- objects to the collector (tolua.takeownership, as a script would have to).
local function delete_round()
	local deleted = false
	for i = #made, 1, -1 do
		local o = made[i]
		local has_delete = pcall(function() return assert(o.delete) end)
		if not has_delete then
			pcall(tolua.takeownership, o)
			table.remove(made, i)
			deleted = true
		elseif pcall(function() o:delete() end) then
			table.remove(made, i)
			deleted = true
		end
	end
	return deleted
end
local collected = false
while #made > 0 do
	if delete_round() then
		collected = false
	elseif collected then
		break
	else
		collectgarbage('collect')
		collectgarbage('collect')
		collected = true
	end
end
)lua";

lua_State *L = nullptr;
int driver_ref = LUA_NOREF;

// The driver's steps as bytes, for the seeds.
struct ProgramWriter {
	fuzz::Bytes bytes;
	ProgramWriter &u8(int p_value) {
		bytes.push_back((uint8_t)p_value);
		return *this;
	}
};

enum Step {
	STEP_MAKE,
	STEP_CALL,
	STEP_STATIC,
	STEP_DELETE,
	STEP_FORGET,
	STEP_COLLECT,
	STEP_OVERRIDE,
	STEP_MEMBER,
	STEP_PREDELETE,
	STEP_CONTACT,
	STEP_WIDE,
	STEP_VIEWS,
};

// Positions in the driver's pool and class list.
enum {
	POOL_65536 = 7,
	POOL_NAN = 19,
	POOL_INFINITY = 20,
	POOL_MINUS_INFINITY = 21,
	POOL_1E300 = 22,
	POOL_FIRST_MADE = 27, // objects made by the program follow the starting values
	CLASS_FACE3 = 1,
	CLASS_COLOR = 6,
	CLASS_LIST_INT = 9,
	CLASS_LUA_IAPIDATA = 19,
	CLASS_PROPERTY_INFO = 40, // the last of the nested classes, after the 35 named ones
};

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	LuaManager *manager = memnew(LuaManager); // the script API, kept until the process ends
	L = manager->get_lua_state();
	if (luaL_loadbuffer(L, DRIVER, strlen(DRIVER), "=script api driver") == 0) {
		driver_ref = luaL_ref(L, LUA_REGISTRYINDEX);
	}
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	const int first = POOL_FIRST_MADE;
	ProgramWriter use_after_delete; // a quaternion, deleted, then given to another's dot
	use_after_delete.u8(STEP_MAKE).u8(0).u8(0).u8(0).u8(STEP_MAKE).u8(0).u8(0).u8(1);
	use_after_delete.u8(STEP_DELETE).u8(first).u8(STEP_CALL).u8(first + 1).u8(0).u8(1).u8(first);
	p_writer.seed("use_after_delete", use_after_delete.bytes);

	ProgramWriter views; // a list, an iterator, the list cleared, the iterator used
	views.u8(STEP_MAKE).u8(CLASS_LIST_INT).u8(0).u8(0);
	for (int f = 0; f < 24; f++) {
		views.u8(STEP_CALL).u8(first).u8(f).u8(1).u8(1).u8(STEP_CALL).u8(first + 1).u8(f).u8(0);
	}
	views.u8(STEP_COLLECT);
	p_writer.seed("list_views", views.bytes);

	ProgramWriter overrides; // a script object whose hooks delete it or raise
	overrides.u8(STEP_MAKE).u8(CLASS_LUA_IAPIDATA).u8(0).u8(1);
	for (int h = 0; h < 14; h++) {
		overrides.u8(STEP_OVERRIDE).u8(first).u8(h).u8(h).u8(h % 3).u8(STEP_CALL).u8(first).u8(h * 3).u8(2).u8(10).u8(11);
	}
	p_writer.seed("overrides", overrides.bytes);

	// Numbers that no integer or enum type holds, where scripts give numbers.
	const int far_out[] = { POOL_1E300, POOL_NAN, POOL_MINUS_INFINITY, POOL_65536, POOL_INFINITY };
	ProgramWriter enum_arguments; // property descriptions made with a far-out type
	for (int v : far_out) {
		enum_arguments.u8(STEP_MAKE).u8(CLASS_PROPERTY_INFO).u8(1).u8(v).u8(1);
	}
	p_writer.repro("enum_argument_out_of_range", enum_arguments.bytes);

	ProgramWriter members; // every member of a colour and a property description set far out
	members.u8(STEP_MAKE).u8(CLASS_COLOR).u8(0).u8(1).u8(STEP_MAKE).u8(CLASS_PROPERTY_INFO).u8(0).u8(1);
	for (int object = first; object < first + 2; object++) {
		for (int m = 0; m < 4; m++) {
			for (int v : far_out) {
				members.u8(STEP_MEMBER).u8(object).u8(m).u8(v).u8(0);
			}
		}
	}
	p_writer.repro("members_out_of_range", members.bytes);

	ProgramWriter predeletes; // every predelete class, allocating and collecting
	for (int c = 0; c < 10; c++) {
		predeletes.u8(STEP_PREDELETE).u8(c).u8(c);
	}
	p_writer.repro("predelete_allocates", predeletes.bytes);

	ProgramWriter views_twice; // each view of a class-less type, read twice
	for (int v = 0; v < 3; v++) {
		views_twice.u8(STEP_VIEWS).u8(v);
	}
	views_twice.u8(STEP_COLLECT);
	p_writer.repro("classless_views_twice", views_twice.bytes);

	ProgramWriter wide; // two wide trees of one name
	wide.u8(STEP_WIDE).u8(31).u8(STEP_WIDE).u8(7).u8(STEP_COLLECT);
	p_writer.seed("wide_trees", wide.bytes);

	ProgramWriter contacts; // contact overrides that delete the floor, their own body, or nothing
	for (int h = 0; h < 3; h++) {
		contacts.u8(STEP_CONTACT).u8(h);
	}
	p_writer.repro("contact_deletes", contacts.bytes);

	ProgramWriter indices; // a face's vertex array read at far-out indices
	indices.u8(STEP_MAKE).u8(CLASS_FACE3).u8(0).u8(1);
	for (int i : far_out) {
		indices.u8(STEP_MEMBER).u8(first).u8(0).u8(0).u8(i);
	}
	p_writer.repro("array_index_out_of_range", indices.bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (driver_ref == LUA_NOREF) {
		return 0;
	}
	int top = lua_gettop(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, driver_ref);
	lua_pushlstring(L, (const char *)p_data, p_size);
	lua_pcall(L, 1, 0, 0);
	lua_settop(L, top);
	// Everything the input made goes now, so that no object outlives its input.
	lua_gc(L, LUA_GCCOLLECT, 0);
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}
