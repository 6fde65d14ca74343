// Fuzz target: the script API driven by generated call sequences (make objects, call their functions with values from a pool that holds deleted objects, nil and far-out numbers, set their members, delete, collect, and the mechanisms around deletes, steps, wide trees and views); a crash, a leak or undefined behaviour is what it finds.
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "lua/lua_manager.h"
#include "lua/lua_pending_error.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"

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
//   GUI_SELF_DELETE k s d n e...
//                      a window over a script painter holding a witness
//                      field and a box with the k-th widget, whose s-th
//                      signal has a slot that deletes (d mod 5) the widget,
//                      its box, the root, the window or nothing; then n (mod
//                      24) + 1 events through the window, each a key (letters,
//                      digits, Backspace, Return, arrows, Tab...), a click at
//                      a place from the bytes, or the focus given to the
//                      widget; then the window goes on (draws, and a word is
//                      typed into the witness)
//   WORLD_DELETE w h a b c t
//                      c (mod 4) + 2 script balls on a floor in a world (w
//                      even) or a bare broad phase, whose integrate_forces
//                      override, a slot of the narrow_pair_created_signal or a
//                      get_aabb override (h mod 3) deletes (a mod 6) the
//                      world, the broad phase, the b-th body, steps the world
//                      again, collects, or does nothing; stepped t (mod 4) + 1
//                      times
//   METATABLE o f x g n a...
//                      the o-th pool value given (f mod 4) the metatable of
//                      the pool value x, the x-th class, or none, or cast to
//                      the x-th class name; then the g-th function of its
//                      class called on it with n (mod 4) pool arguments
//   RAW_ACCESSOR c m k s o v i
//                      the m-th member accessor of the c-th class, taken raw
//                      from its '.get' or '.set' table (k mod 4: get, set, an
//                      array's read or write), called with (s mod 4) the pool
//                      value o, a table naming it as owner or as object, or
//                      another class's array as self, v as the value and i as
//                      the index
//   OVERRIDE_ERROR r c e [v]
//                      an override that raises the e-th (mod 6) error value
//                      (a text, a table, nil, a number, the pool value v, or
//                      an error of Lua's own after picking v), met by
//                      the r-th route through a bound call (a hint, a
//                      serializer, a body's forces or box, a painter's font),
//                      called (c mod 4) under pcall, in a coroutine, in a
//                      signal slot or in another override; then a bound call
//                      that must see no error
//   WRONG_CAST m t g n a...
//                      an object of the m-th maker (engine objects, hook
//                      objects, a tree's child, a frame read back from its box
//                      as a GUI::Frame, or the pool value that picks) cast to
//                      the t-th class name (subclasses beside and below it,
//                      hook classes); then the g-th function of what the cast
//                      answers called on it with n (mod 4) pool arguments
//   MOVED_EVENT a b f k n o
//                      the f-th class event or the collector of the a-th
//                      class put into the b-th class's metatable (or a
//                      newproxy's); k (mod 4): only that, or with a collector
//                      event there that keeps what Lua collects (and passes it
//                      on or not), or a live object of the b-th class taken
//                      out of its table of userdata by address and given to
//                      the moved function; then n (mod 8) objects of the b-th
//                      class made, collected, the kept ones given to the
//                      moved function and read; the metatable put back
// Every step runs protected: a Lua error is an answer, not a finding. The
// pool starts with numbers (NaN, infinities and ones no integer type holds
// among them), strings, a table and a function, and never holds more than 64
// values; a program has at most 96 steps. (The first eight step kinds keep
// their numbers: inputs written for them mean what they meant.) A step never
// leaves a metatable on a type that has one for all its values.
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

-- A script painter that draws nothing, so that windows lay out and draw over it.
local function noop() end
local function answers(v)
	return function() return v end
