// Saves that call script code which fails on the way: every store keeps its old file and answers an error, the error printed once; an error that went back to script code, a script load's failure and a save that answered its own fail nothing.
#include <gtest/gtest.h>

#include <tolua++.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "fileio/iapi_data.h"
#include "game3/map.h"
#include "game3/map_server.h"
#include "game3/variant_file.h"
#include "lua/lua_pending_error.h"
#include "lua/script_lua_test_support.h"
#include "os/http_peer.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "types/script_errors.h"

namespace {

using lua_test::StdoutCapture;
using test_support::lua_fixture;
using test_support::read_file;

// One store, driven by a fixture of saves_with_script_errors/ (run after
// object_whose_getter_fails.lua, which several stores save and whose handle
// and fail every store's script code calls) that defines prepare(mode) and
// save(mode) for the modes 'healthy', those of raising_modes (script code the
// save calls raises partway) and those of handled_cases (an error happens in
// it and goes back to script code, or to no save), the global file (the file
// that the save replaces, known once a healthy save ran), the global raised
// (how many times script code raised) and stored() (what the store gives
// back, read through a new reader).
struct StoreCase {
	const char *fixture;
	// What a save whose script raised answers the script that called it: the
	// code of a hook whose error the engine printed and dropped (a slot, a
	// script instance's method), or the error of an override, which reaches
	// the script that called into the engine as if it had passed through.
	const char *refused;
	// stored() after the healthy save, and after the one the script caught.
	const char *first;
	const char *second;
};

const StoreCase store_cases[] = {
	{ "config_file_whose_write_slot_fails_after_10_of_its_20_entries", "13", "20 first", "20 second" },
	{ "named_value_file_whose_objects_getter_fails", "raised: the getter failed", "first", "second" },
	{ "map_whose_gameplay_script_fails_in_a_getter", "13", "first 1", "second 2" },
	{ "locally_stored_map_whose_getter_fails", "raised: the map getter failed", "first first", "second second" },
	{ "object_in_the_file_database_whose_getter_fails", "raised: the getter failed", "first", "second" },
	{ "object_in_the_SQL_database_whose_getter_fails", "raised: the getter failed", "first", "second" },
	{ "object_in_the_SQL_database_whose_script_client_fails_in_a_statement", "raised: the client failed", "first", "second" },
};

void PrintTo(const StoreCase &p_case, std::ostream *r_out) {
	*r_out << p_case.fixture;
}

// How the script code fails: it raises itself, or it calls the engine on an
// object whose override raises and lets that error pass on.
const char *const raising_modes[] = { "raise", "raise_through_override" };

// An error the save's script code meets that fails nothing: the script
// catches it, or it is the failure of a script's load, or of a save that
// answered it.
struct HandledCase {
	const char *mode;
	// Whether the mode's action is the fixtures' shared one (handle), which
	// counts its runs in the global handled.
	bool shared;
	// Tracebacks each run prints: an error is printed once, where it
	// happened, and a chunk that does not compile prints the compiler's
	// message instead.
	size_t tracebacks;
	// What each save that the action makes of a store of its own answers;
	// -1: it makes none.
	int inner_answer;
};

const HandledCase handled_cases[] = {
	{ "caught", false, 0, -1 },
	{ "caught_override_error", true, 1, -1 },
	{ "loads_raising_script", true, 1, -1 },
	{ "loads_script_that_does_not_compile", true, 0, -1 },
	{ "loads_missing_script", true, 0, -1 },
	{ "runs_raising_file_protected", true, 0, -1 },
	{ "saves_a_store_whose_slot_fails", true, 1, ERR_FILE_CANT_WRITE },
	{ "saves_a_store_that_fails_for_another_reason", true, 1, ERR_FILE_CANT_OPEN },
};

void PrintTo(const HandledCase &p_case, std::ostream *r_out) {
	*r_out << p_case.mode;
}

size_t count_of(const std::string &p_text, const std::string &p_part) {
	size_t count = 0;
	for (size_t at = p_text.find(p_part); at != std::string::npos; at = p_text.find(p_part, at + 1)) {
		count++;
	}
	return count;
}

// Every name under the folder, its subfolders' included.
std::set<std::string> names_under(const std::string &p_folder) {
	std::set<std::string> names;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(p_folder)) {
		names.insert(entry.path().lexically_relative(p_folder).string());
	}
	return names;
}

class SaveWithScriptErrors : public script_lua_test::ScriptTest {
protected:
	void SetUp() override {
		ScriptTest::SetUp();
		// As the start-up does: the objects the stores hold are property bags.
		register_once("IAPIData", IAPIData::instance_func);
		lua("folder = '" + resources.path() + "'");
	}
	void TearDown() override {
		lua("db = nil vf = nil map = nil");
		collect();
		ScriptTest::TearDown();
	}

