-- Extension of the binding generator (run by tolua++ before it reads the package): the engine's basic kinds, counted objects, the hook classes and the split output.
--
-- What it changes in the generated wrappers, and why:
--  * String, Variant and IRef<T> are basic kinds converted by the engine's own
--    functions (tolua_isString ... tolua_pushIRef, see binding_support.h).
--  * A basic kind passed by const reference is an input only; tolua++ would
--    return it as an extra result like an in-out parameter.
--  * Pointers of classes derived from IObj are pushed with their keep-alive
--    reference (tolua_pushiobj_ptr); their new_local attaches no collector, so
--    the reference count alone decides when such an object goes, and their
--    collector and delete never free an object a reference still holds. Their
--    constructors make room in the object store first and step the collector
--    by the object's size (object_slots.h).
--  * delete detaches the userdata first, so that nothing can reach the freed
--    object through it (or free it a second time through the collector).
--    Once the userdata let go, the object is freed whatever Lua error lands
--    in the bookkeeping; that error goes on after the free
--    (tolua_kestrin_delete_detached).
--  * A wrapper checks self before it converts its arguments, so no converted
--    argument is left behind when it raises that error. A member's getter and
--    setter test self's class before they read it (tolua_kestrin_member_self).
--  * Object life (object_life.h): the type tests and readings of usertype
--    arguments and 'self' raise for a gone object; a pointer parameter refuses
--    nil unless marked "tolua_nil"; pointer and reference results, members and
--    array elements are pushed as the engine's (views of 'self' where they
--    point into it); a non-const method of a value class ends its element
--    views; "tolua_kept" parameters are recorded as kept by 'self', the new
--    object or the engine; delete is refused for what the engine owns, keeps
--    or is running an override of, and a collector leaves an object the
--    engine is running to a later collection.
--  * A Variant argument is converted whole or not at all: a wrapper that takes
--    one declares a ToluaKestrinVariants first, converts its Variants through
--    it, makes the call only when each was converted whole, and raises the
--    argument error of a refused one (a table nested too deep or holding
--    itself) after its converted arguments are gone. A Variant member's
--    setter converts through ToluaKestrinAssignedVariant, which raises for it.
--  * Every wrapper returns through tolua_kestrin_return, which raises an error
--    that a hook deferred (a hook never raises through engine code); one that
--    gives the engine counted objects returns through
--    tolua_kestrin_return_holding, so that a script object the engine kept
--    keeps its script instance whole.
--  * A class whose operator- has a unary form (its own or a base's) answers
--    Lua's unary minus: tolua++ installs no __unm event.
--  * A number argument, member or array index is converted to its C type by
--    tolua_kestrin_tonumber<T> (clamped, never undefined; enums to the values
--    their enumerators span, from kestrin_enums.h, which this file writes).
--  * The registration hands object_life.h the table of classes with their
--    bases and the C++ test of each down-cast (tolua.cast takes only those
--    an object's real type proves).
--  * The output is split into several translation units with one header.

-- The patches below replace and wrap tolua++'s own functions (classPackage,
-- classDeclaration, buffer, output ...) as this version has them; another
-- version may name or order them otherwise and generate wrong wrappers
-- without a word, so the build stops here instead.
local WRITTEN_FOR = 'tolua++-1.0.93'
if TOLUA_VERSION ~= WRITTEN_FOR then
	error('kestrin_ext.lua patches the internals of ' .. WRITTEN_FOR .. ', but the installed tolua++ is ' ..
			tostring(TOLUA_VERSION) .. ': check each patch against that version, then name it in WRITTEN_FOR')
end

local raw_output = output
local kestrin = {}
_kestrin = kestrin

-- The file post_output_hook writes once everything else is written.
kestrin.COMPLETE_STAMP = 'kestrin_bindings.complete'

-- Basic kinds ----------------------------------------------------------------

-- The engine's fixed-width names are numbers as they are, so that template
-- instances keep them in their names ("DVector<Uint8>", "List<ObjID>").
for _, n in ipairs({ 'real_t', 'Uint8', 'Sint8', 'Uint16', 'Sint16', 'Uint32', 'Sint32', 'Uint64', 'Sint64',
		'uint8_t', 'int8_t', 'uint16_t', 'int16_t', 'uint32_t', 'int32_t', 'uint64_t', 'int64_t', 'ObjID', 'size_t' }) do
	_basic[n] = 'number'
end

_basic['String'] = 'String'
_basic_ctype.String = 'String'
_basic['Variant'] = 'Variant'
_basic_ctype.Variant = 'Variant'
_basic['ScriptIcon'] = 'ScriptIcon'
_basic_ctype.ScriptIcon = 'ScriptIcon'

local function strip_const(t)
	return (string.gsub(t, '^%s*const%s+', ''))
end

-- IRef<T> of any class is one kind; its C type is the reference type itself,
-- so that the push can name the declared class as the type hint.
local orig_isbasic = isbasic
function isbasic(type)
	local t = string.gsub(type, 'const ', '')
	local _
	_, t = applytypedef('', t)
	if string.find(t, '^IRef<.*>$') or t == 'IObjRef' or t == 'IAPIRef' then
		return 'IRef', t
	end
	return orig_isbasic(type)
end

local orig_checktype = classDeclaration.checktype
function classDeclaration:checktype()
	-- The parameter marks of our packages: "tolua_kept" (the engine keeps the
	-- object after the call) and "tolua_nil" (the engine takes a null pointer).
	if self.mod then
		for _, mark in ipairs({ 'tolua_kept', 'tolua_nil' }) do
			local found
			self.mod, found = string.gsub(self.mod, '%f[%w_]' .. mark .. '%f[^%w_]%s*', '')
			if found > 0 then
				self['kestrin_' .. string.sub(mark, 7)] = true
			end
		end
	end
	local was_const = self.mod and string.find(' ' .. self.mod .. ' ', '[^%w_]const[^%w_]')
	orig_checktype(self)
	if self.is_parameter and was_const and self.ret == '&' then
		self.ret = ''
		self.ptr = ''
	end
end

-- Counted engine objects -----------------------------------------------------

-- True when the class (an engine type name) or one of its bases passes the test.
local function class_or_base(t, test)
	local seen = {}
	while t and t ~= '' and not seen[t] do
		if test(t) then
			return true
		end
		seen[t] = true
		local c = _global_classes[t]
		t = c and c.btype
	end
	return false
end

-- True when the class (an engine type name) derives from IObj.
function kestrin.is_iobj(t)
	return class_or_base(strip_const(t or ''), function(n) return n == 'IObj' end)
end

local orig_get_push_function = get_push_function
function get_push_function(t)
	-- (tolua++'s array accessors ask with no type for elements of a class.)
	if t == nil then
		return orig_get_push_function(t)
	end
	local bare = strip_const(t)
	if kestrin.is_iobj(bare) then
		return 'tolua_pushiobj_ptr<' .. bare .. ' >'
	end
	return orig_get_push_function(t)
end

-- Unary minus ----------------------------------------------------------------

-- Classes that declare a unary operator- (registered by tolua++ as an
-- overload of ".sub" without a second operand), by type.
kestrin.unary_minus = {}

local orig_operator_register = classOperator.register
function classOperator:register(pre)
	local a = self.args and self.args[1]
	if self.kind == '-' and self.parent and (not a or a.type == 'void') then
		kestrin.unary_minus[self.parent.type] = true
	end
	return orig_operator_register(self, pre)
end

-- True when the class or one of its bases declares a unary operator-.
function kestrin.has_unary_minus(t)
	return class_or_base(t, function(n) return kestrin.unary_minus[n] end)
end

-- Object life (see object_life.h) ---------------------------------------------

-- Every type test of a usertype argument or 'self' also refuses a userdata
-- whose object is gone, and every reading of one raises instead of answering
-- a null pointer.
local function answer_instead(name, from, to)
	local orig = _G[name]
	_G[name] = function(t)
		local f = orig(t)
		if f == from then
			return to
		end
		return f
	end
end
answer_instead('get_is_function', 'tolua_isusertype', 'tolua_kestrin_isusertype')
answer_instead('get_to_function', 'tolua_tousertype', 'tolua_kestrin_tousertype')

-- nil for a pointer parameter: the type test fails (and the next overload is
-- tried), unless the parameter has a default or the package marks it
-- "tolua_nil".
local orig_outchecktype = classDeclaration.outchecktype
function classDeclaration:outchecktype(narg)
	local test = orig_outchecktype(self, narg)
	test = string.gsub(test, '^!tolua_isVariant%(', '!tolua_kestrin_isVariant(')
	if self.dim == '' and self.ptr == '*' and not isbasic(self.type) and self.def == '' and not self.kestrin_nil then
		test = '(tolua_kestrin_isnil(tolua_S,' .. narg .. ',"' .. self.type .. '",&tolua_err) || ' .. test .. ')'
	end
	return test
end

-- (tolua++ takes "static" out of the function's mod as it writes the wrapper:
-- wrap_supcode notes it first)
local function is_static(fn)
	if fn.kestrin_static ~= nil then
		return fn.kestrin_static
	end
	return string.find(fn.mod or '', '^%s*static') ~= nil
end

-- Functions whose pointer result the caller owns.
-- (A hook class's base call is named CLASS__NAME.)
local function gives_result(fn)
	local name = string.gsub(fn.name, '^[%w_]-__', '')
	return fn.name == 'new' or string.find(name, '^create') ~= nil or string.find(name, '^open_') ~= nil
end

-- How a pointer or reference result of a usertype is handed over: a
-- factory's is the caller's; a reference, or a pointer that a container (a
-- template class or one nested in it) or a class answers of its own nested
-- type, is a view into 'self'; anything else is the engine's.
function kestrin.result_mode(fn, t)
	if gives_result(fn) then
		return 'TOLUA_KESTRIN_GIVEN'
	end
	local class = fn.parent and fn.parent.type
	if class and not is_static(fn) and not kestrin.is_iobj(class) then
		local bare = strip_const(t)
		if fn.ptr == '&' or string.find(class, '<', 1, true) or string.sub(bare, 1, string.len(class) + 2) == class .. '::' then
			return 'TOLUA_KESTRIN_ELEMENT_VIEW'
		end
	end
	return 'TOLUA_KESTRIN_BORROWED'
end

-- The arguments' stack positions (self or the class table is 1), by name.
local function argument_positions(fn)
	local positions = {}
	local narg = fn.parent and fn.parent.type and 2 or 1
	local i = 1
	while fn.args[i] do
		local a = fn.args[i]
		if a.type ~= 'void' and isbasic(a.type) ~= 'state' then
			positions[i] = narg
			narg = narg + 1
		end
		i = i + 1
	end
	return positions
end

-- Parameters the engine keeps: who keeps them is 'self', else the new object
-- (a constructor's or a static function's result), else the engine for good.
local function kept_parameters(fn)
	local kept = {}
	local positions = argument_positions(fn)
	local i = 1
	while fn.args[i] do
		if fn.args[i].kestrin_kept and positions[i] then
			table.insert(kept, { narg = positions[i], name = fn.args[i].name })
		end
		i = i + 1
	end
	return kept
end

local function keeper_is_result(fn)
	return fn.name == 'new' or (is_static(fn) and fn.type ~= 'void' and fn.ptr == '*')
end

-- True when the function takes a Variant (by value or reference).
function kestrin.takes_variants(fn)
	local takes = false
	local i = 1
	while fn.args and fn.args[i] do
		local a = fn.args[i]
		if a.type ~= 'void' and isbasic(a.type) == 'Variant' then
			takes = true
		end
		i = i + 1
	end
	i = 1
	while takes and fn.args[i] do
		-- (such an array is freed after the call, which a refused Variant skips)
		if fn.args[i].dim ~= '' and tonumber(fn.args[i].dim) == nil then
			error('kestrin_ext.lua: ' .. fn.name .. ' takes a Variant and an array of run-time size, ' ..
					'which a refused Variant would leave unfreed: write its wrapper by hand')
		end
		i = i + 1
	end
	return takes
end

-- A non-const method of a value class invalidates its element views first;
-- kept parameters are recorded once the call is made. A call with a Variant
-- that was not converted whole is not made.
function pre_call_hook(fn)
	if kestrin.takes_variants(fn) then
		output('  if (tolua_kestrin_variants.whole()) {')
	end
	local class = fn.parent and fn.parent.type
	local kept = kept_parameters(fn)
	if table.getn(kept) > 0 and keeper_is_result(fn) then
		output('  int tolua_kestrin_top = lua_gettop(tolua_S);')
	end
	if class and fn.name ~= 'new' and fn.name ~= 'delete' and not is_static(fn) and (fn.const or '') == ''
			and not kestrin.is_iobj(class) then
		output('  tolua_kestrin_changing(tolua_S,1);')
	end
end

function post_call_hook(fn)
	local class = fn.parent and fn.parent.type
	-- (a constructor's are recorded by its push: see function_filter)
	local kept = kept_parameters(fn)
	if fn.kestrin_keeps_pushed then
		kept = {}
	end
	for _, k in ipairs(kept) do
		local keeper = '0'
		if keeper_is_result(fn) then
			keeper = 'tolua_kestrin_top+1'
		elseif class then
			keeper = '1'
		end
		output('  tolua_kestrin_keep(tolua_S,' .. keeper .. ',' .. k.narg .. ',"' .. fn.name .. ':' .. k.name .. '");')
	end
	if kestrin.takes_variants(fn) then
		output('  }')
	end
end

-- Numbers ----------------------------------------------------------------------

-- The keys of a table in order, so the output does not depend on hashing.
local function sorted_keys(t)
	local keys = {}
	for k in pairs(t) do
		table.insert(keys, k)
	end
	table.sort(keys)
	return keys
end

-- tolua++ converts a number with a C cast of tolua_tonumber's double, which
-- is undefined for a value out of the type's range (NaN, 1e300, -1 for an
-- unsigned type, 1000 for an enum). Every such conversion goes through
-- tolua_kestrin_tonumber<T> instead. A declaration comes as one piece
-- ("  int p_x = ((int)  tolua_tonumber(tolua_S,2,0));", an enum with an
-- extra "(int) "), an array index as "(int)tolua_tonumber(", a member's
-- setter as the cast in pieces and then the function name as a piece of its own.
local function cast_before(text)
	return string.match(text, '%(%(([^()]-)%)%s*%(int%)%s*$') or string.match(text, '%(%(([^()]-)%)%s*$')
end

function kestrin.typed_numbers(piece, recent)
	if piece == 'tolua_tonumber' then
		local t = recent and cast_before(recent)
		if t then
			return 'tolua_kestrin_tonumber<' .. t .. ' >'
		end
		return piece
	end
	if not string.find(piece, 'tolua_tonumber(', 1, true) then
		return piece
	end
	piece = string.gsub(piece, '%(%(([^()]-)%)%s*%(int%)%s*tolua_tonumber%(', '((%1) tolua_kestrin_tonumber<%1 >(')
	piece = string.gsub(piece, '%(%(([^()]-)%)%s*tolua_tonumber%(', '((%1) tolua_kestrin_tonumber<%1 >(')
	piece = string.gsub(piece, '%(int%)%s*tolua_tonumber%(', 'tolua_kestrin_tonumber<int>(')
	return piece
end

-- The output function of a filter that converts numbers as above and passes
-- the pieces on to p_next.
local function with_typed_numbers(p_next)
	local recent = '' -- the end of what was written before (a cast comes in several pieces)
	return function(...)
		local args = { ... }
		local n = table.getn(args)
		for i = 1, n do
			if type(args[i]) == 'string' then
				local piece = kestrin.typed_numbers(args[i], recent)
				-- (tolua++'s output puts a space before a word that follows
				-- anything but "(", "," or a quote)
				local last = string.sub(recent, -1)
				local gap = (last ~= '' and not string.find(last, '[%(,"]') and string.find(args[i], '^[%a_~]')) and ' ' or ''
				recent = string.sub(recent .. gap .. args[i], -200)
				args[i] = piece
			end
		end
		return p_next(unpack(args, 1, n))
	end
end

-- Named enums of the package: the C++ type and its enumerators, qualified.
kestrin.enums = {}

local function scope_of(parent)
	if parent and parent.type and parent.type ~= '' then
		return parent.type .. '::'
	end
	if parent and parent.classtype == 'namespace' and parent.name then
		return parent.name .. '::'
	end
	return ''
end

local orig_enumerate_register = classEnumerate.register
function classEnumerate:register(pre)
	if self.name and self.name ~= '' and self.lnames then
		local scope = scope_of(self.parent)
		local values = {}
		for i = 1, table.getn(self.lnames) do
			table.insert(values, scope .. self.lnames[i])
		end
		kestrin.enums[scope .. self.name] = values
	end
	return orig_enumerate_register(self, pre)
end

-- The text of kestrin_enums.h: a ToluaKestrinEnum specialisation per enum,
-- after the package's own includes (p_preamble's, but for the hook classes,
-- which include this file themselves).
function kestrin.enum_header(banner, p_preamble)
	local text = { banner, '#ifndef KESTRIN_ENUMS_H\n#define KESTRIN_ENUMS_H\n\n',
		'#include "lua/bindings/binding_support.h"\n' }
	for line in string.gmatch(p_preamble, '[^\n]+') do
		local file = string.match(line, '^#include "(.-)"')
		if file and file ~= 'hook_classes.h' then
			table.insert(text, line .. '\n')
		end
	end
	table.insert(text, '\n')
	for _, t in ipairs(sorted_keys(kestrin.enums)) do
		local values = {}
		for _, v in ipairs(kestrin.enums[t]) do
			table.insert(values, '(long long)' .. v)
		end
		table.insert(text, 'template <>\nstruct ToluaKestrinEnum<' .. t .. ' > {\n' ..
				'\tstatic constexpr long long values[] = { ' .. table.concat(values, ', ') .. ' };\n};\n')
	end
	table.insert(text, '\n#endif\n')
	return table.concat(text)
end

-- Wrapper filters ------------------------------------------------------------

local self_check_pattern = "^%s*if %(!self%) tolua_error%(tolua_S,\"invalid 'self' in function '"

-- True when the function may give the engine a counted object that a script
-- made: it is a method of such a class, or takes one by pointer or reference.
function kestrin.gives_objects(fn)
	if fn.parent and fn.parent.type and kestrin.is_iobj(fn.parent.type) then
		return true
	end
	local i = 1
	while fn.args and fn.args[i] do
		local a = fn.args[i]
		if a.type and a.ptr and a.ptr ~= '' and kestrin.is_iobj(a.type) then
			return true
		end
		i = i + 1
	end
	return false
end

-- Every other push of a usertype goes through tolua_kestrin_pushusertype,
-- which also takes types without a class of their own.
local function safe_pushes(args)
	for i = 1, table.getn(args) do
		local a = args[i]
		if a == 'tolua_pushusertype' then
			args[i] = 'tolua_kestrin_pushusertype'
		elseif type(a) == 'string' then
			args[i] = string.gsub(a, 'tolua_pushusertype%(', 'tolua_kestrin_pushusertype(')
		end
	end
	return args
end

local function function_filter(fn, local_constructor)
	local class_type = fn.parent and fn.parent.type
	local iobj = class_type and kestrin.is_iobj(class_type)
	local self_check = nil
	local self_declared = false
	local return_function = kestrin.gives_objects(fn) and 'tolua_kestrin_return_holding' or 'tolua_kestrin_return'
	local variants = kestrin.takes_variants(fn)
	local opened = false
	local refusal_raised = false
	local owned_pushed = false
	-- (tolua++ loads this file with a rewrite of vararg parameter lists, so the
	-- arguments are taken into a table first.)
	return function(...)
		local args = { ... }
		local n = table.getn(args)
		local first = args[1]
		if variants then
			for i = 1, n do
				if type(args[i]) == 'string' then
					args[i] = string.gsub(args[i], '%f[%w_]tolua_toVariant%(', 'tolua_kestrin_variants.to(')
				end
			end
			if n == 1 and first == '{' and not opened then
				opened = true
				raw_output('{')
				raw_output(' ToluaKestrinVariants tolua_kestrin_variants;')
				return
			end
		end
		if n == 1 and type(first) == 'string' then
			if string.find(first, self_check_pattern) then
				if self_declared then
					return -- already written right after self was read
				end
			end
			if first == '  Mtolua_delete(self);' then
				-- (refused for what the engine owns, keeps or is inside of)
				raw_output('  tolua_kestrin_check_delete(tolua_S,1,tolua_kestrin_in_use(self));')
				if iobj then
					raw_output('  tolua_kestrin_release_iobj(tolua_S,1);')
				else
					raw_output('  tolua_kestrin_delete_detached(tolua_S,1,self);')
				end
				return
			end
			if string.find(first, 'tolua_register_gc') then
				if local_constructor and iobj then
					return
				end
				if owned_pushed then
					owned_pushed = false
					return -- (registered by the push itself)
				end
				-- a null result is pushed as nil, which tolua's own call cannot take
				raw_output((string.gsub(first, 'tolua_register_gc', 'tolua_kestrin_register_gc')))
				return
			end
			local nret = string.match(first, '^ return (%d+);$')
			if nret then
				if variants and not refusal_raised then
					refusal_raised = true
					raw_output(' tolua_kestrin_variants.raise_refused(tolua_S,"' .. fn.lname .. '");')
				end
				raw_output(' return ' .. return_function .. '(tolua_S,' .. nret .. ');')
				return
			end
		end
		-- a counted object a constructor makes: room in the store first, and
		-- the collector told what it costs
		if iobj and fn.name == 'new' then
			if args[1] == 'Mtolua_new((' then
				args[1] = 'tolua_kestrin_new_object(tolua_S,('
				raw_output(unpack(args))
				return
			end
			if n == 5 and type(args[2]) == 'string' and string.find(args[2], '^tolua_pushiobj_ptr<') then
				raw_output(args[1], (string.gsub(args[2], '^tolua_pushiobj_ptr<', 'tolua_kestrin_push_new<')),
						args[3], args[4], args[5])
				return
			end
		end
		-- an object made for the script (a constructor's, or the copy of a
		-- returned value) is held by the push until the collector (or the
		-- script, for new) holds it: the push and the registration can raise
		if n == 5 and args[2] == 'tolua_pushusertype' and (args[3] == '(tolua_S,tolua_obj,"' or
				(fn.name == 'new' and not iobj and args[3] == '(tolua_S,(void*)tolua_ret,"')) then
			local collected = args[3] == '(tolua_S,tolua_obj,"' or local_constructor
			local pointer = args[3] == '(tolua_S,tolua_obj,"' and 'tolua_obj' or 'tolua_ret'
			-- (a constructor's kept parameters are recorded while the push
			-- still owns the new object: an error in the records deletes it
			-- again, and what it kept is let go)
			local keeps = ''
			if pointer == 'tolua_ret' then
				for _, k in ipairs(kept_parameters(fn)) do
					keeps = keeps .. 'tolua_kestrin_keep(tolua_S,tolua_kestrin_top+1,' .. k.narg .. ',"' ..
							fn.name .. ':' .. k.name .. '");'
				end
			end
			if keeps ~= '' then
				keeps = ',[&]() {' .. keeps .. '}'
				fn.kestrin_keeps_pushed = true
			end
			raw_output(args[1], 'tolua_kestrin_push_owned(tolua_S,(' .. args[4] .. '*)' .. pointer .. ',"', args[4],
					'",' .. (collected and 'true' or 'false') .. keeps .. ');')
			owned_pushed = collected and true or false
			return
		end
		-- a pointer or reference result of a usertype
		if n == 5 and args[2] == 'tolua_pushusertype' and fn.name ~= 'new' and
				(args[3] == '(tolua_S,(void*)tolua_ret,"' or args[3] == '(tolua_S,(void*)&tolua_ret,"') then
			raw_output(args[1], 'tolua_kestrin_push_result', args[3], args[4],
					'",' .. kestrin.result_mode(fn, args[4]) .. ');')
			return
		end
		-- self is read by output(<to_func>, "(tolua_S,1,0);"), the last piece of its declaration
		if n == 2 and args[2] == '(tolua_S,1,0);' and not self_declared and fn.name ~= 'new' then
			raw_output(unpack(args))
			self_declared = true
			raw_output('#ifndef TOLUA_RELEASE\n')
			raw_output('  if (!self) tolua_error(tolua_S,"' ..
					output_error_hook("invalid \'self\' in function \'%s\'", fn.name) .. '", NULL);')
			raw_output('#endif\n')
			return
		end
		raw_output(unpack(safe_pushes(args)))
	end
end

-- A class-typed member (or array element) is pushed as a view of its
-- object; an array accessor reads its object through the owner's userdata.
-- A member's setter refuses a const view (what a const reference result
-- answers): tolua++'s setters would write through it; and a class-typed
-- member of a const view is pushed const.
function variable_filter(var)
	local in_setter = false
	return function(...)
		local args = { ... }
		local n = table.getn(args)
		for i = 1, n do
			if type(args[i]) == 'string' and string.find(args[i], '^%s*tolua_set_[%w_]+$') then
				in_setter = true
			end
		end
		-- An array accessor reads '.self' raw from its first argument, which
		-- only a table may be given to: anything else leaves the key, and the
		-- owner's check below refuses it.
		for i = 1, n do
			if type(args[i]) == 'string' and string.find(args[i], 'lua_rawget(tolua_S,1);', 1, true) then
				args[i] = string.gsub(args[i], 'lua_rawget%(tolua_S,1%);', 'if (lua_istable(tolua_S,1)) lua_rawget(tolua_S,1);')
				raw_output(unpack(args))
				return
			end
		end
		-- self of a member's getter or setter is type-tested before it is read:
		-- tolua++'s getters read any userdata as the class.
		if n == 2 and args[2] == '(tolua_S,1,0);' and var.parent and var.parent.type then
			raw_output('tolua_kestrin_member_self(tolua_S,"' .. var.parent.type .. '","' .. (var.lname or var.name) .. '");')
			if not in_setter then
				return
			end
			raw_output('#ifndef TOLUA_RELEASE\n')
			raw_output('  {tolua_Error tolua_const_err; if (self && !tolua_isusertype(tolua_S,1,"' .. var.parent.type ..
					'",0,&tolua_const_err)) tolua_error(tolua_S,"read-only \'self\' in accessing variable \'' ..
					var.name .. '\'",NULL);}')
			raw_output('#endif\n')
			in_setter = false
			return
		end
		-- a Variant member is assigned only a value converted whole
		for i = 1, n do
			if args[i] == 'tolua_toVariant' then
				args[i] = 'ToluaKestrinAssignedVariant("' .. (var.lname or var.name) .. '").to'
			end
		end
		if n == 1 and args[1] == 'lua_touserdata(tolua_S,-1);' and var.parent and var.parent.type then
			raw_output('tolua_kestrin_array_self(tolua_S,"' .. var.parent.type .. '","' .. var.name .. '");')
			return
		end
		if n == 5 and args[2] == 'tolua_pushusertype' and string.find(args[3], '^%(tolua_S,%(void%*%)') then
			local owner = string.find(args[3], 'self->', 1, true) and '1' or '0'
			if owner == '1' and var.parent and var.parent.type and string.sub(args[3], -1) == '"' then
				-- a member of a const view is const too
				raw_output(args[1], 'tolua_kestrin_push_member', string.sub(args[3], 1, -2),
						'tolua_kestrin_self_is_const(tolua_S,"' .. var.parent.type .. '") ? "const ' .. args[4] ..
						'" : "' .. args[4] .. '",' .. owner .. ');')
				return
			end
			raw_output(args[1], 'tolua_kestrin_push_member', args[3], args[4], '",' .. owner .. ');')
			return
		end
		raw_output(unpack(safe_pushes(args)))
	end
end

-- Chunked output -------------------------------------------------------------

-- Everything tolua++ writes lands in the current chunk; each wrapper is a chunk
-- of its own, so that the wrappers can be dealt out over several files.
local buffer = { chunks = {}, current = nil }
function buffer:begin(kind, name)
	local c = { kind = kind, name = name, text = {} }
	table.insert(self.chunks, c)
	self.current = c
	return c
end
function buffer:write(...)
	local args = { ... }
	for i = 1, table.getn(args) do
		table.insert(self.current.text, args[i])
	end
end
kestrin.buffer = buffer

local function wrap_supcode(class, kind)
	local orig = class.supcode
	class.supcode = function(self, local_constructor)
		local previous = buffer.current
		buffer:begin(kind)
		local saved = output
		if kind == 'function' then
			self.kestrin_static = is_static(self)
			output = with_typed_numbers(function_filter(self, local_constructor))
		else
			output = with_typed_numbers(variable_filter(self))
		end
		orig(self, local_constructor)
		output = saved
		buffer.current = previous
	end
end
wrap_supcode(classFunction, 'function')
wrap_supcode(classVariable, 'variable')
wrap_supcode(classArray, 'variable')

function pre_output_hook(package)
	buffer:begin('preamble')
	_OUTPUT = buffer
end

-- Classes given a collector although none of their constructors, functions or
-- a destructor asks tolua++ for one: $(collected "Math") in the package.
kestrin.collected = {}
function collected(name)
	kestrin.collected[name] = true
	return ''
end

-- Collectors of classes that derive from IObj never delete: such objects are
-- held by counted references, and Lua's hold is the keep-alive box. The others
-- (the keep-alive box's among them) leave an object the engine is running to a
-- later collection.
function classPackage:preamble()
	local i = 1
	while self[i] do
		self[i]:preamble()
		i = i + 1
	end
	buffer:begin('collectors')
	local needed = self:requirecollection(_collect)
	for _, t in ipairs(sorted_keys(kestrin.collected)) do
		_collect[t] = 'tolua_collect_' .. clean_template(t)
		needed = true
	end
	if needed then
		for _, t in ipairs(sorted_keys(_collect)) do
			local f = _collect[t]
			raw_output('\nint ' .. f .. ' (lua_State* tolua_S)')
			raw_output('{')
			if kestrin.is_iobj(t) then
				raw_output(' (void)tolua_S;')
			else
				raw_output(' ' .. t .. '* self = (' .. t .. '*) tolua_tousertype(tolua_S,1,0);')
				-- (not while the engine runs an operation of it: see object_life.h)
				raw_output(' if (tolua_kestrin_collect_later(tolua_S,tolua_kestrin_in_use(self),' .. f .. ')) return 0;')
				raw_output(' Mtolua_delete(self);')
			end
			raw_output(' return 0;')
			raw_output('}')
		end
	end
end

-- The table of the registered classes with their bases, the test that proves
-- from an object's C++ type that an object of the base (or, for a counted
-- class, any counted object) is of the class, and whether the class's
-- destructor is virtual (object_life.h): tolua.cast takes a down-cast only
-- where the test holds, a counted object is pushed as a class only when it
-- is one, and a collector destroys an object of a subclass only through a
-- virtual destructor.
function kestrin.class_table(types)
	local bases = {}
	for _, c in pairs(_global_classes) do
		if c.type and types[c.type] and c:check_public_access() then
			bases[c.type] = c.btype or ''
		end
	end
	raw_output('static const ToluaKestrinClass tolua_kestrin_classes[] = {\n')
	local count = 0
	for _, t in ipairs(sorted_keys(bases)) do
		local base = bases[t]
		local test = base ~= '' and ('tolua_kestrin_is_from_base<' .. t .. ', ' .. base .. ' >') or 'nullptr'
		local counted = kestrin.is_iobj(t) and ('tolua_kestrin_is_from_iobj<' .. t .. ' >') or 'nullptr'
		-- (only a class that has a collector is destroyed by one, and is complete)
		local whole = _collect[t] and ('std::has_virtual_destructor<' .. t .. ' >::value') or 'false'
		raw_output(' { "' .. t .. '", "' .. base .. '", ' .. test .. ', ' .. counted .. ', ' .. whole .. ' },\n')
		count = count + 1
	end
	if count == 0 then
		raw_output(' { "", "", nullptr, nullptr, false },\n')
	end
	raw_output('};')
	raw_output('static const int tolua_kestrin_class_count = ' .. count .. ';')
	raw_output('\n')
end

function classPackage:register(pre)
	push(self)
	buffer:begin('register')
	raw_output('static void tolua_reg_types (lua_State* tolua_S)')
	raw_output('{')
	local types = {}
	for n, v in pairs(_usertype) do
		-- (counted references are a converted kind: no usertype of their own,
		-- except the bound IRef<IObj> and the name IObjRef that scripts meet)
		if isbasic(v) == 'IRef' and not _global_classes[v] and v ~= 'IObjRef' then
		elseif (not _global_classes[v]) or _global_classes[v]:check_public_access() then
			types[v] = true
		end
	end
	for _, extra in ipairs(kestrin.extra_usertypes) do
		types[extra] = true
	end
	for _, v in ipairs(sorted_keys(types)) do
		raw_output(' tolua_usertype(tolua_S,"' .. v .. '");')
	end
	-- A value type that is pushed as a Lua-owned copy before its class is bound
	-- still needs its collector: the default one would free() engine memory.
	for _, t in ipairs(sorted_keys(_collect)) do
		raw_output(' tolua_kestrin_set_collector(tolua_S,"' .. t .. '",' .. _collect[t] .. ');')
	end
	raw_output('}')
	raw_output('\n')
	kestrin.class_table(types)
	raw_output('int tolua_kestrin_open (lua_State* tolua_S)')
	raw_output('{')
	raw_output(' tolua_kestrin_set_classes(tolua_kestrin_classes,tolua_kestrin_class_count);')
	raw_output(' tolua_open(tolua_S);')
	raw_output(' tolua_reg_types(tolua_S);')
	raw_output(' tolua_module(tolua_S,NULL,0);')
	raw_output(' tolua_beginmodule(tolua_S,NULL);')
	local i = 1
	while self[i] do
		self[i]:register('  ')
		i = i + 1
	end
	local negated = {}
	for _, c in pairs(_global_classes) do
		if c.type and kestrin.has_unary_minus(c.type) then
			negated[c.type] = true
		end
	end
	for _, t in ipairs(sorted_keys(negated)) do
		raw_output(' tolua_kestrin_set_unary_minus(tolua_S,"' .. t .. '");')
	end
	raw_output(' tolua_kestrin_register_tail(tolua_S);')
	raw_output(' tolua_endmodule(tolua_S);')
	raw_output(' return 1;')
	raw_output('}')
	raw_output('\n')
	raw_output('extern "C" int luaopen_kestrin (lua_State* tolua_S)')
	raw_output('{')
	raw_output(' return tolua_kestrin_open(tolua_S);')
	raw_output('}')
	pop()
end

-- Usertypes that no declaration names but scripts and the signal handler use.
kestrin.extra_usertypes = {}
function usertype(name)
	table.insert(kestrin.extra_usertypes, name)
	return ''
end

-- Hook classes ---------------------------------------------------------------

-- The package text of every hook class, made from the declaration table.
local hook_text = nil
function hook_class(name)
	if not hook_text then
		local path = _extra_parameters.hooks
		if not path then
			error('#no hook declarations given (-E hooks=file)')
		end
		hook_text = dofile(path)
	end
	local t = hook_text[name]
	if not t then
		error('#no hook class declared for ' .. name)
	end
	return t
end

-- Writing the files ----------------------------------------------------------

local function chunk_string(c)
	return table.concat(c.text)
end

-- Wrappers get external linkage so that the registration, in its own file,
-- can name them; their prototypes go into the shared header.
local function publish(text, prototypes)
	return (string.gsub(text, '\nstatic int ([%w_]+) ?%(lua_State%* tolua_S%)', function(name)
		table.insert(prototypes, 'int ' .. name .. '(lua_State* tolua_S);')
		return '\nint ' .. name .. '(lua_State* tolua_S)'
	end))
end

function post_output_hook(package)
	_OUTPUT = io.stdout
	local outdir = _extra_parameters.outdir or '.'
	local parts = tonumber(_extra_parameters.parts or '4')
	local preamble, collectors, register = {}, nil, nil
	local wrappers = {}
	for _, c in ipairs(buffer.chunks) do
		if c.kind == 'preamble' then
			table.insert(preamble, chunk_string(c))
		elseif c.kind == 'collectors' then
			collectors = chunk_string(c)
		elseif c.kind == 'register' then
			register = chunk_string(c)
		else
			local s = chunk_string(c)
			if s ~= '' then
				table.insert(wrappers, s)
			end
		end
	end
	local prototypes = {}
	collectors = string.gsub(collectors or '', '\nint ([%w_]+) %(lua_State%* tolua_S%)', function(name)
		table.insert(prototypes, 'int ' .. name .. '(lua_State* tolua_S);')
		return '\nint ' .. name .. '(lua_State* tolua_S)'
	end)
	for i, w in ipairs(wrappers) do
		wrappers[i] = publish(w, prototypes)
	end

	local banner = '// Generated from the binding package "' .. package.name .. '"; do not edit.\n'
	local header = assert(io.open(outdir .. '/kestrin_bindings.h', 'w'))
	header:write(banner)
	header:write('#ifndef KESTRIN_BINDINGS_H\n#define KESTRIN_BINDINGS_H\n\n')
	header:write('#include "lua/bindings/binding_support.h"\n\n')
	header:write(table.concat(preamble))
	header:write('#include "kestrin_enums.h"\n')
	header:write('\n')
	header:write(table.concat(prototypes, '\n'))
	header:write('\n\n#endif\n')
	header:close()

	-- Deal the wrappers out by size, so the files compile in similar time.
	local files = {}
	for i = 1, parts do
		files[i] = { size = 0, text = {} }
	end
	table.insert(files[1].text, collectors)
	for _, w in ipairs(wrappers) do
		local smallest = files[1]
		for i = 2, parts do
			if files[i].size < smallest.size then
				smallest = files[i]
			end
		end
		table.insert(smallest.text, w)
		smallest.size = smallest.size + string.len(w)
	end
	for i = 1, parts do
		local f = assert(io.open(outdir .. '/kestrin_bindings_' .. (i - 1) .. '.cpp', 'w'))
		f:write(banner)
		f:write('#include "kestrin_bindings.h"\n\n')
		f:write(table.concat(files[i].text))
		f:close()
	end
	local enums = assert(io.open(outdir .. '/kestrin_enums.h', 'w'))
	enums:write(kestrin.enum_header(banner, table.concat(preamble)))
	enums:close()

	local f = assert(io.open(outdir .. '/kestrin_bindings_open.cpp', 'w'))
	f:write(banner)
	f:write('#include "kestrin_bindings.h"\n\n')
	f:write(register or '')
	f:close()

	-- Written last: tolua++ ends with status 0 even when the package or this
	-- file raised an error, so the build step takes this as the sign that
	-- every file was written whole.
	local done = assert(io.open(outdir .. '/' .. kestrin.COMPLETE_STAMP, 'w'))
	done:write('complete\n')
	done:close()
end
