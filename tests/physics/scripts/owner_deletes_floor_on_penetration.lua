-- A character sunk into its floor, whose owner deletes that floor when the world lifts the character out.
local world = Physics()
local floor = StaticBody(ConvexPolygonVolume(Vector3(0.5, 5, 5)))
local m = Matrix4()
m:set_translation(Vector3(0, -0.5, 0))
floor:teleport(m)
deleted = 0
local owner = Lua__IAPI()
owner:tolua__set_instance({
	set = function(self, path, value) end,
	get = function(self, path) return nil end,
	get_property_list = function(self, list) end,
	call = function(self, method, args)
		if tostring(method) == "avoid_penetration_notify" and floor then
			floor:delete()
			floor = nil
			deleted = deleted + 1
		end
	end,
})
local character = CharacterBody(SphereVolume(0.5), 1)
character:set_owner(owner)
m = Matrix4()
m:set_translation(Vector3(0, 0.4, 0))
character:set_transform(m)
world:register_body(floor)
world:register_body(character)
for i = 1, 60 do
	world:process(1 / 60)
end
result = string.format("deleted %d bodies %d below %s", deleted, world:get_body_list_count(),
	tostring(character:get_transform():get_translation().y < 0))
