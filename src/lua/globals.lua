-- Global functions the engine and the scripts rely on: tracebacks, require with its cache, script instances, signal slots and the GUI builder.

local _G = _G

-- Handed to this chunk by the engine: its one rule for a name used as given
-- (an absolute path, a drive letter, a three-letter prefix such as "tex://"),
-- the test of an error that is raised again after its traceback was
-- printed, and the part of an error's text that is printed (a long text is
-- cut and marked).
local script_path_is_rooted, error_is_reported, error_text = ...

weak_val_mt = { __mode = "v" }
weak_key_mt = { __mode = "k" }

-- An argument pack keeps the exact count, trailing nils included.
local function pack(...)
	return { n = select("#", ...), ... }
end

-- The call's own arguments first, then the bound ones.
local function join(first, second)
	local all = { n = first.n + second.n }
	for i = 1, first.n do
		all[i] = first[i]
	end
	for i = 1, second.n do
		all[first.n + i] = second[i]
	end
	return all
end

-- Error reporting ------------------------------------------------------------

function print_traceback(e)
	-- An override's error raised again in the script that called into the
	-- engine: its traceback was printed where it happened.
	if error_is_reported(e) then
		return
	end
	-- Only the first part of a long text is printed: the traceback and print
	-- would each copy the whole of it.
	local message = error_text(e)
	local co = coroutine.running()
	local text
	if co then
		text = debug.traceback(co, message)
	else
		text = debug.traceback(message)
	end
	-- A value that is no string comes back as it is, and prints as its text.
	if type(text) ~= "string" then
		text = error_text(tostring(text))
	end
	print(text)
end

function ERROR(msg)
	-- The script's own message, printed whole as print would print it (a
	-- string as it is, byte for byte); only errors the engine reports are cut.
	local text = type(msg) == "string" and msg or tostring(msg)
	print(debug.traceback("ERROR: " .. text))
end

-- Script loading ---------------------------------------------------------------

-- Script name to what its chunk returned (true for nil or false); a returned
-- table or function stays only while something else holds it.
_global_scripts = setmetatable({}, { __mode = "v" })

-- Scripts run with a fresh environment read the globals through it.
local fresh_env_mt = { __index = _G }

local function full_script_name(name)
	-- string.sub keeps a string or number whole and raises for anything else.
	if script_path_is_rooted(string.sub(name, 1)) then
		return name
	end
	return "res://" .. name
end

-- Messages name a script by the path its author wrote, without "res://".
local function author_chunk_name(fullname)
	if string.sub(fullname, 1, 6) == "res://" then
		return "@" .. string.sub(fullname, 7)
	end
	return "@" .. fullname
end

local function run_script_chunk(fullname, chunk, new_env)
	if new_env then
		setfenv(chunk, setmetatable({}, fresh_env_mt))
	end
	local result = chunk()
	if result then
		_global_scripts[fullname] = result
	else
		_global_scripts[fullname] = true
	end
	return result
end

function require(name, new_env, force)
	local fullname = full_script_name(name)
	if not force and _global_scripts[fullname] ~= nil then
		return _global_scripts[fullname]
	end
	local manager = LuaManager:get_singleton()
	local mode = manager:get_load_mode()

	if mode == LuaManager.MODE_FILESYSTEM or mode == LuaManager.MODE_FILESYSTEM_DATABASE then
		local code, chunk = manager:load_file(fullname, "")
		if code == OK then
			return run_script_chunk(fullname, chunk, new_env)
		end
		-- A file that is there but does not compile: the compiler's message
		-- (file, line, reason) is the one the author needs.
		if code == ERR_FILE_UNRECOGNIZED then
			print(chunk)
			return
		end
	end

	if mode == LuaManager.MODE_DATABASE or mode == LuaManager.MODE_FILESYSTEM_DATABASE then
		local path = (string.gsub(fullname, "res:/", ""))
		local persist = IAPI_Persist:get_singleton()
		local db = persist:get_db()
		local id = OBJ_INVALID_ID
		if db then
			id = db:get_ID(path)
		end
		if id ~= OBJ_INVALID_ID then
			local obj = persist:load(id)
			local code, chunk = manager:load_buffer(obj:get("script_code"):get_byte_array(), author_chunk_name(fullname), "")
			if code == OK then
				return run_script_chunk(fullname, chunk, new_env)
			end
			print(chunk)
			return nil
		end
		print("script " .. path .. " not found in database")
		return nil
	end

	print("file " .. fullname .. " not found")
end

-- Script instances -------------------------------------------------------------

function instance_script(class, owner)
	return class:__alloc_instance(owner)
end

function construct_script(class, instance)
	class:__construct_instance(instance)
end

-- Signals ------------------------------------------------------------------------

-- Holds the connections of receivers without a handler of their own.
_global_signal_handler = LuaSignalHandler:create()

-- The Lua-side slot: a receiver and method (both held weakly) or a plain
-- function, with bound extra arguments.
LuaSlot = {}
LuaSlot.__index = LuaSlot
setmetatable(LuaSlot, {
	__call = function(cls, ...)
		return cls:new(...)
	end,
})

function LuaSlot:new(...)
	local obj = setmetatable({}, self)
	obj:__init__(...)
	return obj
end

