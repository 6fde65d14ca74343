-- The tables of LuaTest's conversion cases: chain(n, bottom) is n tables, each the first element of the one before, the innermost holding bottom ('leaf' when none).
function chain(n, bottom)
	local top = {}
	local t = top
	for i = 2, n do
		t[1] = {}
		t = t[1]
	end
	t[1] = bottom == nil and 'leaf' or bottom
	return top
end

-- Tables that hold themselves, directly or through others.
itself = { 1 }
itself[2] = itself
a = {}
b = { a }
a[1] = b
through_another = { a }
bottom_holds_top = chain(50)
do
	local t = bottom_holds_top
	while type(t[1]) == 'table' do
		t = t[1]
	end
	t[1] = bottom_holds_top
end
inner_loop = { 1, { 2, { 3 } } }
inner_loop[2][2][2] = inner_loop[2]

-- Tables that do not: one reached twice side by side, and one held only by a key the conversion does not read.
shared = { 1 }
side_by_side = { shared, shared, { shared } }
by_name = { 1 }
by_name.self = by_name
