-- Extension of the package parser for the script API reference: reads the package as the binding generator does, then writes what it declares as tab-separated records instead of wrappers.
--
-- Run by gen_reference.py as tolua++ -p (parse only) with -E ext=<the
-- binding generator's extension>, -E hooks=<hook package text> and
-- -E records=<output file>. One record a line, fields separated by tabs:
--   table  PATH KIND CTYPE BASE       KIND: class, module or namespace
--   function PATH NAME STATIC RESULT ARGS BACK
--                                     ARGS: "type name[=default]" joined by ";";
--                                     BACK: "type name" of each argument given back
--   operator PATH KIND RESULT ARGS
--   variable PATH NAME TYPE READONLY
--   array  PATH NAME TYPE DIMENSION
--   constant PATH NAME
-- PATH is the table a script reaches the entry in ("" for the globals,
-- "GUI.Button", "IAPI.PropertyInfo"). The last line is "end".

local out -- the records file, opened once the package is read

local function clean(text)
	return (string.gsub(tostring(text or ''), '[\t\n\r]', ' '))
end

-- (Fixed parameters: the parser's own Lua reads "..." in no file it loads.)
local function record(a, b, c, d, e, f, g)
	local fields = {}
	for i, v in ipairs({ clean(a), clean(b), clean(c), clean(d), clean(e), clean(f), clean(g) }) do
		fields[i] = v
	end
	while fields[#fields] == '' do
		fields[#fields] = nil
	end
	out:write(table.concat(fields, '\t'), '\n')
end

local function join(path, name)
	if path == '' then
		return name
	end
	return path .. '.' .. name
end

-- The declared type as a script author reads it: qualifiers such as "const"
-- and "unsigned" kept, the parser's own marks ("static", "tolua_readonly",
-- "tolua_kept") recorded apart or left out.
local function type_text(d)
	local words = {}
	for word in string.gmatch(d.mod or '', '[%w_]+') do
		if word ~= 'static' and word ~= 'virtual' and word ~= 'inline' and not string.find(word, '^tolua_') then
			table.insert(words, word)
		end
	end
	table.insert(words, d.type or '')
	local text = table.concat(words, ' ')
	if d.ptr and d.ptr ~= '' then
		text = text .. ' ' .. d.ptr
	end
	return text
end

-- The arguments, and those of them the call gives back. A parameter the
-- binding supplies itself (the calling script's state) is left out.
local function arguments(fn)
	local list, back = {}, {}
	for _, a in ipairs(fn.args or {}) do
		local t = type_text(a)
		if a.type ~= 'void' or a.ptr ~= '' then
			if not string.find(a.type or '', '^lua_State') then
				-- A reference or pointer to a basic kind is read as a value (the
				-- parser moves its mark to "ret"), and the wrapper pushes that
				-- value back after the result unless it is const. One to a
				-- class keeps its mark in the type: the script's own object is
				-- passed, and nothing is pushed back.
				local ret = a.ret or ''
				local item = t .. (ret ~= '' and ' ' .. ret or '') .. ' ' .. (a.name or '')
				if a.def and a.def ~= '' then
					item = item .. '=' .. a.def
				end
				table.insert(list, item)
				if ret ~= '' and not string.find(' ' .. (a.mod or '') .. ' ', '[^%w_]const[^%w_]') then
					table.insert(back, t .. ' ' .. (a.name or ''))
				end
			end
		end
	end
	return table.concat(list, ';'), table.concat(back, ';')
end

local function is_a(object, class)
	local mt = getmetatable(object)
	while mt do
		if mt == class then
			return true
		end
		mt = getmetatable(mt)
		mt = mt and mt.__index
	end
	return false
end

local walk

local function entry(o, path)
	local mt = getmetatable(o)
	if mt == classClass then
		local p = join(path, o.lname)
		record('table', p, 'class', o.name, o.base or '')
		walk(o, p)
	elseif mt == classNamespace then
		local p = join(path, o.name)
		record('table', p, 'namespace', o.name, '')
		walk(o, p)
	elseif mt == classModule then
		local p = join(path, o.name)
		record('table', p, 'module', o.name, '')
		walk(o, p)
	elseif mt == classOperator then
		record('operator', path, o.kind, type_text(o), (arguments(o)))
	elseif mt == classFunction then
		local args, back = arguments(o)
		record('function', path, o.lname, o.mod == 'static' and 'static' or '', type_text(o), args, back)
	elseif mt == classArray then
		record('array', path, o.lname, type_text(o), o.dim)
	elseif mt == classVariable then
		record('variable', path, o.lname, type_text(o), string.find(o.mod or '', 'tolua_readonly') and 'ro' or '')
	elseif mt == classEnumerate then
		local i = 1
		while o[i] do
			record('constant', path, o.lnames[i], o.name)
			i = i + 1
		end
	elseif mt == classDefine then
		record('constant', path, o.lname or o.name)
	end
end

function walk(container, path)
	local i = 1
	while container[i] do
		entry(container[i], path)
		i = i + 1
	end
end

-- The extra values (-E) are set only after this file has run, so the binding
-- generator's extension is read from the first parse step on.
local orig_Package = Package
function Package(name, file)
	if not out then
		dofile(_extra_parameters.ext)
		out = assert(io.open(_extra_parameters.records, 'w'))
	end
	local p = orig_Package(name, file)
	walk(p, '')
	-- Last, so that a parse or walk that stopped half-way is seen as such.
	out:write('end\n')
	out:close()
	return p
end