	void load_store(const StoreCase &p_case) {
		lua(lua_fixture("lua/saves_with_script_errors/object_whose_getter_fails.lua"));
		lua(lua_fixture("lua/saves_with_script_errors/" + std::string(p_case.fixture) + ".lua"));
	}
	// The save's answer to the script, or "raised: " and the error it raised.
	std::string save_answer(const char *p_mode) {
		lua(std::string("local ok, result = pcall(save, '") + p_mode +
				"') answer = ok and old_tostring(result) or 'raised: ' .. old_tostring(result)");
		return global("answer");
	}
	std::string file() { return global("file"); }
	// How many times the store's script code raised; at least once.
	size_t raised() {
		size_t count = std::stoul(global("raised"));
		EXPECT_GE(count, 1u);
		return count;
	}
};

class SaveWithScriptErrorsOfEachStore : public SaveWithScriptErrors,
										public testing::WithParamInterface<std::tuple<StoreCase, const char *>> {};

class SaveWithHandledScriptErrorsOfEachStore : public SaveWithScriptErrors,
											   public testing::WithParamInterface<std::tuple<StoreCase, HandledCase>> {};

} // namespace

TEST_P(SaveWithScriptErrorsOfEachStore, AScriptThatFailsInTheSaveLeavesTheOldFileWhole) {
	const StoreCase &c = std::get<0>(GetParam());
	load_store(c);
	ASSERT_EQ(save_answer("healthy"), "0");
	std::string old_bytes = read_file(file());
	ASSERT_FALSE(old_bytes.empty());
	std::set<std::string> old_names = names_under(resources.path());

	StdoutCapture out;
	std::string answer = save_answer(std::get<1>(GetParam()));
	std::string printed = out.text();
	EXPECT_EQ(answer, c.refused);
	EXPECT_EQ(read_file(file()), old_bytes) << "the old file, byte for byte";
	EXPECT_EQ(names_under(resources.path()), old_names) << "no temporary left beside it";
	EXPECT_EQ(count_of(printed, "stack traceback:"), raised()) << "each error printed once\n" << printed;
	EXPECT_EQ(eval("stored()"), c.first);
}

TEST_P(SaveWithHandledScriptErrorsOfEachStore, AnErrorThatWentBackToScriptCodeFailsNothing) {
	const StoreCase &c = std::get<0>(GetParam());
	const HandledCase &h = std::get<1>(GetParam());
	load_store(c);
	ASSERT_EQ(save_answer("healthy"), "0");
	std::string old_bytes = read_file(file());

	StdoutCapture out;
	std::string answer = save_answer(h.mode);
	std::string printed = out.text();
	EXPECT_EQ(answer, "0") << printed;
	EXPECT_NE(read_file(file()), old_bytes);
	EXPECT_EQ(eval("stored()"), c.second);
	size_t runs = std::stoul(global("handled"));
	if (h.shared) {
		EXPECT_GE(runs, 1u) << "the script code did what the mode says";
	}
	EXPECT_EQ(count_of(printed, "stack traceback:"), runs * h.tracebacks) << printed;
	std::string inner_answers;
	for (size_t i = 0; i < runs && h.inner_answer >= 0; i++) {
		inner_answers += (i ? "," : "") + std::to_string(h.inner_answer);
	}
	EXPECT_EQ(eval("table.concat(inner_answers, ',')"), inner_answers);
}

INSTANTIATE_TEST_SUITE_P(Stores, SaveWithScriptErrorsOfEachStore,
		testing::Combine(testing::ValuesIn(store_cases), testing::ValuesIn(raising_modes)),
		[](const testing::TestParamInfo<std::tuple<StoreCase, const char *>> &p_info) {
			return std::string(std::get<0>(p_info.param).fixture) + "_" + std::get<1>(p_info.param);
		});

INSTANTIATE_TEST_SUITE_P(Stores, SaveWithHandledScriptErrorsOfEachStore,
		testing::Combine(testing::ValuesIn(store_cases), testing::ValuesIn(handled_cases)),
		[](const testing::TestParamInfo<std::tuple<StoreCase, HandledCase>> &p_info) {
			return std::string(std::get<0>(p_info.param).fixture) + "_" + std::get<1>(p_info.param).mode;
		});

// The engine's own call of a save (no script waits for an override's error
// then): the answer is the store's error, and the error is printed once.
TEST_F(SaveWithScriptErrors, ASaveTheEngineCallsAnswersCantWriteWhenAnOverrideFailed) {
	load_store({ "named_value_file_whose_objects_getter_fails", "", "", "" });
	ASSERT_EQ(save_answer("healthy"), "0");
	std::string old_bytes = read_file(file());
	lua_getglobal(L, "vf");
	VariantFile *vf = (VariantFile *)tolua_tousertype(L, -1, nullptr);
	lua_pop(L, 1);
	ASSERT_NE(vf, nullptr);
	lua("prepare('raise')");

	StdoutCapture out;
	Error err = vf->save(String::utf8(file().c_str()));
	std::string printed = out.text();
	EXPECT_EQ(err, ERR_FILE_CANT_WRITE);
	EXPECT_EQ(read_file(file()), old_bytes);
	EXPECT_EQ(count_of(printed, "stack traceback:"), raised()) << printed;
	EXPECT_NE(printed.find("the getter failed"), std::string::npos) << printed;
}