function LuaSlot:__init__(receiver, method, ...)
	self.bind = pack(...)
	if receiver ~= nil then
		self.instance = setmetatable({ p = receiver, m = method }, weak_val_mt)
	else
		self.method = method
		self.static = true
	end
	self.coro = coroutine.running()
end

function LuaSlot:call(...)
	local args = join(pack(...), self.bind)
	if self.static then
		if self.method then
			return self.method(unpack(args, 1, args.n))
		end
		return nil
	end
	local receiver = self.instance.p
	local method = self.instance.m
	if receiver == nil and self.collected then
		receiver = next(self.collected)
	end
	if receiver ~= nil then
		if type(method) ~= "function" then
			method = receiver[method]
		end
		return method(receiver, unpack(args, 1, args.n))
	end
	-- The receiver is gone: nothing is called.
	if self.connection then
		self.connection:disconnect()
		return nil
	end
end

LuaSlot.__call = LuaSlot.call

-- For a receiver whose finalisers end the connection (its own signal handler
-- holds it): Lua drops a weak value that names a userdata as soon as it is to
-- be finalised, but keeps a weak key until it is freed, so the receiver still
-- hears what its predelete says before those finalisers run.
function LuaSlot:hear_while_collected()
	local receiver = self.instance and self.instance.p
	if receiver ~= nil then
		self.collected = setmetatable({ [receiver] = true }, weak_key_mt)
	end
end

function LuaSlot:set_connection_collector(value)
	if self.static then
		return
	end
	local receiver = self.instance.p
	if receiver == nil then
		return
	end
	self.collector = setmetatable({ [receiver] = value }, weak_key_mt)
end

-- A signal of Lua's own: slots called in connection order.
LuaSignal = {}
LuaSignal.__index = LuaSignal
setmetatable(LuaSignal, {
	__call = function(cls, ...)
		return cls:new(...)
	end,
})

function LuaSignal:new(...)
	local obj = setmetatable({}, self)
	obj:__init__(...)
	return obj
end

function LuaSignal:__init__()
	self.slot_list = {}
end

function LuaSignal:connect(receiver, method, ...)
	local list = self.slot_list
	list[#list + 1] = LuaSlot(receiver, method, ...)
end

function LuaSignal:emit(...)
	local list = self.slot_list
	for i = 1, #list do
		list[i](...)
	end
end

LuaSignal.__call = LuaSignal.emit

function global_connect_signal(signal, instance, method, ...)
	if signal == nil or method == nil then
		return -1
	end
	local handler = instance._signal_handler or _global_signal_handler
	if handler == nil then
		return -1
	end
	local slot = LuaSlot(instance, method, ...)
	if handler ~= _global_signal_handler then
		slot:hear_while_collected()
	end
	return handler:connect_signal(signal, tolua.type(signal), slot)
end

-- Gives every registered signal type its connect and disconnect.
function add_connect(reg)
	for key, value in pairs(reg) do
		if type(key) == "string" and string.sub(key, 1, 7) == "Signal<" and type(value) == "table" then
			rawset(value, "connect", global_connect_signal)
			rawset(value, "disconnect", global_disconnect_signal)
		end
	end
end

-- GUI construction -------------------------------------------------------------

local gui_reserved_keys = { type = true, add_args = true, init = true, add = true, name = true }

local function make_gui_object(kind)
	if type(kind) == "table" and rawget(kind, 1) ~= nil then
		local args = { n = #kind - 1 }
		for i = 2, #kind do
			args[i - 1] = kind[i]
		end
		return kind[1]:new(unpack(args, 1, args.n))
	end
	return kind:new()
end

local function add_to_parent(obj, parent, root, tree)
	local insert_args = {}
	local self_pos = 1
	if tree.add_args then
		for i = 1, #tree.add_args do
			insert_args[i] = tree.add_args[i]
		end
		self_pos = tree.add_args.self_pos or 1
	end
	table.insert(insert_args, self_pos, obj)
	if type(tree.add) == "function" then
		tree.add(obj, parent, root, tree)
	else
		parent:add(unpack(insert_args, 1, table.maxn(insert_args)))
	end
end

local function name_in_root(root, name, obj)
	local existing = root[name]
	if existing == nil then
		root[name] = obj
		return
	end
	if type(existing) ~= "table" then
		existing = { existing }
		root[name] = existing
	end
	existing[#existing + 1] = obj
end

function load_gui(root, tree, parent)
	if type(tree) == "string" then
		tree = { type = { GUI.Label, tree } }
	end
	local obj
	if tree.type then
		obj = make_gui_object(tree.type)
		if parent then
			add_to_parent(obj, parent, root, tree)
		end
		if tree.name then
			name_in_root(root, tree.name, obj)
		end
	else
		obj = parent
	end
	for key, value in pairs(tree) do
		if type(key) == "string" and not gui_reserved_keys[key] then
			obj[key] = value
		end
	end
	for i = 1, #tree do
		load_gui(root, tree[i], obj)
	end
	if type(tree.init) == "function" then
		tree.init(obj, parent, root, tree)
	end
	return obj
end

-- Every container class inherits add: several children through add_frame, one through set_frame.
rawset(GUI.Container, "add", function(container, frame, ...)
	if container.add_frame then
		container:add_frame(frame, ...)
	else
		container:set_frame(frame, ...)
	end
	return frame
end)

-- From here on print and every other user of tostring give Variant texts.
old_tostring = tostring
tostring = variant_tostring