end
local function new_painter(extra)
	local p = GUI.Lua__Painter()
	local instance = { set_local_rect = noop, set_clip_rect = noop, has_clip_rect = answers(false),
		get_clip_rect = function() return GUI.Rect() end, get_local_rect = function() return GUI.Rect() end,
		draw_rect = noop, draw_fill_rect = noop, load_bitmap = answers(-1), create_bitmap = answers(-1),
		get_bitmap_pixel = function() return GUI.Color() end, set_bitmap_pixel = noop, is_bitmap_valid = answers(false),
		draw_bitmap = noop, draw_line = noop, draw_tiled_bitmap = noop, get_bitmap_size = function() return GUI.Point() end,
		remove_bitmap = noop, update_screen = noop, update_screen_rect = noop,
		get_display_size = function() return GUI.Point(200, 150) end, set_cursor_pos = noop,
		get_fullscreen_mode_count = answers(0), get_fullscreen_mode = function() return GUI.Point() end,
		set_fullscreen = noop, is_fullscreen = answers(false), set_key_repeat = noop, get_key_repeat_rate = answers(0),
		get_key_repeat_delay = answers(0), set_window_icon = noop, set_cursor_visible = noop,
		set_default_cursor_bitmap = noop, set_cursor_bitmap = noop, set_display_title = noop }
	for k, v in pairs(extra or {}) do
		instance[k] = v
	end
	p:tolua__set_instance(instance)
	return p
