// Tests of the byte streams' script API from Lua: script subclasses whose primitives the engine's composite operations reach, the file forms through a real file, arrays as strings and tables, and the argument errors of the array forms.
#include <gtest/gtest.h>
#include <tolua++.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "fileio/deserializer.h"
#include "fileio/serializer.h"
#include "lua/lua_test_support.h"
#include "os/file_access.h"
#include "support/lua_fixture.h"
#include "types/math/plane.h"

namespace {

using test_support::lua_fixture;
using lua_test::ArgumentCase;
using lua_test::LuaTest;
using lua_test::run;

class ScriptStreamTest : public LuaTest {
protected:
	TempFolder folder;
	FileAccess *file = nullptr;

	// A file of the folder opened with the mode, as the script's global "file".
	void open_file(const std::string &p_name, int p_mode) {
		close_file();
		file = FileAccess::create();
		ASSERT_NE(file, nullptr);
		ASSERT_EQ(file->open(String::utf8((folder / p_name).c_str()), p_mode), OK);
		tolua_pushusertype(L, file, "FileAccess");
		lua_setglobal(L, "file");
	}
	void close_file() {
		if (file) {
			file->close();
			memdelete(file);
			file = nullptr;
		}
	}
	void TearDown() override {
		lua("file = nil s = nil d = nil");
		collect();
		close_file();
		LuaTest::TearDown();
	}

