// The hand-written script functions: bit operations, HTTP byte reads, the script loaders, tostring, registry references and signal disconnection.
#include <gtest/gtest.h>
#include <tolua++.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_test_support.h"
#include "os/http_client.h"
#include "os/http_peer.h"
#include "support/run_tool.h"
#include "types/signals/signals.h"

using lua_test::LuaTest;
using lua_test::StdoutCapture;

namespace {

// Turns the text into a byte vector and stores it in a Lua global under the given name. The vector
// must come from memnew, because the push hands it to Lua, whose collector frees it; the caller
// must not delete it.
void push_bytes(lua_State *L, const std::string &p_text, const char *p_global) {
	DVector<Uint8> *bytes = memnew(DVector<Uint8>);
	bytes->resize((int)p_text.size());
	for (size_t i = 0; i < p_text.size(); i++) {
		bytes->set((int)i, (Uint8)p_text[i]);
	}
	tolua_pushusertype_and_takeownership(L, bytes, "DVector<Uint8>");
	lua_setglobal(L, p_global);
}

// Has to derive from SignalTarget so that its method can be bound into a Method1 and connected to
// a signal.
struct Counter : public SignalTarget {
	int calls = 0;
	void hit(int) { calls++; }
};

} // namespace

// With no arguments the identity of the operation comes back: -1 (all bits set) for and, 0 for or.
// Fractions are cut before combining, so 7.9 counts as 7 and 7 & 3 gives 3. Numeric strings are
// converted, and results are signed 32-bit values, so 4294967295 reads back as -1.
TEST_F(LuaTest, BitOperationsCombineTruncatedNumbers) {
	struct Case {
		const char *expression;
		const char *value;
	} cases[] = {
		{ "bw_and()", "-1" },
		{ "bw_or()", "0" },
		{ "bw_and(12, 10)", "8" },
		{ "bw_or(12, '3')", "15" },
		{ "bw_and(7.9, 3)", "3" },
		{ "bw_and(-1, 255)", "255" },
		{ "bw_or(4294967295)", "-1" },
	};
	for (const Case &c : cases) {
		// eval gives the result as text, which is why the expected values are strings.
		EXPECT_EQ(eval(c.expression), c.value) << c.expression;
	}
}

TEST_F(LuaTest, BitOperationsRefuseWhatIsNoNumber) {
	std::string error = eval("bw_or(1, {})");
	EXPECT_NE(error.find("bad argument #2 to 'bw_or' (number expected, got table)"), std::string::npos) << error;
}

TEST_F(LuaTest, LoadFileFromAScriptGivesTheCodeAndTheTextOrTheChunk) {
	// The first result is a status code; the second is the compiled chunk on success and the error
	// text on failure. Both go into globals so that the evals below can look at them.
	lua("code, text = LuaManager:get_singleton():load_file('missing.lua', '')");
	EXPECT_EQ(eval("code"), "12");
	EXPECT_EQ(eval("text"), "Unable to open file res://missing.lua");

	TempFolder dir;
	dir.write("ok.lua", "return 'loaded'");
	lua("code, chunk = LuaManager:get_singleton():load_file('" + (dir / "ok.lua") + "', '')");
	EXPECT_EQ(eval("code"), "0");
	// The type test guards the call: if a text had come back, the expression would give false
	// instead of raising an error.
	EXPECT_EQ(eval("type(chunk) == 'function' and chunk()"), "loaded");
}

TEST_F(LuaTest, LoadFileChecksItsArguments) {
	std::string error = eval("LuaManager:get_singleton():load_file({}, '')");
	EXPECT_NE(error.find("error in function 'load_file'."), std::string::npos) << error;
	// The colon call passes the manager as argument #1, so the table given first is counted as #2.
	EXPECT_NE(error.find("argument #2 is 'table'; 'string' expected."), std::string::npos) << error;
	// One argument too many is refused as well, not silently dropped.
	error = eval("LuaManager:get_singleton():load_file('a', '', 3)");
	EXPECT_NE(error.find("error in function 'load_file'."), std::string::npos) << error;
	// Called with a dot, the method takes nil as its self, which is reported in different words
	// from a wrong argument.
	error = eval("LuaManager.load_file(nil, 'a', '')");
	EXPECT_NE(error.find("invalid 'self' in function 'load_file'"), std::string::npos) << error;
}

TEST_F(LuaTest, LoadBufferFromAScriptGivesTheChunkOrTheLoadStatus) {
	push_bytes(L, "return 6 * 7", "good");
	// The doubled equals sign is a syntax error, so this buffer fails at loading and is never run.
	push_bytes(L, "x = = 1", "bad");
	lua("code, chunk = LuaManager:get_singleton():load_buffer(good, 'good chunk', '')");
	EXPECT_EQ(eval("code"), "0");
	EXPECT_EQ(eval("chunk()"), "42");
	lua("code, text = LuaManager:get_singleton():load_buffer(bad, 'bad chunk', '')");
	// 3 is LUA_ERRSYNTAX in Lua 5.1. The message that comes with it carries the chunk name given
	// to load_buffer.
	EXPECT_EQ(eval("code"), "3");
	EXPECT_NE(eval("text").find("bad chunk"), std::string::npos);
	std::string error = eval("LuaManager:get_singleton():load_buffer(nil, 'x', '')");
	EXPECT_NE(error.find("error in function 'load_buffer'."), std::string::npos) << error;
}