end
-- Widgets whose own signals a slot may delete them from, with the frame that
-- takes the keys when it is not the widget.
local function range_signals(...)
	local list = {}
	for _, name in ipairs({ ... }) do
		list[#list + 1] = { name = name }
	end
	list[#list + 1] = { name = 'value_changed_signal', range = true }
	list[#list + 1] = { name = 'range_changed_signal', range = true }
	return list
end
local function named(...)
	local list = {}
	for _, name in ipairs({ ... }) do
		list[#list + 1] = { name = name }
	end
	return list
end
local edit_signals = named('text_changed_signal', 'text_enter_signal', 'lost_focus_signal', 'non_editable_clicked_signal')
local button_signals = named('pressed_signal', 'toggled_signal', 'hover_signal')
local self_deleters = {
	{ make = function() return GUI.LineEdit('ab') end, signals = edit_signals },
	{ make = function() return GUI.LineInput('ab') end, signals = edit_signals },
	{ make = function() return GUI.TextEdit() end, signals = range_signals('text_changed_signal') },
	{ make = function()
		local b = GUI.TabBar()
		b:add_tab('a')
		b:add_tab('b')
		b:add_tab('c')
		return b
	end, signals = named('pre_tab_changed_signal', 'tab_changed_signal') },
	{ make = function()
		local b = GUI.SpinBox()
		b:get_range():set_max(100)
		return b, b:get_line_edit()
	end, signals = range_signals() },
	{ make = function() return GUI.Button('x') end, signals = button_signals },
	{ make = function() return GUI.CheckButton('x') end, signals = button_signals },
	{ make = function()
		local l = GUI.List()
		l:add_string('a')
		l:add_string('b')
		l:add_string('c')
		return l
	end, signals = range_signals('cursor_changed_signal', 'selected_signal', 'activated_signal',
		'selection_changed_signal', 'enter_pressed') },
	{ make = function() return GUI.HSlider() end, signals = range_signals() },
	{ make = function() return GUI.UpDown() end, signals = range_signals() },
	{ make = function() return GUI.HScrollBar() end, signals = range_signals() },
	{ make = function()
		local c = GUI.ComboBox(GUI.ComboBox.MODE_EDIT)
		c:add_string('a')
		c:add_string('b')
		return c, c:get_line_edit()
	end, signals = named('selected_signal') },
	{ make = function()
		local o = GUI.OptionBox('x')
		o:add_item('a')
		o:add_item('b')
		return o
	end, signals = named('selected_signal', 'pre_show_signal', 'pressed_signal') },
}
-- Keys as the window takes them: the character and the key's name.
local keys = { { 120, 'KEY_x' }, { 97, 'KEY_a' }, { 53, 'KEY_5' }, { 32, 'KEY_SPACE' }, { 0, 'KEY_BACKSPACE' },
	{ 0, 'KEY_RETURN' }, { 0, 'KEY_LEFT' }, { 0, 'KEY_RIGHT' }, { 0, 'KEY_UP' }, { 0, 'KEY_DOWN' }, { 0, 'KEY_TAB' },
	{ 0, 'KEY_HOME' }, { 0, 'KEY_END' }, { 0, 'KEY_DELETE' }, { 0, 'KEY_PAGEDOWN' }, { 0, 'KEY_ESCAPE' } }

-- Class names for tolua.cast, in families and across them, and one that is none.
local cast_names = { 'Node', 'IObj', 'IAPI', 'IAPIData', 'Lua__IAPIData', 'Vector3', 'Matrix4', 'Image', 'Plane',
	'Color', 'Quat', 'Face3', 'Rect3', 'Variant', 'GUI::Point', 'GUI::Frame', 'GUI::Widget', 'GUI::LineEdit',
	'GUI::Window', 'GUI::StyleBox', 'Physics', 'RigidBody', 'PhysicsBody', 'ConfigFile', 'FileAccessMemory',
	'List<int>', 'Table<String,Variant>', 'NoSuchType' }

-- The metatables every value of a type shares (strings have one, the others
-- none): what a step changed is put back, so no later step or input sees it.
type_metatable_samples = type_metatable_samples or { 0, true, '', noop, coroutine.create(noop),
	rawget(GUI.StyleBox().bitmap_margins, '.self') }
type_metatables = type_metatables or {}
for i, sample in ipairs(type_metatable_samples) do
	if type_metatables[i] == nil then
		type_metatables[i] = debug.getmetatable(sample) or false
	end
end
local function restore_type_metatables()
	for i, sample in ipairs(type_metatable_samples) do
		if debug.getmetatable(sample) ~= (type_metatables[i] or nil) then
			debug.setmetatable(sample, type_metatables[i] or nil)
		end
	end
	if debug.getmetatable(nil) ~= nil then
		debug.setmetatable(nil, nil)
	end
end

-- Bound calls through which the engine meets an override that raises
-- (the override is given the function that raises).
local override_routes = {
	function(raise) -- a property hint
		local o = Lua__IAPIData()
		o:tolua__set_instance({ get_property_hint = function() raise() end })
		o:get_property_hint('x')
	end,
	function(raise) -- a serializer the engine writes a value to
		local s = Lua__Serializer()
		s:tolua__set_instance({ add_uint8 = noop, add_float = function() raise() end, add_plane = function() raise() end })
		Variant(Plane(1, 0, 0, 1)):serialize(s)
	end,
	function(raise) -- a body's forces in a step
		local w = Physics()
		local b = Lua__RigidBody(SphereVolume(1), 1)
		b:tolua__set_instance({ integrate_forces = function() raise() end })
		w:register_body(b)
		w:process(0.1)
		w:delete()
	end,
	function(raise) -- a body's box as it is registered
		local w = Physics()
		local b = Lua__RigidBody(SphereVolume(1), 1)
		b:tolua__set_instance({ get_aabb = function() raise() end })
		w:register_body(b)
		w:delete()
	end,
	function(raise) -- a painter's font as a window lays out
		local w = GUI.Window(new_painter({ get_font_height = function() raise() end }), nil, GUI.Skin())
		local root = GUI.VBoxContainer()
		w:set_root_frame(root)
		root:add_frame(GUI.Label('x'))
		w:set_size(GUI.Point(100, 100))
		w:delete()
	end,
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
	function(byte) -- GUI_SELF_DELETE
		local kind = self_deleters[(byte() or 0) % #self_deleters + 1]
		local signal = kind.signals[(byte() or 0) % #kind.signals + 1]
		local victim = (byte() or 0) % 5
		local events = (byte() or 0) % 24 + 1
		pcall(function()
			local w = GUI.Window(new_painter(), nil, GUI.Skin())
			local root = GUI.VBoxContainer()
			w:set_root_frame(root)
			local witness = GUI.LineEdit('')
			root:add_frame(witness)
			local box = GUI.VBoxContainer()
			root:add_frame(box)
			local widget, focus = kind.make()
			focus = focus or widget
			box:add_frame(widget)
			pcall(function() w:set_size(GUI.Point(200, 150)) end)
			local gone = { widget, box, root, w }
			local slot = {}
			function slot:go()
				local v = gone[victim + 1]
				if v then
					pcall(function() v:delete() end)
				end
			end
			pcall(function()
				local emitter = widget
				if signal.range then
					emitter = widget:get_range()
				end
				emitter[signal.name]:connect(slot, 'go')
			end)
			pcall(function() w:set_focus(focus) end)
			for i = 1, events do
				local e = (byte() or 0) % 4
				pcall(function()
					if e <= 1 then
						local k = keys[(byte() or 0) % #keys + 1]
						local code = _G[k[2]] or 0
						w:key(k[1], code, true, false, 0)
						w:key(k[1], code, false, false, 0)
					elseif e == 2 then
						local at = GUI.Point((byte() or 0) % 200, (byte() or 0) % 150)
						w:mouse_button(at, 1, true, 0)
						w:mouse_button(at, 1, false, 0)
					else
						w:set_focus(focus)
					end
				end)
			end
			-- The window goes on: it draws, and the witness takes a word.
			pcall(function() w:redraw_all() end)
			pcall(function()
				w:set_focus(witness)
				for _, c in ipairs({ 111, 107 }) do
					w:key(c, c == 111 and KEY_o or KEY_k, true, false, 0)
					w:key(c, c == 111 and KEY_o or KEY_k, false, false, 0)
				end
				assert(witness:get_text() == 'ok')
			end)
			pcall(function() w:delete() end)
		end)
	end,
	function(byte) -- WORLD_DELETE
		local bare = (byte() or 0) % 2 == 1
		local where = (byte() or 0) % 3
		local how = (byte() or 0) % 6
		local which = byte() or 0
		local count = (byte() or 0) % 4 + 2
		local times = (byte() or 0) % 4 + 1
		pcall(function()
			local world = bare and BroadPhase:create() or Physics()
			local bodies = {}
			local armed = false
			local function act()
				if how == 0 then
					pcall(function() world:delete() end)
				elseif how == 1 then
					pcall(function() (bare and world or world:get_broad_phase()):delete() end)
				elseif how == 2 then
					pcall(function() bodies[which % #bodies + 1]:delete() end)
				elseif how == 3 then
					pcall(function() world:process(1 / 60) end)
				elseif how == 4 then
					collectgarbage('collect')
				end
			end
			local floor = StaticBody(ConvexPolygonVolume(Vector3(5, 0.5, 5)))
			local m = Matrix4()
			m:set_translation(Vector3(0, -0.5, 0))
			floor:teleport(m)
			bodies[1] = floor
			for i = 1, count do
				local b = Lua__RigidBody(SphereVolume(0.5), 1)
				local instance = {}
				if where == 0 then
					instance.integrate_forces = function(self, dt)
						act()
						b:RigidBody__integrate_forces(dt)
					end
				elseif where == 2 then
					instance.get_aabb = function(self)
						if armed then
							act()
						end
						return b:RigidBody__get_aabb()
					end
				end
				b:tolua__set_instance(instance)
				m = Matrix4()
				m:set_translation(Vector3((i % 3) * 0.6 - 0.6, 0.45 + math.floor(i / 3) * 0.6, 0))
				b:set_transform(m)
				bodies[#bodies + 1] = b
			end
			if where == 1 then
				local slot = {}
				function slot:made(pair)
					act()
				end
				pcall(function()
					local bp = bare and world or world:get_broad_phase()
					bp.narrow_pair_created_signal:connect(slot, 'made')
				end)
			end
			for _, b in ipairs(bodies) do
				pcall(function() world:register_body(b) end)
			end
			armed = true
			for i = 1, times do
				pcall(function() world:process(1 / 60) end)
			end
			pcall(function() world:delete() end)
		end)
	end,
	function(byte) -- METATABLE
		local v = pick()
		local form = (byte() or 0) % 4
		local x = byte() or 0
		pcall(function()
			if form == 0 then
				local other = pool.n > 0 and pool[x % pool.n + 1]
				debug.setmetatable(v, debug.getmetatable(other))
			elseif form == 1 then
				debug.setmetatable(v, class_tables[x % #class_tables + 1])
			elseif form == 2 then
				debug.setmetatable(v, nil)
			else
				v = tolua.cast(v, cast_names[x % #cast_names + 1])
				add(v)
			end
		end)
		local mt = debug.getmetatable(v)
		local names = type(mt) == 'table' and functions_of(mt) or {}
		local name = names[(byte() or 0) % math.max(#names, 1) + 1]
		local a = args((byte() or 0) % 4)
		if name then
			pcall(function() return mt[name](v, unpack(a, 1, a.n)) end)
		end
		restore_type_metatables()
	end,
	function(byte) -- RAW_ACCESSOR
		local t = class_tables[(byte() or 0) % #class_tables + 1]
		local names = members_of(t)
		local name = names[(byte() or 0) % math.max(#names, 1) + 1]
		local kind = (byte() or 0) % 4
		local self_form = byte() or 0
		local o = pick()
		local v = pick()
		local i = pick()
		if not name then
			return
		end
		pcall(function()
			local field = (kind == 1) and '.set' or '.get'
			local accessor
			local mt = t
			while type(mt) == 'table' and accessor == nil do
				local members = rawget(mt, field)
				accessor = type(members) == 'table' and rawget(members, name) or nil
				mt = getmetatable(mt)
			end
			local self = o
			if self_form % 4 == 1 then
				self = { ['.owner'] = o }
			elseif self_form % 4 == 2 then
				self = { ['.self'] = o }
			elseif self_form % 4 == 3 then
				self = GUI.StyleBox().bitmap_margins -- another class's array
			end
			if type(accessor) == 'function' then
				if kind == 1 then
					accessor(self, v)
				else
					add(accessor(self))
				end
			elseif type(accessor) == 'table' then -- an array's metatable
				if kind == 3 then
					rawget(accessor, '__newindex')(self, i, v)
				else
					add(rawget(accessor, '__index')(self, i))
				end
			end
		end)
	end,
	function(byte) -- OVERRIDE_ERROR
		local route = override_routes[(byte() or 0) % #override_routes + 1]
		local context = (byte() or 0) % 4
		local e = (byte() or 0) % 6
		local value -- the last two pick theirs from the pool
		if e == 0 then
			value = 'raised by the override'
		elseif e == 1 then
			value = {}
		elseif e == 2 then
			value = nil
		elseif e == 3 then
			value = 7
		else
			value = pick()
		end
		local function raise()
			if e == 5 then
				local missing = nil
				return missing.field -- an error of Lua's own
			end
			error(value, 0)
		end
		local function run()
			route(raise)
		end
		pcall(function()
			if context == 0 then
				pcall(run)
			elseif context == 1 then
				pcall(coroutine.wrap(function() pcall(run) run() end))
			elseif context == 2 then
				local d = IAPIData()
				local slot = {}
				function slot:go()
					run()
				end
				d.property_changed_signal:connect(slot, 'go')
				pcall(function() d:call_changed_signal('x') end)
			else
				local outer = Lua__IAPIData()
				outer:tolua__set_instance({ get_property_hint = function()
					run()
				end })
				pcall(outer.get_property_hint, outer, 'x')
			end
		end)
		-- Nothing of it is left for a later call.
		assert(Vector3(1, 2, 3).x == 1)
	end,
}

-- Makers of objects for casts, and class names to cast them to: subclasses
-- beside and below the makers' classes and hook classes among them.
local cast_boxes = {}
local cast_makers = {
	function() return Node() end,
	function() return MeshNode() end,
	function() return Lua__Node() end,
	function() return RigidBody(SphereVolume(1), 1) end,
	function() return Lua__RigidBody(SphereVolume(1), 1) end,
	function() return StaticBody(SphereVolume(1)) end,
	function() return Lua__StaticBody(SphereVolume(1)) end,
	function() return GUI.Label('x') end,
	function() return GUI.Lua__Label('x') end,
	function() return GUI.Button('x') end,
	function() return GUI.CheckButton('x') end,
	function() return Vector3(1, 2, 3) end,
	function() -- a child of a tree, as the tree answers it
		local parent = Node()
		local child = (byte() or 0) % 2 == 0 and Node() or MeshNode()
		child:set_name('c')
		parent:add_child(child)
		cast_boxes[#cast_boxes + 1] = parent
		return parent:get_child('c')
	end,
	function() -- a frame read back from its box, as a GUI::Frame
		local box = GUI.VBoxContainer()
		local kinds = { GUI.Label, GUI.CheckButton, GUI.Lua__Label, GUI.Button }
		box:add_frame(kinds[(byte() or 0) % #kinds + 1]('x'))
		collectgarbage('collect')
		cast_boxes[#cast_boxes + 1] = box
		return box:first_child():get()
	end,
	function() return pick() end,
}
local subclass_names = { 'MeshNode', 'Lua__Node', 'Lua__MeshNode', 'SceneNode', 'VisualNode', 'Node', 'IObj',
	'Lua__RigidBody', 'Lua__StaticBody', 'RigidBody', 'StaticBody', 'PhysicsBody', 'GUI::CustomLabel',
	'GUI::Lua__Label', 'GUI::Label', 'GUI::CheckButton', 'GUI::Lua__CheckButton', 'GUI::Button', 'GUI::Widget',
	'GUI::Frame', 'Vector3', 'const Vector3', 'Lua__IAPIData', 'Image' }

-- Classes whose events and collectors are moved, with a maker of their objects.
local event_classes = {
	{ Vector3, function() return Vector3(1, 2, 3) end },
	{ Image, function() return Image(2, 2, Image.FORMAT_RGBA) end },
	{ Color, function() return Color(1, 2, 3, 4) end },
	{ Plane, function() return Plane(1, 0, 0, 1) end },
	{ Face3, function() return Face3() end },
	{ Matrix4, function() return Matrix4() end },
	{ List_int_, function() return List_int_() end },
	{ Node, function() return Node() end },
	{ IAPIData, function() return IAPIData() end },
	{ Lua__IAPIData, function() return Lua__IAPIData() end },
	{ RigidBody, function() return RigidBody(SphereVolume(1), 1) end },
	{ GUI.Color, function() return GUI.Color(1, 2, 3) end },
	{ GUI.Point, function() return GUI.Point(1, 2) end },
	{ GUI.Label, function() return GUI.Label('x') end },
}
local event_fields = { '.collector', '__gc', '__index', '__newindex', '__call', '__tostring', '__add', '__eq', '__lt',
	'__le', '__len', '__unm', '__concat', '__sub', '__mul' }

-- Takes the userdata out of its class's table of userdata by address.
local function unlist(u)
	local mt = getmetatable(u)
	local ubox = type(mt) == 'table' and rawget(mt, 'tolua_ubox')
	if type(ubox) == 'table' then
		for k, v in pairs(ubox) do
			if v == u then
				ubox[k] = nil
			end
		end
	end
end

extra_steps[#extra_steps + 1] = function(byte) -- WRONG_CAST
	local make = cast_makers[(byte() or 0) % #cast_makers + 1]
	local name = subclass_names[(byte() or 0) % #subclass_names + 1]
	local g = byte() or 0
	local a = args((byte() or 0) % 4)
	pcall(function()
		local object = make()
		add(object)
		local cast = tolua.cast(object, name)
		add(cast)
		local mt = getmetatable(cast)
		local names = type(mt) == 'table' and functions_of(mt) or {}
		local f = names[g % math.max(#names, 1) + 1]
		if f then
			pcall(function() return mt[f](cast, unpack(a, 1, a.n)) end)
		end
	end)
end

extra_steps[#extra_steps + 1] = function(byte) -- MOVED_EVENT
	local from = event_classes[(byte() or 0) % #event_classes + 1]
	local to_index = (byte() or 0) % (#event_classes + 1) + 1
	local field = event_fields[(byte() or 0) % #event_fields + 1]
	local how = (byte() or 0) % 4
	local count = (byte() or 0) % 8
	local o = pick()
	local to = event_classes[to_index] -- nil: a newproxy's metatable
	local proxy = not to and newproxy(true) or nil
	local mt = to and to[1] or getmetatable(proxy)
	local moved = rawget(from[1], field)
	local saved_field, saved_gc, saved_collector = rawget(mt, field), rawget(mt, '__gc'), rawget(mt, '.collector')
	local kept = {}
	pcall(function()
		rawset(mt, field, moved)
		if how == 1 or how == 2 then
			local gc = rawget(mt, '__gc')
			rawset(mt, '__gc', function(u)
				kept[#kept + 1] = u
				if how == 1 and type(gc) == 'function' then
					gc(u)
				end
			end)
		end
		local made = {}
		for i = 1, count do
			pcall(function() made[#made + 1] = to and to[2]() or newproxy(proxy) end)
		end
		if how == 3 and made[1] then
			unlist(made[1])
			kept[#kept + 1] = made[1]
		end
		made = nil
		collectgarbage('collect')
		collectgarbage('collect')
		for _, u in ipairs(kept) do
			if type(moved) == 'function' then
				pcall(moved, u, o)
			end
			-- (what a collector event kept and did not pass on: its class's collector frees it)
			if type(saved_collector) == 'function' then
				pcall(saved_collector, u)
			end
			pcall(function() return u.x, tostring(u), u:get_name() end)
			add(u)
		end
	end)
	rawset(mt, field, saved_field)
	rawset(mt, '__gc', saved_gc)
	collectgarbage('collect')
end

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
	s = s % 19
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
	STEP_GUI_SELF_DELETE,
	STEP_WORLD_DELETE,
	STEP_METATABLE,
	STEP_RAW_ACCESSOR,
	STEP_OVERRIDE_ERROR,
	STEP_WRONG_CAST,
	STEP_MOVED_EVENT,
	STEP_KINDS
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
	// As start-up installs it: without a broad phase a world finds no pairs.
	BroadPhaseBasic::set_as_default();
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

	ProgramWriter self_deletes; // each widget, each of its first signals, each victim, a few keys and clicks
	for (int k = 0; k < 13; k++) {
		for (int victim = 0; victim < 5; victim++) {
			self_deletes.u8(STEP_GUI_SELF_DELETE).u8(k).u8(victim + k).u8(victim).u8(7);
			// x, Backspace, Return, Right, Down, a click in the box, the focus, Tab
			self_deletes.u8(0).u8(0).u8(0).u8(4).u8(1).u8(5).u8(0).u8(7).u8(1).u8(9);
			self_deletes.u8(2).u8(40).u8(30).u8(3).u8(0).u8(10);
		}
	}
	p_writer.seed("gui_self_deletes", self_deletes.bytes);

	ProgramWriter world_deletes; // every place and deed, in a world and a bare broad phase
	for (int where = 0; where < 3; where++) {
		for (int how = 0; how < 6; how++) {
			world_deletes.u8(STEP_WORLD_DELETE).u8(how).u8(where).u8(how).u8(where + 1).u8(2).u8(2);
		}
	}
	p_writer.seed("world_deletes", world_deletes.bytes);

	ProgramWriter metatables; // a colour given other metatables and casts, then called
	metatables.u8(STEP_MAKE).u8(CLASS_COLOR).u8(0).u8(1).u8(STEP_MAKE).u8(CLASS_FACE3).u8(0).u8(1);
	for (int form = 0; form < 4; form++) {
		for (int x = 0; x < 6; x++) {
			const int value[] = { first, first + 1, POOL_NAN, 17, 18, 12 };
			metatables.u8(STEP_METATABLE).u8(value[x]).u8(form).u8(form == 0 ? first + 1 - x % 2 : x * 5).u8(x).u8(1).u8(x);
		}
	}
	p_writer.seed("metatables", metatables.bytes);

	ProgramWriter accessors; // raw accessors of a few classes given each kind of self
	accessors.u8(STEP_MAKE).u8(CLASS_COLOR).u8(0).u8(1);
	for (int c = 0; c < 8; c++) {
		for (int k = 0; k < 4; k++) {
			accessors.u8(STEP_RAW_ACCESSOR).u8(c * 5).u8(k + c).u8(k).u8(c).u8(first).u8(1).u8(2);
		}
	}
	p_writer.seed("raw_accessors", accessors.bytes);

	ProgramWriter override_errors; // every route in every context, with each error value
	for (int r = 0; r < 5; r++) {
		for (int c = 0; c < 4; c++) {
			int e = (r + c) % 6;
			override_errors.u8(STEP_OVERRIDE_ERROR).u8(r).u8(c).u8(e);
			if (e >= 4) {
				override_errors.u8(first + 1); // the error value from the pool
			}
		}
	}
	p_writer.seed("override_errors", override_errors.bytes);

	ProgramWriter passes; // bare broad phases stepped again from their bodies' box overrides
	for (int count = 0; count < 4; count++) {
		passes.u8(STEP_WORLD_DELETE).u8(1).u8(2).u8(3).u8(0).u8(count).u8(count);
	}
	p_writer.repro("broad_phase_stepped_in_its_pass", passes.bytes);

	ProgramWriter casts; // every maker cast to a run of the class names, then a call
	for (int m = 0; m < 15; m++) {
		for (int t = 0; t < 24; t += 5) {
			casts.u8(STEP_WRONG_CAST).u8(m).u8(m % 2).u8(t + m).u8(m * 7).u8(1).u8(first);
		}
	}
	p_writer.seed("wrong_casts", casts.bytes);

	ProgramWriter moved; // collectors and events moved between classes, kept, given live objects
	for (int how = 0; how < 4; how++) {
		for (int a = 0; a < 14; a += 3) {
			moved.u8(STEP_MOVED_EVENT).u8(a).u8((a + 1 + how) % 15).u8(how % 2 == 0 ? 0 : how).u8(how).u8(5).u8(first);
		}
	}
	moved.u8(STEP_MOVED_EVENT).u8(1).u8(0).u8(0).u8(0).u8(7).u8(0); // an Image collector among Vector3s
	moved.u8(STEP_MOVED_EVENT).u8(0).u8(0).u8(1).u8(1).u8(7).u8(0); // a collector event that keeps, passing on
	moved.u8(STEP_MOVED_EVENT).u8(0).u8(0).u8(1).u8(2).u8(7).u8(0); // one that keeps and passes nothing on
	moved.u8(STEP_MOVED_EVENT).u8(0).u8(14).u8(0).u8(3).u8(1).u8(0); // a live object unlisted, into a newproxy's class
	p_writer.seed("moved_events", moved.bytes);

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
	{
		// The driver runs as the engine runs a script: an override's error
		// waits for it, and one it leaves unraised ends with its input.
		LuaPendingError::Entry entry;
		lua_pcall(L, 1, 0, 0);
	}
	lua_settop(L, top);
	// Everything the input made goes now, so that no object outlives its input.
	lua_gc(L, LUA_GCCOLLECT, 0);
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}