// An upload whose map's script failed while the map wrote itself is refused
// with nothing sent; the next upload, healthy, is the first request the
// service sees.
TEST_F(SaveWithScriptErrors, AnUploadWhoseMapsScriptFailedSendsNothing) {
	net_test::ensure_network_services();
	net_test::HttpPeer peer;
	ASSERT_TRUE(peer.start());
	load_store({ "map_whose_gameplay_script_fails_in_a_getter", "", "", "" });
	IRef<Quorvel::Map> map = lua_test::global_iobj(L, "map");
	ASSERT_FALSE(map.is_null());

	Quorvel::MapServer refused("127.0.0.1", peer.port(), "alice", "open sesame");
	Table<String, Variant> extra;
	extra["label"] = "the refused upload";
	lua("prepare('raise')");
	{
		StdoutCapture out;
		EXPECT_EQ(refused.request_upload_map(map, extra), FAILED);
		std::string printed = out.text();
		EXPECT_EQ(count_of(printed, "stack traceback:"), raised()) << printed;
	}
	EXPECT_NE(refused.get_status(), Quorvel::MapServer::STATUS_IN_PROGRESS);
	EXPECT_EQ(refused.poll(), OK);

	Quorvel::MapServer healthy("127.0.0.1", peer.port(), "alice", "open sesame");
	extra["label"] = "the healthy upload";
	lua("prepare('healthy')");
	ASSERT_EQ(healthy.request_upload_map(map, extra), OK);
	long long deadline = net_test::now_msec() + net_test::WAIT_MSEC;
	while (healthy.get_status() == Quorvel::MapServer::STATUS_IN_PROGRESS && net_test::now_msec() < deadline) {
		healthy.poll();
		net_test::nap();
	}
	std::string first = peer.request(0);
	EXPECT_NE(first.find("the healthy upload"), std::string::npos) << first.substr(0, 400);
	EXPECT_EQ(first.find("the refused upload"), std::string::npos) << first.substr(0, 400);
	map = IRef<Quorvel::Map>();
}

// A garbage collection runs at a moment no save chose: an error of the
// script code it runs (an override of the object it deletes) is printed,
// and the save that happened to allocate goes on.
TEST_F(SaveWithScriptErrors, AnErrorInACollectionDuringASaveFailsNothing) {
	StdoutCapture out;
	lua(lua_fixture("lua/saves_with_script_errors/config_file_whose_write_slot_collects_an_object_whose_override_raises.lua"));
	std::string printed = out.text();
	EXPECT_EQ(global("answer"), "0");
	EXPECT_EQ(read_file(file()), "key=written \n");
	EXPECT_EQ(count_of(printed, "the predelete override failed"), 1u) << printed;
}

// An override's error raised into a slot that lets it pass fails the slot:
// one error, dropped once, where the engine drops the slot's failure.
TEST_F(SaveWithScriptErrors, AnOverrideErrorThatASlotLetsPassIsCountedOnce) {
	lua(lua_fixture("lua/saves_with_script_errors/object_whose_getter_fails.lua"));
	lua(lua_fixture("lua/saves_with_script_errors/config_file_whose_read_slot_lets_an_override_error_pass.lua"));
	uint64_t before = ScriptErrors::count();
	StdoutCapture out;
	lua("answer = reader:load()");
	std::string printed = out.text();
	EXPECT_EQ(global("answer"), "0");
	EXPECT_EQ(ScriptErrors::count() - before, 1u);
	EXPECT_EQ(count_of(printed, "stack traceback:"), 1u) << printed;
}

// An override's error that no script code takes: while it waits, an
// operation that runs sees it; it is counted once, when the script code it
// waited for ends.
TEST_F(SaveWithScriptErrors, AnOverrideErrorThatNoScriptCodeTakesIsCountedOnceWhereItIsDropped) {
	lua(lua_fixture("lua/saves_with_script_errors/object_whose_getter_fails.lua"));
	lua("raising = object_whose_override_raises('the waiting error')");
	IRef<IAPI> raising = lua_test::global_iobj(L, "raising");
	ASSERT_FALSE(raising.is_null());
	uint64_t before = ScriptErrors::count();
	StdoutCapture out;
	{
		LuaPendingError::Entry script_code; // as the engine's call into script code
		ScriptErrors::Watch operation;
		EXPECT_EQ(raising->get("volume").get_type(), Variant::NIL);
		EXPECT_TRUE(LuaPendingError::waits());
		EXPECT_TRUE(operation.seen()) << "the override gave the operation nothing";
		EXPECT_EQ(ScriptErrors::count(), before) << "not dropped while it waits";
	}
	EXPECT_FALSE(LuaPendingError::waits());
	EXPECT_EQ(ScriptErrors::count() - before, 1u);
	std::string printed = out.text();
	EXPECT_EQ(count_of(printed, "the waiting error"), 1u) << printed;
	raising = IRef<IAPI>();
}
