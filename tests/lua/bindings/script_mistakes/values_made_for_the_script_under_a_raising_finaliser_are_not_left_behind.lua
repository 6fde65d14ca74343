-- Values the bindings make for a script (a constructor's object, the copy of
-- a returned value, a Variant's array pushed from the engine, a counted
-- object and its keep-alive box), each made while a finaliser raises at the
-- n-th step of the collector: the error reaches the pcall, and whatever was
-- made before it is freed (the sanitizers' leak check sees what is not).
local map = Quorvel.Map(2, 2, 1, 4, 4)
local vf = VariantFile()
vf:set('ints', Variant(Variant.INT_ARRAY, 6))
local function make()
	local q = GUI.Point(1, 2) + GUI.Point(3, 4)
	local n = Matrix4() * Matrix4()
	local c = map:get_cell(0, 1, 1)
	local v = vf:get('ints')
	local d = DummyNode()
	return q.x + q.y
end

local rounds, caught, same = 0, 0, 0
for n = 1, 400 do
	local ok = pcall(function()
		arm_finaliser(n)
		return make()
	end)
	if not disarm_finaliser() then
		break
	end
	rounds = rounds + 1
	if not ok then
		caught = caught + 1
	end
	if make() == 10 then
		same = same + 1
	end
end
print("rounds " .. tostring(rounds > 2) .. ", some caught " .. tostring(caught > 0) ..
	", all went on " .. tostring(same == rounds) .. ", went on")
