-- The script class library: classes of Lua tables, derived from script classes or from engine classes, with their construction and finalisation.

-- Running the chunk again keeps the module table and its BaseClass.
class = class or {}
local module = class
local _G = _G

module._global_objects = {}

local BaseClass = module.BaseClass or {}
module.BaseClass = BaseClass
BaseClass[".classname"] = "BaseClass"
BaseClass.__index = BaseClass

-- An argument pack keeps the exact count, trailing nils included.
local function pack(...)
	return { n = select("#", ...), ... }
end

function module.create(mod, name, base)
	local t = _G[name] or {}
	t[".classname"] = name
	t.__index = t
	if type(base) == "string" then
		base = module._global_objects[base]
	end
	if base ~= nil and string.sub(tolua.type(base), 1, 6) == "class " then
		t[".tolua_base"] = base
		t.__alloc__ = module.alloc_tolua_base
		base = nil
	end
	setmetatable(t, base or BaseClass)
	_G[name] = t
	module._global_objects[name] = t
end

function module.alloc_tolua_base(obj, ...)
	return obj[".tolua_base"]:new(...)
end

function module.instance_from_script(script, arg)
	local cls = require(script)
	return cls:new(arg)
end

-- Installed as a class's __index by set_c_instance: the instance itself, then
-- the class chain, then the wrapped engine object.
function module.base__index(t, k)
	local v = rawget(t, k)
	if v ~= nil then
		return v
	end
	v = getmetatable(t)[k]
	if v ~= nil then
		return v
	end
	local ins = rawget(t, ".c_instance")
	if ins ~= nil then
		return ins[k]
	end
	return nil
end

-- One level of construction: the parent's level first, then this class's own __init__.
function module.init_object(cls, obj, args)
	local parent_args = args
	local parent_args_hook = rawget(cls, "__parent_args__")
	if parent_args_hook then
		parent_args = pack(parent_args_hook(obj, unpack(args, 1, args.n)))
	end
	local init_parent = rawget(cls, "__init_parent__")
	if init_parent then
		init_parent(obj, parent_args, cls)
	else
		local replaced = BaseClass.__init_parent__(obj, parent_args, cls)
		if replaced ~= nil then
			obj = replaced
		end
	end
	local init = rawget(cls, "__init__")
	if init then
		init(obj, unpack(args, 1, args.n))
	end
	return obj
end

function module.finalize(obj)
	local t = obj
	if type(obj) == "userdata" then
		t = tolua.getpeer(obj)
	end
	if type(t) ~= "table" then
		return
	end
	local cls = getmetatable(t)
	while cls do
		local finalizer = rawget(cls, "__finalize__")
		if finalizer then
			finalizer(obj)
		end
		cls = getmetatable(cls)
	end
end

function BaseClass.new(cls, ...)
	return cls:new_instance(nil, ...)
end

function BaseClass.new_instance(cls, given, ...)
	local obj = cls:__alloc_instance(given)
	return cls:__construct_instance(obj, ...)
end

function BaseClass.__alloc_instance(cls, given)
	local t = {}
	local obj = given
	if obj == nil then
		obj = t
	end
	if type(given) == "userdata" then
		tolua.setpeer(given, t)
	end
	-- Asked before t has its class: only the object's own fields and its
	-- engine class can answer.
	if obj._signal_handler == nil then
		t._signal_handler = LuaSignalHandler:create()
	end
	setmetatable(t, cls)
	return obj
end

function BaseClass.__construct_instance(cls, obj, ...)
	local constructed = module.init_object(cls, obj, pack(...))
	if constructed ~= nil then
		obj = constructed
	end
	return obj
end

function BaseClass.set_c_instance(self, ins)
	if ins.tolua__set_instance then
		ins:tolua__set_instance(self)
	end
	tolua.inherit(self, ins)
	getmetatable(self).__index = module.base__index
end

-- The default parent construction: a root class derived from an engine class
-- creates its engine object here, and the Lua table becomes the object's peer.
function BaseClass.__init_parent__(obj, args, cls)
	local parent = getmetatable(cls)
	if parent == nil then
		return obj
	end
	if parent == BaseClass then
		if type(obj) == "table" and obj.__alloc__ then
			local engine_obj = obj:__alloc__(unpack(args, 1, args.n))
			if type(engine_obj) ~= "table" then
				tolua.setpeer(engine_obj, obj)
				if engine_obj.tolua__set_instance then
					engine_obj:tolua__set_instance(engine_obj)
				end
			end
			obj = engine_obj
		end
		return obj
	end
	return module.init_object(parent, obj, args)
end

function BaseClass.__finalize__(self)
	local handler = self._signal_handler
	if handler then
		handler:clear_connections()
	end
end

function BaseClass.__init__(self)
end

setmetatable(module, { __call = module.create })

return module
