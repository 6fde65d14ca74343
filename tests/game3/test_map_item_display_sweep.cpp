// An item scene's design display that a script error cuts short (the n-th allocation or finaliser of a round raising once in the nodes' setters, swept over the round) is applied whole by the item's next call, whichever mode that call is in; and an item that the error cuts short being added, removed or cleared is left in the map whole or wholly out of it.
#include <gtest/gtest.h>

#include <string>

#include "game3/map_item_test_support.h"
#include "lua/bindings/round_sweep.h"
#include "lua/script_state_over.h"
#include "support/test_support.h"

namespace {

// A script state over the item tests' store, with the three band materials.
class ItemDisplaySweep : public lua_test::ScriptStateOver<map_item_test::ItemTest> {
protected:
	// The map, its items and their parents go in the collections before the
	// state closes (also after a failed assertion).
	ItemDisplaySweep() :
			ScriptStateOver(nullptr,
					"map, items, current, below, above, parent, second_parent, other, receiver = nil, nil, nil, nil, nil, nil, nil, nil, nil") {}

	void SetUp() override {
		ScriptStateOver::SetUp();
		if (!L) {
			return;
		}
		for (const char *name : { "current", "below", "above" }) {
			tolua_pushiobj(L, IObjRef(map_item_test::make_material()), "Material");
			lua_setglobal(L, name);
		}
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
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/item_display_sweep/shown.lua")), "");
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

namespace {

// One operation that puts items in or takes them out, as a round of the
// fixture's: its name there and what its round says with no error.
struct ItemOperation {
	const char *name;
	std::string control;
};

const std::string BOTH_IN = "on in, far in";
const std::string PLAIN = "on shown shown, far shown shown";
const std::string DESIGN = "on shown+current shown+current, far hidden hidden";

const ItemOperation ITEM_OPERATIONS[] = {
	{ "adds", "out: on out, far out;  | "
			  "added: " + BOTH_IN + "; " + PLAIN + " | " +
			  "design: " + BOTH_IN + "; " + DESIGN + " | " +
			  "far out: on in, far out; on shown+current shown+current | " +
			  "far back: " + BOTH_IN + "; " + DESIGN + " | " +
			  "play: " + BOTH_IN + "; " + PLAIN },
	{ "clears", "cleared: on out, far out, other out;  | "
				"added: " + BOTH_IN + ", other in; " + PLAIN + " | " +
				"cleared in design: on out, far out, other out;  | " +
				"added in design: " + BOTH_IN + "; " + DESIGN + " | " +
				"play: " + BOTH_IN + "; " + PLAIN },
	{ "clears_after_a_parent_change", "added: " + BOTH_IN + "; " + PLAIN + " | " +
			"parent changed: " + BOTH_IN + "; " + PLAIN + " | " +
			"cleared: on out, far out;  | " +
			"added under the second: " + BOTH_IN + "; " + PLAIN + " | " +
			"cleared in design: on out, far out;  | " +
			"added in design: " + BOTH_IN + "; " + DESIGN + " | " +
			"play: " + BOTH_IN + "; " + PLAIN },
};

// (named in a failure by its name alone)
void PrintTo(const ItemOperation &p_operation, std::ostream *r_out) {
	*r_out << p_operation.name;
}

class ItemOperationSweep : public ItemDisplaySweep, public testing::WithParamInterface<ItemOperation> {};

} // namespace

// An item that a script error cuts short while an operation puts it in the
// map or takes it out (the error swept over every point of the operation's
// round, in play and design mode, where the scenes' events and property
// changes and their nodes' setters run script code) is in the map whole:
// stored, of the map, at its cell under the item parent it was added under;
// or wholly out: under no parent, of no map, at no place. What the map holds
// then shows what the editor's state asks for in either mode, and the next
// round is the control's.
TEST_P(ItemOperationSweep, AnOperationCutShortLeavesNoHalfItem) {
	const ItemOperation &operation = GetParam();
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/item_display_sweep/shown.lua")), "");
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("game3/item_display_sweep/items_in_and_out_under_errors.lua")), "");
	ASSERT_EQ(lua_test::run(L, std::string("operation = '") + operation.name + "'"), "");
	ASSERT_EQ(eval("round()"), operation.control);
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
		EXPECT_EQ(eval("round()"), operation.control) << at;
	});
	EXPECT_GT(cut_short, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, ItemOperationSweep, testing::ValuesIn(ITEM_OPERATIONS),
		[](const testing::TestParamInfo<ItemOperation> &p_info) { return std::string(p_info.param.name); });
