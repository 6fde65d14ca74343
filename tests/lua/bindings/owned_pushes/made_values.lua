-- Rounds that make engine values for the script and hand them to the
-- collector: a constructor's object, a copy of a returned value, and a
-- Variant pushed from the engine. Each answers what it read of its values.

MAP = Quorvel.Map(2, 2, 1, 4, 4)
VF = VariantFile()
VF:set('ints', Variant(Variant.INT_ARRAY, 6))

rounds = {}

function rounds.point()
	local p = GUI.Point(1, 2)
	local q = p + GUI.Point(3, 4)
	return q.x .. ',' .. q.y
end

function rounds.matrix()
	local m = Matrix4()
	local n = m * m
	return tolua.type(n)
end

function rounds.cell()
	local c = MAP:get_cell(0, 1, 1)
	return tostring(c:is_empty())
end

function rounds.variant()
	local v = VF:get('ints')
	return tolua.type(v)
end

-- a counted object: its userdata and its keep-alive box
function rounds.counted()
	local n = DummyNode()
	return tolua.type(n)
end
