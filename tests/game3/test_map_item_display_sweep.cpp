// An item scene's design display that a script error cuts short (the n-th allocation or finaliser of a round raising once in the nodes' setters, swept over the round) is applied whole by the item's next call, whichever mode that call is in; and an item whose adding the error cuts short is left in the map whole or not at all.
#include <gtest/gtest.h>

#include <string>

#include "game3/map_item_test_support.h"
#include "lua/bindings/round_sweep.h"
#include "lua/lua_manager.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

namespace {

// A script state over the item tests' store, with the three band materials.
class ItemDisplaySweep : public map_item_test::ItemTest {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;

	void SetUp() override {
		ItemTest::SetUp();
		L = lua_test::open_state(manager);
		ASSERT_NE(L, nullptr);
		for (const char *name : { "current", "below", "above" }) {
			tolua_pushiobj(L, IObjRef(map_item_test::make_material()), "Material");
			lua_setglobal(L, name);
		}
	}
	// The map and its items go in the collections before the state closes,
	// and the state before the store its objects live in.
	void TearDown() override {
		lua_test::close_state(manager, L, "map, items, current, below, above = nil, nil, nil, nil, nil");
		ItemTest::TearDown();
	}

	std::string eval(const std::string &p_expression) {
		lua_test::StdoutCapture quiet; // (a slot's own error prints its traceback)
		std::string error = lua_test::run(L, "answer = " + p_expression);
		return error.empty() ? lua_test::global_text(L, "answer") : "error: " + error;
	}
};

// What the next call after the error is: the same editor state told again,
// or the other mode.
struct NextCall {
	const char *what;
	const char *mode; // Lua: the mode the items are told of
};

} // namespace

TEST_F(ItemDisplaySweep, ADisplayCutShortByAnErrorIsAppliedWholeByTheNextCall) {
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/item_display_sweep/items_on_two_floors.lua")), "");
	const std::string plain = "on shown shown, far shown shown";
	const std::string control = "play: " + plain + "; " +
			"design: on shown+current shown+current, far hidden hidden; " +
			"level 6: on shown+below shown+below, far shown+above shown+above; " +
			"play: " + plain;
	ASSERT_EQ(eval("round()"), control);
	const NextCall next_calls[] = {
		{ "the same state again", "map:is_edit_mode()" },
		{ "the other mode", "not map:is_edit_mode()" },
	};
	for (const NextCall &next : next_calls) {
		SCOPED_TRACE(next.what);
		int cut_short = 0;
		round_sweep::sweep(L, 3000, [&](const round_sweep::Point &p) {
			cut_short += p.caught;
			const std::string at = p.arm + " " + std::to_string(p.n) + ": " + p.error;
			const std::string shown = eval(std::string("renotify(") + next.mode + ") or display()");
			EXPECT_EQ(shown, eval("expected()")) << at;
			EXPECT_EQ(eval("round()"), control) << at;
		});
		EXPECT_GT(cut_short, 0);
	}
}

// An item whose adding a script error cuts short (the error swept over every
// point of a round of adds and removes, in play and design mode, where the
// scene's events and its nodes' setters run script code) is in the map whole,
// placed at its cell under the item parent, or not at all, its scene under no
// parent; and what the map holds then shows what the editor's state asks for
// in either mode.
TEST_F(ItemDisplaySweep, AnAddCutShortLeavesNoHalfItem) {
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/item_display_sweep/items_added_under_errors.lua")), "");
	const std::string both = "on in, far in";
	const std::string control = "out: on out, far out;  | "
								"added: " + both + "; on shown shown, far shown shown | " +
								"design: " + both + "; on shown+current shown+current, far hidden hidden | " +
								"far out: on in, far out; on shown+current shown+current | " +
								"far back: " + both + "; on shown+current shown+current, far hidden hidden | " +
								"play: " + both + "; on shown shown, far shown shown";
	ASSERT_EQ(eval("round()"), control);
	int cut_short = 0;
	round_sweep::sweep(L, 4000, [&](const round_sweep::Point &p) {
		cut_short += p.caught;
		const std::string at = p.arm + " " + std::to_string(p.n) + ": " + p.error;
		const std::string held = eval("held()");
		EXPECT_EQ(held.find("half"), std::string::npos) << at << ": " << held;
		for (const char *mode : { "true", "false" }) {
			const std::string shown = eval(std::string("renotify(") + mode + ") or display()");
			EXPECT_EQ(shown, eval("expected()")) << at << ", design " << mode;
		}
		EXPECT_EQ(eval("round()"), control) << at;
	});
	EXPECT_GT(cut_short, 0);
	// (the item parent goes with the map)
	ASSERT_EQ(lua_test::run(L, "parent, receiver = nil, nil"), "");
}
