// Who made an object is a fact of the object: a frame, window, row or node a script made may be deleted through any userdata that names it, also one pushed after the first was collected (as a result, a member or a loan), and what the engine made never may.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/container.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/image_painter.h"
#include "lua/bindings/object_life.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class MadeObjects : public lua_test::LuaTest {
protected:
	ImagePainter painter{ 160, 120 };

	void SetUp() override {
		LuaTest::SetUp();
		tolua_pushusertype(L, (GUI::Painter *)&painter, "GUI::Painter");
		lua_setglobal(L, "painter");
		ASSERT_EQ(lua_test::run(L, lua_fixture("lua/bindings/script_api_made_objects/kinds.lua")), "");
	}
	void TearDown() override {
		lua_test::run(L, "kinds = nil painter = nil text = nil lent = nil element = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		LuaTest::TearDown();
	}
	std::string eval(const std::string &p_expression) {
		std::string error = lua_test::run(L, "text = tostring(" + p_expression + ")");
		return error.empty() ? lua_test::global_text(L, "text") : "error: " + error;
	}
	// Two full collections: what the first one's finalisers let go is
	// collected by the second.
	void collect_twice() {
		lua_gc(L, LUA_GCCOLLECT, 0);
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
	// The object the global's userdata names, or null.
	void *global_object(const char *p_global) {
		lua_getglobal(L, p_global);
		void *object = tolua_tousertype(L, -1, nullptr);
		lua_pop(L, 1);
		return object;
	}
};

// The globals w, a window, and root, its root box, which holds a made button.
const char *const WINDOW_WITH_A_BUTTON = R"lua(
	w = GUI.Window(painter, nil, GUI.Skin())
	root = GUI.VBoxContainer()
	w:set_root_frame(root)
	root:add_frame(GUI.Button("b"))
)lua";

const char *const ENGINE_S = "refused: this object belongs to the engine: it cannot be deleted";

struct KindCase {
	const char *kind; // its function in script_api_made_objects/kinds.lua
	const char *expected; // what it answers, whether its first userdata lives or not
};

const KindCase kind_cases[] = {
	{ "root_frame", "deleted, replaced true" },
	{ "root_frame_new", "deleted, root left false" },
	{ "box_child", "deleted, box empty true" },
	{ "focused_child", "deleted, focus left false" },
	{ "child_window", "deleted, grandchild false" },
	{ "frame_in_a_dialog", "deleted, box empty true" },
	{ "tree_item", "deleted, rows left false" },
	// (a counted object: delete lets go of the script's reference, the parent keeps its own)
	{ "node_child", "deleted, children 1" },
	{ "dialog_root", ENGINE_S },
	{ "dialog_box", ENGINE_S },
	{ "dialog_button", ENGINE_S },
	{ "engine_frame_after_a_made_one_went", "refused every round" },
};

class MadeObjectKinds : public MadeObjects, public testing::WithParamInterface<KindCase> {};

} // namespace

