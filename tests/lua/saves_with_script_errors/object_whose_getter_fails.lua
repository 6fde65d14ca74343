-- Loaded before each store's own script: an object whose getter override answers its property 'b' with the marker of the last prepare (prepare('raise') makes that getter raise, prepare('caught') makes it raise and catch an error there and go on), the failures and handled errors that every store's script code shares, and what the object databases' cases share.
raised = 0
handled = 0
inner_answers = {}
local mode
marker = nil

-- An object whose getter override raises the message: its get, called
-- through the engine, hands that error back to the script that called it.
function object_whose_override_raises(message)
	local d = Lua__IAPIData()
	d:tolua__set_instance({
		get = function(self, path)
			error(message, 0)
		end,
	})
	return d
end

-- How script code that a save calls fails in the modes that raise: 'raise'
-- raises the message itself; 'raise_through_override' calls an object's
-- getter whose override raises it, and lets the error pass.
function fail(m, message)
	if m == 'raise_through_override' then
		object_whose_override_raises(message):get('volume')
	end
	error(message, 0)
end

-- The scripts that the loading modes name, in the resources folder.
local function write_script(name, text)
	local f = io.open(folder .. '/' .. name, 'w')
	f:write(text)
	f:close()
end
write_script('raising.lua', "error('the loaded chunk failed', 0)\n")
write_script('broken.lua', "return {\n")

-- A settings file of its own whose write slot raises: its save answers an
-- error to the script code that called it.
local inner = ConfigFile(FileAccess:create())
inner:set_path(folder .. '/inner.cfg')
local inner_writer = {}
function inner_writer:write()
	error('the inner write slot failed', 0)
end
inner.write_entry_signal:connect(inner_writer, 'write')

-- A settings file whose read slot raises: each load drops that error.
write_script('read.cfg', '[s]\nk=v\n')
local failing_reader = ConfigFile(FileAccess:create())
failing_reader:set_path(folder .. '/read.cfg')
local failing_listener = {}
function failing_listener:entry()
	error('the read slot failed', 0)
end
failing_reader.read_entry_signal:connect(failing_listener, 'entry')

-- An object database whose folder is gone by the time it saves an object
-- whose getter loads failing_reader first: the save fails for another
-- reason than the script code it called, which failed too.
local function save_in_a_database_whose_folder_is_gone()
	local dir = folder .. '/gone'
	DirAccess:create():make_dir(dir)
	local db = IAPI_DB_File(dir)
	os.remove(dir)
	local loaded = false
	local o = Lua__IAPIData()
	o:IAPIData__set('b', 'inner')
	o:tolua__set_instance({
		get = function(self, path)
			if not loaded then
				loaded = true
				failing_reader:load()
			end
			return o:IAPIData__get(path)
		end,
	})
	return db:save(o, '/inner')
end

-- What the script code that a save calls does in the modes where an error
-- happens and goes back to script code, or to no save: the save lacks
-- nothing. ('caught', an error the code raises and catches itself, each
-- store's script does on its own.)
local handled_modes = {
	caught_override_error = function()
		local ok = pcall(function()
			return object_whose_override_raises('the volume getter failed'):get('volume')
		end)
		assert(not ok, 'the override error reached the caller')
	end,
	loads_raising_script = function()
		SceneNode():call('set_script', 'res://raising.lua')
	end,
	loads_script_that_does_not_compile = function()
		SceneNode():call('set_script', 'res://broken.lua')
	end,
	loads_missing_script = function()
		SceneNode():call('set_script', 'res://missing.lua')
	end,
	runs_raising_file_protected = function()
		assert(not pcall(dofile, folder .. '/raising.lua'))
	end,
	saves_a_store_whose_slot_fails = function()
		inner_answers[#inner_answers + 1] = tostring(inner:save())
	end,
	saves_a_store_that_fails_for_another_reason = function()
		inner_answers[#inner_answers + 1] = tostring(save_in_a_database_whose_folder_is_gone())
	end,
}

function handle(m)
	local action = handled_modes[m]
	if action then
		handled = handled + 1
		action()
	end
end

function object_whose_getter_fails()
	local o = Lua__IAPIData()
	o:IAPIData__set('b', 'base')
	o:tolua__set_instance({
		get = function(self, path)
			if path ~= 'b' then
				return o:IAPIData__get(path)
			end
			if mode == 'raise' or mode == 'raise_through_override' then
				raised = raised + 1
				fail(mode, 'the getter failed')
			elseif mode == 'caught' then
				pcall(error, 'an error the getter catches')
			else
				handle(mode)
			end
			return marker
		end,
	})
	return o
end

function prepare(m)
	mode = m
	marker = m == 'healthy' and 'first' or 'second'
end

-- The tables of an SQL object database, made through its client.
function make_object_tables(c)
	c:query('CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE, type TEXT, creation_params BLOB, data BLOB)')
	c:query('CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)')
end

-- The object's property 'b' as the database gives it back.
function stored_property(p_db, p_object)
	local back = IAPIData()
	p_db:load(back, p_object:get_ID())
	return tostring(back:get('b'))
end
