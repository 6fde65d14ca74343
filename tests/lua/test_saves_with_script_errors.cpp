// Saves that call script code which fails on the way: every store keeps its old file and answers an error, the error printed once; an error the script catches itself fails nothing.
#include <gtest/gtest.h>

#include <tolua++.h>

#include <filesystem>
#include <set>
#include <string>

#include "game3/map.h"
#include "game3/map_server.h"
#include "game3/variant_file.h"
#include "lua/script_lua_test_support.h"
#include "os/http_peer.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"

namespace {

using lua_test::StdoutCapture;
using test_support::lua_fixture;
using test_support::read_file;

// One store, driven by a fixture of saves_with_script_errors/ (run after
// object_whose_getter_fails.lua, which several stores save) that defines
// prepare(mode) and save(mode) for the modes 'healthy', 'raise' (script code
// the save calls raises partway) and 'caught' (it raises and catches an error
// itself, then goes on), the global file (the file that the save replaces,
// known once a healthy save ran), the global raised (how many times script
// code raised) and stored() (what the store gives back, read through a new
// reader).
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

class SaveWithScriptErrorsOfEachStore : public SaveWithScriptErrors, public testing::WithParamInterface<StoreCase> {};

} // namespace

TEST_P(SaveWithScriptErrorsOfEachStore, AScriptThatFailsInTheSaveLeavesTheOldFileWhole) {
	const StoreCase &c = GetParam();
	load_store(c);
	ASSERT_EQ(save_answer("healthy"), "0");
	std::string old_bytes = read_file(file());
	ASSERT_FALSE(old_bytes.empty());
	std::set<std::string> old_names = names_under(resources.path());

	StdoutCapture out;
	std::string answer = save_answer("raise");
	std::string printed = out.text();
	EXPECT_EQ(answer, c.refused);
	EXPECT_EQ(read_file(file()), old_bytes) << "the old file, byte for byte";
	EXPECT_EQ(names_under(resources.path()), old_names) << "no temporary left beside it";
	EXPECT_EQ(count_of(printed, "stack traceback:"), raised()) << "each error printed once\n" << printed;
	EXPECT_EQ(eval("stored()"), c.first);
}

TEST_P(SaveWithScriptErrorsOfEachStore, AnErrorTheScriptCatchesItselfFailsNothing) {
	const StoreCase &c = GetParam();
	load_store(c);
	ASSERT_EQ(save_answer("healthy"), "0");
	std::string old_bytes = read_file(file());

	StdoutCapture out;
	std::string answer = save_answer("caught");
	std::string printed = out.text();
	EXPECT_EQ(answer, "0");
	EXPECT_NE(read_file(file()), old_bytes);
	EXPECT_EQ(printed.find("stack traceback:"), std::string::npos) << printed;
	EXPECT_EQ(eval("stored()"), c.second);
}

INSTANTIATE_TEST_SUITE_P(Stores, SaveWithScriptErrorsOfEachStore, testing::ValuesIn(store_cases),
		[](const testing::TestParamInfo<StoreCase> &p_info) { return std::string(p_info.param.fixture); });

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
