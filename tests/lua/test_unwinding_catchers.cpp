// A Lua error that unwinds the engine's frames to the protected call of the parser, which runs a chunk reader (the script's load, or a load the host makes itself): what their scopes changed is back for the next save, for a finaliser's error, "C stack overflow" and an allocation that fails.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"

using lua_test::LuaTest;
using test_support::lua_fixture;
using test_support::TempFolder;

namespace {

// The state's allocator, with one allocation made to fail on request.
struct FailingAllocator {
	lua_Alloc next = nullptr;
	void *next_data = nullptr;
	int countdown = -1; // allocations left before the one that fails; -1: none fails
	int failed = 0;
};
FailingAllocator allocator;

void *failing_alloc(void *p_data, void *p_block, size_t p_old, size_t p_new) {
	FailingAllocator *a = (FailingAllocator *)p_data;
	// (Lua never lets a free or a shrink fail)
	if (p_new > p_old && a->countdown >= 0 && a->countdown-- == 0) {
		a->failed++;
		return nullptr;
	}
	return a->next(a->next_data, p_block, p_old, p_new);
}

int fail_allocation_after(lua_State *L) {
	allocator.countdown = (int)luaL_checkinteger(L, 1);
	return 0;
}

// The reader of the chunk: its one piece is what the script's reader_piece
// answers, called through Lua, unprotected, as load's reader is.
struct Reading {
	int attempt;
	bool done = false;
	std::string piece;
};
const char *read_piece(lua_State *L, void *p_data, size_t *r_size) {
	Reading *r = (Reading *)p_data;
	*r_size = 0;
	if (r->done) {
		return nullptr;
	}
	r->done = true;
	lua_getglobal(L, "reader_piece");
	lua_pushinteger(L, r->attempt);
	// (The save runs a few frames deeper than the next one does here.)
	lua_pushinteger(L, 6);
	lua_call(L, 2, 1);
	r->piece = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
	lua_pop(L, 1);
	*r_size = r->piece.size();
	return r->piece.data();
}

struct Cause {
	const char *name;
	bool host_load; // the host's own lua_load, else the script's load
	int first_try, last_try, step;
	const char *message; // what the load answers when the error unwound the save
};

const Cause causes[] = {
	{ "finaliser_in_the_scripts_load", false, 1, 6, 1, "finaliser slip" },
	{ "finaliser_in_the_hosts_load", true, 1, 6, 1, "finaliser slip" },
	{ "nesting_in_the_scripts_load", false, 0, 0, 1, "C stack overflow" },
	{ "memory_in_the_scripts_load", false, 5, 200, 65, "not enough memory" },
};

// The cause the script arms: the name's first word.
std::string cause_word(const Cause &p_cause) {
	std::string name = p_cause.name;
	return name.substr(0, name.find('_'));
}

class UnwindingCatchers : public LuaTest, public testing::WithParamInterface<Cause> {
protected:
	TempFolder folder;

	void SetUp() override {
		LuaTest::SetUp();
		// As the start-up does: the saved objects are property bags.
		register_once("IAPIData", IAPIData::instance_func);
		allocator.next = lua_getallocf(L, &allocator.next_data);
		allocator.countdown = -1;
		allocator.failed = 0;
		lua_setallocf(L, failing_alloc, &allocator);
		lua_register(L, "fail_allocation_after", fail_allocation_after);
		lua("folder = '" + folder.path() + "'");
		lua(lua_fixture("lua/c_levels_left.lua") + lua_fixture("lua/unwinding_catchers/saves_in_a_reader.lua"));
		lua("cause = '" + cause_word(GetParam()) + "'");
	}
	void TearDown() override {
		allocator.countdown = -1;
		lua_setallocf(L, allocator.next, allocator.next_data);
		LuaTest::TearDown();
	}
};

} // namespace

TEST_P(UnwindingCatchers, TheNextScopeFindsTheStateAsBeforeTheUnwoundSave) {
	const Cause &c = GetParam();
	int unwound = 0;
	for (int attempt = c.first_try; attempt <= c.last_try; attempt += c.step) {
		std::string message;
		if (c.host_load) {
			Reading reading;
			reading.attempt = attempt;
			int status = lua_load(L, read_piece, &reading, "=reader");
			message = status != 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
			lua_pop(L, 1);
		} else {
			lua("local done = false local f, e = load(function() if done then return nil end done = true "
				"return reader_piece(" + std::to_string(attempt) + ", 0) end) loaded_message = tostring(e)");
			message = global("loaded_message");
		}
		allocator.countdown = -1;
		if (message.find(c.message) != std::string::npos) {
			unwound++;
		}
		// The next save finds the file and the object out of use.
		EXPECT_EQ(eval("save_once('after.vf')"), "0") << c.name << ", try " << attempt << ": " << message;
	}
	EXPECT_GT(unwound, 0) << c.name << ": no try unwound the save";
	EXPECT_EQ(eval("VariantFile():load(folder .. '/after.vf')"), "0");
}

INSTANTIATE_TEST_SUITE_P(Causes, UnwindingCatchers, testing::ValuesIn(causes),
		[](const testing::TestParamInfo<Cause> &p_info) { return std::string(p_info.param.name); });
