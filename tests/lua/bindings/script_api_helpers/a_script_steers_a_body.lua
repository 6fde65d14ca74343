-- The script of ScriptHelpersTest.AScriptSteersABody.
body = RigidBody(SphereVolume(0.5), 1)
body:set_linear_velocity(Vector3(3, 4, 5))
HelpersC:rigidbody_remove_side_velocity(body, 1.0, Vector3(0, 0, 1), Vector3(1, 0, 0))
local v = body:get_linear_velocity() side = v.x .. ' ' .. v.y .. ' ' .. v.z
HelpersC:rigidbody_remove_side_velocity(body)
v = body:get_linear_velocity() side_default = v.x .. ' ' .. v.y .. ' ' .. v.z
body:set_linear_velocity(Vector3(4, 0, 0))
HelpersC:rigidbody_accelerate_to(body, Vector3(10, 0, 0), 2, 5)
speed = body:get_linear_velocity().x
HelpersC:rigidbody_remove_linear_velocity(body, 0.25)
slowed = body:get_linear_velocity().x
body:set_angular_velocity(Vector3(0, -2, 0))
HelpersC:rigidbody_remove_angular_velocity(body, Vector3(0, 1, 0), 0.5)
spin = body:get_angular_velocity().y
body:set_angular_velocity(Vector3(1, 1, 1))
HelpersC:rigidbody_look_at(body, Vector3(0, 0, 10))
local w = body:get_angular_velocity() turned = w.x .. ' ' .. w.y .. ' ' .. w.z
HelpersC:rigidbody_look_up(body, 1, 10, Vector3(0, 1, 0))
height = HelpersC:vector_height(Vector3(1, 2, 3))
local h = HelpersC:vector_horizontal(Vector3(1, 2, 3)) flat = h.x .. ' ' .. h.y .. ' ' .. h.z
local g = HelpersC:get_gravity_normal() down = g.x .. ' ' .. g.y .. ' ' .. g.z
