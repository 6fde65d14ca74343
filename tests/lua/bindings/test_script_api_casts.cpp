// tolua.cast from scripts: up-casts, the down-casts an object's C++ type proves (to hook classes too) and the refusal of a down-cast to a class the object is not.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua_test_support.h"
#include "physics/broad_phase_basic.h"
#include "support/lua_fixture.h"

namespace {

using lua_test::LuaTest;
using test_support::lua_fixture;

// One cast: the Lua expression of the object, the class asked for, and the
// class name after the cast, or the refusal.
struct CastCase {
	const char *object;
	const char *type;
	const char *expected;
};

#define REFUSED(OWN, TYPE) "refused: an object of class '" OWN "' cannot be cast to '" TYPE "'"

const CastCase cases[] = {
	// Up-casts keep the object's class; its own class casts to itself.
	{ "Node()", "IObj", "Node" },
	{ "Node()", "Node", "Node" },
	{ "Lua__RigidBody(SphereVolume(1), 1)", "PhysicsBody", "Lua__RigidBody" },
	{ "GUI.CheckButton('x')", "GUI::Widget", "GUI::CheckButton" },
	// A value class: its const form is one of its bases; no class to go down to.
	{ "Vector3(1, 2, 3)", "const Vector3", "Vector3" },
	// Down-casts of what the engine gave back under a base: to the object's
	// class or a class between, not to a class beside or below it.
	{ "as_frame(GUI.CheckButton('x'))", "GUI::CheckButton", "GUI::CheckButton" },
	{ "as_frame(GUI.CheckButton('x'))", "GUI::Button", "GUI::Button" },
	{ "as_frame(GUI.CheckButton('x'))", "GUI::Label", REFUSED("GUI::Frame", "GUI::Label") },
	{ "as_frame(GUI.CheckButton('x'))", "GUI::Lua__CheckButton", REFUSED("GUI::Frame", "GUI::Lua__CheckButton") },
	{ "as_frame(GUI.Label('x'))", "GUI::CustomLabel", REFUSED("GUI::Frame", "GUI::CustomLabel") },
	{ "as_body(RigidBody:new(SphereVolume(1), 1))", "PhysicsBody", "PhysicsBody" },
	{ "as_body(RigidBody:new(SphereVolume(1), 1))", "RigidBody", "RigidBody" },
	{ "as_body(RigidBody:new(SphereVolume(1), 1))", "StaticBody", REFUSED("PhysicsBody", "StaticBody") },
	{ "as_body(RigidBody:new(SphereVolume(1), 1))", "Lua__RigidBody", REFUSED("PhysicsBody", "Lua__RigidBody") },
	// A hook class takes only an object made as one.
	{ "as_frame(GUI.Lua__Label('x'))", "GUI::Lua__Label", "GUI::Lua__Label" },
	{ "as_body(Lua__RigidBody:new(SphereVolume(1), 1))", "Lua__RigidBody", "Lua__RigidBody" },
	{ "RigidBody(SphereVolume(1), 1)", "Lua__RigidBody", REFUSED("RigidBody", "Lua__RigidBody") },
	{ "StaticBody(SphereVolume(1))", "Lua__StaticBody", REFUSED("StaticBody", "Lua__StaticBody") },
	{ "GUI.Label('x')", "GUI::CustomLabel", REFUSED("GUI::Label", "GUI::CustomLabel") },
	{ "GUI.Button('x')", "GUI::CheckButton", REFUSED("GUI::Button", "GUI::CheckButton") },
	{ "Node()", "MeshNode", REFUSED("Node", "MeshNode") },
};

// Worlds find their bodies through the broad phase start-up installs.
class ScriptCasts : public LuaTest {
	BroadPhase::CreateFunc saved_create = BroadPhase::create_func;

protected:
	ScriptCasts() { BroadPhaseBasic::set_as_default(); }
	~ScriptCasts() override { BroadPhase::create_func = saved_create; }
};

TEST_F(ScriptCasts, AnObjectCastsOnlyToAClassItIs) {
	lua(lua_fixture("lua/bindings/script_api_casts/objects_the_engine_gives_back_as_a_base.lua"));
	for (const CastCase &c : cases) {
		lua(std::string("result = cast_case(") + c.object + ", '" + c.type + "')");
		EXPECT_EQ(global("result"), c.expected) << c.object << " as " << c.type;
	}
	lua("release_bodies()");
}

// A table stands for the object it names, read once: what is checked is cast.
TEST_F(ScriptCasts, ATableIsReadOnceForItsObject) {
	lua(R"(local reads = 0
local t = setmetatable({}, { __index = function() reads = reads + 1 if reads == 1 then return Node() end return Vector3() end })
result = tolua.type(tolua.cast(t, 'Node')) .. ' ' .. reads)");
	EXPECT_EQ(global("result"), "Node 1");
}

// A script instance that wraps another stands for the object at the end of
// the chain, each table read once; a chain that ends in no object, or in a
// loop, casts to nil.
TEST_F(ScriptCasts, AChainOfWrappersIsReadOnceForItsObject) {
	lua(R"(reads = {}
function wrapping(name, inner)
  return setmetatable({}, { __index = function(t, k) reads[#reads + 1] = name return inner end })
end
function cast_of(t, type) reads = {} local ok, c = pcall(tolua.cast, t, type)
  return (ok and tolua.type(c) or 'refused') .. ' ' .. table.concat(reads, ',')
end)");
	const struct {
		const char *chain;
		const char *type;
		const char *expected;
	} chains[] = {
		{ "wrapping('a', MeshNode())", "Node", "MeshNode a" },
		{ "wrapping('a', wrapping('b', MeshNode()))", "MeshNode", "MeshNode a,b" },
		{ "wrapping('a', wrapping('b', wrapping('c', Node())))", "MeshNode", "refused a,b,c" },
		{ "wrapping('a', wrapping('b', 5))", "Node", "nil a,b" },
		{ "(function() local t t = wrapping('a', setmetatable({}, { __index = function() reads[#reads + 1] = 'b' return t end })) return t end)()",
				"Node", "nil a,b" },
	};
	for (const auto &c : chains) {
		lua(std::string("result = cast_of(") + c.chain + ", '" + c.type + "')");
		EXPECT_EQ(global("result"), c.expected) << c.chain;
	}
}

} // namespace