TEST_F(LuaTest, TostringGivesVariantTextsAndLuaTextsForTheRest) {
	EXPECT_EQ(eval("tostring == variant_tostring"), "true");
	// If the two names held the same function, the left side would make the expression false, so
	// "nil" proves both that they differ and that Lua's own function still works.
	EXPECT_EQ(eval("old_tostring ~= variant_tostring and old_tostring(nil)"), "nil");
	EXPECT_EQ(eval("tostring(nil)"), "nil");
	// Only the prefix is compared, because the address after it changes from run to run.
	EXPECT_EQ(eval("string.sub(tostring({}), 1, 7)"), "table: ");
	EXPECT_EQ(eval("string.sub(tostring(print), 1, 10)"), "function: ");
	EXPECT_EQ(eval("tostring(true)"), "true");
	EXPECT_EQ(eval("tostring(2.5)"), "2.5");
	EXPECT_EQ(eval("tostring('text')"), "text");
}

// The globals the engine puts in place of Lua 5.1's own, called without a
// value (or with nil), answer what lua5.1 answers: each case's chunk is run
// by both and sets "result" to whether the call succeeded and its texts.
// (dofile and loadfile without a name read standard input: the start-up's
// tests run them so.)
TEST_F(LuaTest, TheReplacedGlobalsAnswerAsLua51DoesWithoutAValue) {
	// The two shapes differ: "local s = f() return s" adjusts the call to exactly one value, while
	// "return f()" passes on however many it gives. A function that returns nothing where Lua 5.1
	// raises an error, or the reverse, shows up in one of them.
	const char *const calls[] = {
		"local s = tostring() return s",
		"return tostring()",
		"local ts = tostring local s = ts() return s",
		"return select('#', pcall(tostring))",
		"local ok, e = pcall(tostring) return e",
		"local s = tostring(nil) return s",
		"local s = tostring(nil, 2) return s",
		"local s = tostring(false) return s",
		"local n = collectgarbage() return n",
		"local t = debug.setmetatable() return t",
		"local ok = coroutine.resume() return ok",
		"local f = coroutine.wrap() return f",
	};
	// A chunk both states run alike: old_tostring is the engine's name for Lua's own.
	const std::string prelude = R"lua(
local show = old_tostring or tostring
local function texts(ok, ...)
	local t = { show(ok) }
	for i = 1, select('#', ...) do t[#t + 1] = show((select(i, ...))) end
	return table.concat(t, '|')
end
)lua";
	for (const char *call : calls) {
		// (under one chunk name, which the messages' positions give)
		const std::string chunk = "assert(loadstring([==[" + prelude + "result = texts(pcall(function() " + call +
				" end))]==], '=case'))()";
		// The expected text comes from a real lua5.1 process, so that program must be installed.
		// The write is appended for that run only; the test's own state leaves the answer in the
		// global "result".
		std::string expected = test_support::run_tool_checked({ "lua5.1", "-e", chunk + " io.write(result)" });
		lua(chunk);
		EXPECT_EQ(global("result"), expected) << call;
	}
}

TEST_F(LuaTest, PrintUsesTheVariantTexts) {
	// The capture has to exist before the script prints, since it takes what is written from here
	// on.
	StdoutCapture out;
	lua("print(true, 2.5, nil)");
	EXPECT_EQ(out.text(), "true\t2.5\tnil\n");
}

TEST_F(LuaTest, TheRegistryIsReachable) {
	EXPECT_EQ(eval("get_registry() == debug.getregistry()"), "true");
	EXPECT_NE(eval("get_registry(1)").find("error in function 'get_registry'."), std::string::npos);
}

TEST_F(LuaTest, OneReferenceIsStoredAndTheOldOneReleased) {
	// Nothing has been stored yet, so the answer is nil, not an error.
	EXPECT_EQ(eval("use_ref()"), "nil");
	lua("first = {} take_ref(first)");
	EXPECT_EQ(eval("use_ref() == first"), "true");
	// Capturing starts after the first take_ref, so the output holds just what the second one
	// prints when it releases the first reference.
	StdoutCapture out;
	lua("second = {} take_ref(second)");
	std::string printed = out.text();
	// rfind with position 0 is a "starts with" test. It must hold before the number is cut out:
	// "unref 5\n" has 8 characters, so substr(6, 1) gives "5", while a text shorter than 6 would
	// make substr throw.
	ASSERT_EQ(printed.rfind("unref ", 0), 0u) << printed;
	// The released number is the one Lua hands out again at once.
	std::string number = printed.substr(6, printed.size() - 7);
	EXPECT_EQ(eval("get_registry()[" + number + "] == second"), "true") << printed;
	EXPECT_EQ(eval("use_ref() == second"), "true");
	EXPECT_NE(eval("take_ref(1, 2)").find("error in function 'take_ref'."), std::string::npos);
	EXPECT_NE(eval("use_ref(1)").find("error in function 'use_ref'."), std::string::npos);
}