	template <class T>
	T *global_object(const char *p_name) {
		lua_getglobal(L, p_name);
		T *object = (T *)tolua_tousertype(L, -1, 0);
		lua_pop(L, 1);
		return object;
	}
};

// The overrides record every primitive they are handed, in order.
TEST_F(ScriptStreamTest, TheEngineCompositeWritesReachAScriptSubclassPrimitives) {
	lua(lua_fixture("lua/bindings/script_api_serializer/the_engine_composite_writes_reach_a_script_subclass_primitives.lua"));
	lua("s:add_color(Color(1, 2, 3, 4)) result = logged()");
	EXPECT_EQ(global("result"), "u8=1 u8=2 u8=3 u8=4");
	// The base call runs the engine's own composite, which still writes
	// through the script's primitives.
	lua("s:Serializer__add_color(Color(9, 8, 7, 6)) result = logged()");
	EXPECT_EQ(global("result"), "u8=9 u8=8 u8=7 u8=6");

	lua("s:add_vector3(Vector3(1.5, -2, 0.25)) s:add_rect3(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))) result = logged()");
	EXPECT_EQ(global("result"), "f=1.5 f=-2 f=0.25 f=1 f=2 f=3 f=4 f=5 f=6");

	// The engine holding the object as a plain Serializer: its own composite
	// and array writes arrive in the script too.
	Serializer *s = global_object<Serializer>("s");
	ASSERT_NE(s, nullptr);
	s->add_plane(Plane(0, 1, 0, 2.5f));
	const uint8_t bytes[] = { 'h', 0, 'i' };
	s->add_uint8_array(bytes, 3);
	const uint16_t shorts[] = { 1, 65535 };
	s->add_uint16_array(shorts, 2);
	lua("result = logged()");
	static const char expected[] = "d=0 d=1 d=0 d=2.5 u8s=h\0i/3 u16s=1,65535/2";
	EXPECT_EQ(global("result"), std::string(expected, sizeof(expected) - 1));
}

TEST_F(ScriptStreamTest, AScriptSubclassFeedsTheEngineReadsAndFillsItsArrays) {
	lua(lua_fixture("lua/bindings/script_api_serializer/a_script_subclass_feeds_the_engine_reads_and_fills_its_arrays.lua"));
	// 300 does not fit a byte: clamped.
	EXPECT_EQ(global("result"), "10,20,30,255");

	Deserializer *d = global_object<Deserializer>("d");
	ASSERT_NE(d, nullptr);
	Vector3 v = d->get_vector3();
	EXPECT_EQ(v.x, 0.5f);
	EXPECT_EQ(v.z, 0.5f);
	uint8_t bytes[3] = { 0xAA, 0xAA, 0xAA };
	d->get_uint8_array(bytes, 3);
	EXPECT_EQ(bytes[0], 2);
	EXPECT_EQ(bytes[2], 6);
	// What the override leaves out reads as 0; the rest of the room is untouched.
	uint16_t shorts[4] = { 1, 1, 1, 0xBEEF };
	d->get_uint16_array(shorts, 3);
	EXPECT_EQ(shorts[0], 7);
	EXPECT_EQ(shorts[1], 8);
	EXPECT_EQ(shorts[2], 0);
	EXPECT_EQ(shorts[3], 0xBEEF);
	double doubles[2] = { 5, 5 };
	d->get_double_array(doubles, 2);
	EXPECT_EQ(doubles[0], 0);
	EXPECT_EQ(doubles[1], 0);
	Variant value(3);
	d->get_variant(value);
	EXPECT_EQ(value.get_string(), String("read"));
}

TEST_F(ScriptStreamTest, AnAbstractPrimitiveWithoutOverrideRaisesInTheScript) {
	lua(lua_fixture("lua/bindings/script_api_serializer/an_abstract_primitive_without_override_raises_in_the_script.lua"));
	EXPECT_EQ(global("result"), "pure-virtual method Serializer::add_uint8 not implemented.");
}

TEST_F(ScriptStreamTest, TheFileFormsWriteAndReadBackEveryKind) {
	open_file("data.bin", FileAccess::WRITE);
	lua(lua_fixture("lua/bindings/script_api_serializer/the_file_forms_write_and_read_back_every_kind.lua"));
	close_file();
	open_file("data.bin", FileAccess::READ);
	lua(lua_fixture("lua/bindings/script_api_serializer/the_file_forms_write_and_read_back_every_kind_2.lua"));
	EXPECT_EQ(global("result"),
			"7 -2 70000 -5 0.5 0.25 h\xC3\xA9llo 42 abc 1,255,0 1,65535,65535 1,2 1099511627776 1.5,-2.5 0.125 z9 [] 0");
	Deserializer *d = global_object<Deserializer>("d");
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(d->get_error(), ERR_FILE_CORRUPT);
}

TEST_F(ScriptStreamTest, ArrayCountsAreCutToWhatTheValuesHold) {
	open_file("cut.bin", FileAccess::WRITE);
	lua(lua_fixture("lua/bindings/script_api_serializer/array_counts_are_cut_to_what_the_values_hold.lua"));
	close_file();
	EXPECT_EQ(folder.read("cut.bin"), std::string("ab\x01\x00\x02\x00\x05\x00\x00\x00", 10));
}

// Each call raises before anything is made or written.
TEST_F(ScriptStreamTest, BadArrayArgumentsRaiseTheArgumentError) {
	const ArgumentCase cases[] = {
		{ "s:add_uint16_array('abc', 3)", "error in function 'add_uint16_array'.\n     argument #2 is 'string'; 'table' expected." },
		{ "s:add_uint8_array(5, 1)", "error in function 'add_uint8_array'.\n     argument #2 is 'number'; 'string or table' expected." },
		{ "s:add_uint8_array('abc')", "error in function 'add_uint8_array'.\n     argument #3 is '[no object]'; 'number' expected." },
		{ "s:add_uint8_array('abc', 3, 4)", "error in function 'add_uint8_array'.\n     argument #4 is 'number'; '[no object]' expected." },
		{ "s:add_uint32_array({ 1, 'x' }, 2)", "error in function 'add_uint32_array'.\n     argument #2 is array of 'table'; array of 'number' expected." },
		{ "s:add_double_array({ 1, {} }, 2)", "error in function 'add_double_array'.\n     argument #2 is array of 'table'; array of 'number' expected." },
		{ "s:Serializer_File__add_float_array({ 1, print }, 2)",
				"error in function 'Serializer_File__add_float_array'.\n     argument #2 is array of 'table'; array of 'number' expected." },
		{ "Serializer_File.add_uint8_array(nil, 'a', 1)", "invalid 'self' in function 'add_uint8_array'" },
		{ "Lua__Serializer_File.Serializer_File__add_uint8_array(nil, 'a', 1)",
				"invalid 'self' in function 'Serializer_File__add_uint8_array'" },
		{ "Serializer.add_uint8_array({}, 'a', 1)", "error in function 'add_uint8_array'.\n     argument #1 is 'table'; 'Serializer' expected." },
		{ "d:get_uint8_array('x')", "error in function 'get_uint8_array'.\n     argument #2 is 'string'; 'number' expected." },
		{ "d:get_uint16_array({})", "error in function 'get_uint16_array'.\n     argument #3 is '[no object]'; 'number' expected." },
		{ "d:get_float_array(2, 3)", "error in function 'get_float_array'.\n     argument #3 is 'number'; '[no object]' expected." },
		{ "Deserializer_File.get_uint8_array(nil, 1)", "invalid 'self' in function 'get_uint8_array'" },
		{ "d:Deserializer_File__get_double_array(true)",
				"error in function 'Deserializer_File__get_double_array'.\n     argument #2 is 'boolean'; 'number' expected." },
		{ "Serializer_File('file')", "error in function 'new'.\n     argument #2 is 'string'; 'FileAccess' expected." },
		{ "Deserializer_File:new(file, 1)", "error in function 'new'.\n     argument #3 is 'number'; '[no object]' expected." },
	};
	open_file("untouched.bin", FileAccess::WRITE);
	lua("s = Lua__Serializer_File(file) d = Lua__Deserializer_File(file)");
	for (const ArgumentCase &c : cases) {
		expect_raises(c);
	}
	close_file();
	EXPECT_EQ(folder.read("untouched.bin"), "");
}

// The stream holds the file's Lua value: a file made in passing is not
// collected while the stream reads it.
TEST_F(ScriptStreamTest, AStreamKeepsItsFileAlive) {
	lua(lua_fixture("lua/bindings/script_api_serializer/a_stream_keeps_its_file_alive.lua"));
	EXPECT_EQ(global("result"), "ABCD");
}

// A stream made without a file reports and does nothing; its userdata says so.
TEST_F(ScriptStreamTest, AStreamWithoutAFileWritesAndReadsNothing) {
	test_support::ReportCapture reports;
	lua(lua_fixture("lua/bindings/script_api_serializer/a_stream_without_a_file_writes_and_reads_nothing.lua"));
	EXPECT_EQ(global("result"), "[]0");
	EXPECT_FALSE(reports.texts().empty());
}

} // namespace