TEST_P(MadeObjectKinds, AnyUserdataOfItDeletesWhatTheScriptMadeAndOnlyThat) {
	const KindCase &c = GetParam();
	for (const char *drop : { "false", "true" }) {
		EXPECT_EQ(eval(std::string("kinds.") + c.kind + "(" + drop + ")"), c.expected)
				<< c.kind << ", first userdata " << (std::string(drop) == "true" ? "collected" : "kept");
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Kinds, MadeObjectKinds, testing::ValuesIn(kind_cases),
		[](const testing::TestParamInfo<KindCase> &p_info) { return std::string(p_info.param.kind); });

// A made frame pushed again after its first userdata went is handed to the
// collector as the first was: out of its container, it is freed once the
// script lets go of it; in its container, its collection leaves it there.
TEST_F(MadeObjects, AFrameFoundAgainIsCollectedAsItsFirstUserdataWas) {
	ASSERT_EQ(lua_test::run(L, std::string(WINDOW_WITH_A_BUTTON) + R"lua(
		collectgarbage() collectgarbage()
		again = root:first_child():get()
	)lua"), "");
	GUI::Frame *button = (GUI::Frame *)global_object("again");
	ASSERT_NE(button, nullptr);
	lua_test::run(L, "again = nil");
	collect_twice();
	EXPECT_TRUE(GUI::Frame::exists(button)) << "the box holds it";
	EXPECT_EQ(eval("root:first_child():get() ~= nil"), "true");
	// Out of the box (clear gives the children up without freeing them), the
	// next userdata's collection frees it.
	ASSERT_EQ(lua_test::run(L, "again = root:first_child():get() root:clear()"), "");
	EXPECT_TRUE(GUI::Frame::exists(button)) << "the script holds it";
	lua_test::run(L, "again = nil");
	collect_twice();
	EXPECT_FALSE(GUI::Frame::exists(button)) << "freed with its last userdata";
	lua_test::run(L, "w = nil root = nil");
}

// tolua.releaseownership and tolua.takeownership change who frees a made
// frame: a userdata pushed later follows the last word.
TEST_F(MadeObjects, TheLastOwnershipCallDecidesForLaterUserdata) {
	ASSERT_EQ(lua_test::run(L, R"lua(
		w = GUI.Window(painter, nil, GUI.Skin())
		root = GUI.VBoxContainer()
		w:set_root_frame(root)
		local b = GUI.Button("b")
		root:add_frame(b)
		tolua.releaseownership(b)
		b = nil
		collectgarbage() collectgarbage()
	)lua"), "");
	ASSERT_EQ(lua_test::run(L, "again = root:first_child():get()"), "");
	GUI::Frame *button = (GUI::Frame *)global_object("again");
	ASSERT_NE(button, nullptr);
	ASSERT_EQ(lua_test::run(L, "root:clear() again = nil"), "");
	collect_twice();
	ASSERT_TRUE(GUI::Frame::exists(button)) << "released: the collector leaves it";
	// (a later userdata of it, made here, as the engine would push it)
	tolua_kestrin_push_result(L, button, "GUI::Frame", TOLUA_KESTRIN_BORROWED);
	lua_setglobal(L, "again");
	ASSERT_EQ(lua_test::run(L, "root:add_frame(again) tolua.takeownership(again) again = nil"), "");
	collect_twice();
	ASSERT_EQ(lua_test::run(L, "again = root:first_child():get() root:clear()"), "");
	lua_test::run(L, "again = nil");
	collect_twice();
	EXPECT_FALSE(GUI::Frame::exists(button)) << "taken again: freed with its last userdata";
	lua_test::run(L, "w = nil root = nil");
}

// A loan of a made frame is a userdata of the script's: it outlives the
// call and may be deleted; a loan of an engine frame ends with the call.
TEST_F(MadeObjects, ALoanOfAMadeFrameIsTheScripts) {
	ASSERT_EQ(lua_test::run(L, std::string(WINDOW_WITH_A_BUTTON) + R"lua(
		dialog = GUI.MessageBox(w)
		collectgarbage() collectgarbage()
	)lua"), "");
	struct Lend {
		const char *what;
		const char *find; // the frame, pushed here as a loan
		const char *during; // the delete tried during the loan
		const char *after; // the delete tried after it
	};
	const Lend lends[] = {
		{ "a made button", "root:first_child():get()", "deleted", "refused: object was deleted" },
		{ "a dialog's button", "dialog:get_ok_button()", "refused: the engine lent this object for one call: it cannot be deleted",
				"refused: object was deleted (the engine lent it for one call only)" },
	};
	for (const Lend &lend : lends) {
		ASSERT_EQ(lua_test::run(L, std::string("found = ") + lend.find), "");
		void *frame = global_object("found");
		ASSERT_EQ(lua_test::run(L, "found = nil"), "");
		lua_gc(L, LUA_GCCOLLECT, 0);
		{
			ToluaKestrinLoans loans(L);
			tolua_kestrin_push_lent(L, frame, "GUI::Frame");
			lua_setglobal(L, "lent");
			if (std::string(lend.during) == "deleted") {
				EXPECT_EQ(eval("select(1, pcall(lent.delete, lent)) and 'deleted'"), lend.during) << lend.what;
			} else {
				EXPECT_EQ(eval("'refused: ' .. select(2, pcall(lent.delete, lent))"), lend.during) << lend.what;
			}
		}
		const std::string after = eval("'refused: ' .. tostring(select(2, pcall(lent.delete, lent)))");
		EXPECT_EQ(after.substr(0, std::string(lend.after).size()), lend.after) << lend.what << ": " << after;
	}
	lua_test::run(L, "lent = nil w = nil root = nil dialog = nil");
}

// A member pointer to a made frame is pushed as the script's, not as a view
// of the record that holds it.
TEST_F(MadeObjects, AMemberNamingAMadeFrameIsTheScripts) {
	ASSERT_EQ(lua_test::run(L, std::string(WINDOW_WITH_A_BUTTON) + R"lua(
		dialog = GUI.MessageBox(w)
		collectgarbage() collectgarbage()
		made = root:first_child():get()
		engine = dialog:get_ok_button()
	)lua"), "");
	struct Member {
		const char *what;
		const char *global;
		const char *expected;
	};
	const Member members[] = {
		{ "a made button", "made", "deleted" },
		{ "a dialog's button", "engine", ENGINE_S },
	};
	for (const Member &m : members) {
		GUI::Frame *frame = (GUI::Frame *)global_object(m.global);
		ASSERT_NE(frame, nullptr) << m.what;
		GUI::Container::Element element;
		element.frame = frame;
		tolua_pushusertype(L, &element, "GUI::Container::Element");
		lua_setglobal(L, "element");
		ASSERT_EQ(lua_test::run(L, std::string(m.global) + " = nil"), "");
		collect_twice();
		EXPECT_EQ(eval("(function() local f = element.frame local ok, err = pcall(f.delete, f) "
						   "return ok and 'deleted' or 'refused: ' .. err end)()"),
				m.expected)
				<< m.what;
		element.frame = nullptr;
		ASSERT_EQ(lua_test::run(L, "element = nil"), "");
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
	lua_test::run(L, "w = nil root = nil dialog = nil");
}