TEST_F(LuaTest, DisconnectRemovesTheSignalsConnection) {
	// The type has to be registered before add_connect is given the registry, or there would be no
	// metatable to receive connect and disconnect. Registering also creates the "const" twin,
	// which must stay without them.
	tolua_usertype(L, "Signal<Method1<int> >");
	lua("add_connect(get_registry())");
	Counter counter;
	Signal<Method1<int> > signal;
	int id = signal.connect(Method1<int>(&counter, &Counter::hit));
	// Pushed without ownership: the signal is a local of this test, and Lua must not delete it.
	tolua_pushusertype(L, &signal, "Signal<Method1<int> >");
	lua_setglobal(L, "signal");
	EXPECT_EQ(eval("get_registry()['Signal<Method1<int> >'].connect == global_connect_signal"), "true");
	EXPECT_EQ(eval("get_registry()['const Signal<Method1<int> >'].disconnect"), "nil");
	lua("signal:disconnect(" + std::to_string(id) + ")");
	// Emitting after the removal is the real check: a connection still in place would raise the
	// count to 1.
	signal.call(1);
	EXPECT_EQ(counter.calls, 0);
}

TEST_F(LuaTest, DisconnectRefusesANegativeIdAndWhatIsNoSignal) {
	tolua_usertype(L, "Signal<Method1<int> >");
	lua("add_connect(get_registry())");
	Signal<Method1<int> > signal;
	tolua_pushusertype(L, &signal, "Signal<Method1<int> >");
	lua_setglobal(L, "signal");
	// A negative id, a missing id, nil for the signal and a class table for the signal are refused
	// with the same message. The last two call the global directly, since neither value would lead
	// to the method through a colon.
	for (const char *call : { "signal:disconnect(-1)", "signal:disconnect()", "global_disconnect_signal(nil, 1)",
				 "global_disconnect_signal(Variant, 1)" }) {
		EXPECT_NE(eval(call).find("Invalid parameters to SignalBase::disconnect"), std::string::npos) << call;
	}
}

TEST_F(LuaTest, HttpReadIsNilBeforeTheBodyIsReady) {
	HTTPClient client;
	tolua_pushusertype(L, &client, "HTTPClient");
	lua_setglobal(L, "client");
	// An unconnected client gives nil, which a script can tell from the empty string that means no
	// bytes have arrived yet.
	EXPECT_EQ(eval("client:read(10)"), "nil");
	EXPECT_NE(eval("client:read('x')").find("error in function 'read'."), std::string::npos);
	EXPECT_NE(eval("HTTPClient.read(nil, 1)").find("invalid 'self' in function 'read'"), std::string::npos);
}

TEST_F(LuaTest, HttpReadGivesAtMost256BytesAPiece) {
	net_test::ensure_network_services();
	net_test::HttpPeer peer;
	ASSERT_TRUE(peer.start());
	HTTPClient client;
	// Connect, request and status go in this order, and a failure ends the test here, because the
	// loop below needs a body that is ready.
	ASSERT_EQ(client.connect("127.0.0.1", peer.port()), OK);
	ASSERT_EQ(client.get("/data/1000"), OK);
	ASSERT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY);
	tolua_pushusertype(L, &client, "HTTPClient");
	lua_setglobal(L, "client");
	std::string body;
	// The deadline keeps a stalled body from hanging the test; the size check after the loop then
	// fails instead.
	long long deadline = net_test::now_msec() + net_test::WAIT_MSEC;
	while (body.size() < 1000 && net_test::now_msec() < deadline) {
		// Asks for more than one piece may hold, so 1000 bytes take at least four reads: three of
		// 256 and one of 232.
		lua("piece = client:read(1000)");
		lua_getglobal(L, "piece");
		ASSERT_TRUE(lua_isstring(L, -1));
		size_t len = 0;
		// The length must come from Lua, because the body holds zero bytes: at i = 73, 73 * 7 + 1
		// = 512, which is 0 modulo 256. A C string would end there.
		const char *bytes = lua_tolstring(L, -1, &len);
		ASSERT_LE(len, 256u);
		body.append(bytes, len);
		lua_pop(L, 1);
		if (len == 0) {
			net_test::nap();
		}
	}
	ASSERT_EQ(body.size(), 1000u);
	for (int i = 0; i < 1000; i++) {
		// Both sides are made unsigned, since a plain char may be signed and bytes above 127 would
		// then compare as negative.
		ASSERT_EQ((unsigned char)body[i], (unsigned char)((i * 7 + 1) % 256)) << i;
	}
}
