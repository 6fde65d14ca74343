// The value bridge: every Variant kind to Lua and back, tables, the acceptance tests, and engine objects kept alive exactly while Lua holds them.
#include <gtest/gtest.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "fileio/iapi_data.h"
#include "support/lua_fixture.h"
#include "support/variant_arrays.h"
#include "types/iapi/iapi.h"

using lua_test::LuaTest;
using test_support::byte_array;
using test_support::int_array;
using test_support::real_array;
using test_support::ReportCapture;
using test_support::string_array;
using test_support::variant_array;

namespace {

using test_support::lua_fixture;

std::string text(const Variant &p_value) {
	return p_value.get_string().utf8().get_data();
}

// Counts its live instances.
class Tracked : public IAPI {
	IOBJ_TYPE_NAMED("TrackedThing", Tracked, IAPI);

public:
	static int alive;

	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}

	Tracked() { alive++; }
	~Tracked() override { alive--; }
};

int Tracked::alive = 0;

int strong_count(const IObjRef &p_ref) {
	return p_ref.get_ishared() ? p_ref.get_ishared()->refcount : 0;
}

// The type name tolua++ gives the value on top.
std::string type_on_top(lua_State *L) {
	lua_getglobal(L, "tolua");
	lua_getfield(L, -1, "type");
	lua_pushvalue(L, -3);
	lua_call(L, 1, 1);
	std::string name = lua_tostring(L, -1);
	lua_pop(L, 2);
	return name;
}

int irefbox_entries(lua_State *L) {
	lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_IREFBOX);
	int count = 0;
	lua_pushnil(L);
	while (lua_next(L, -2)) {
		count++;
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
	return count;
}

Variant round_trip(lua_State *L, const Variant &p_value, std::string *r_lua_type = nullptr) {
	int top = lua_gettop(L);
	tolua_pushVariant(L, p_value);
	EXPECT_EQ(lua_gettop(L), top + 1);
	if (r_lua_type) {
		*r_lua_type = lua_type(L, -1) == LUA_TUSERDATA ? type_on_top(L) : lua_typename(L, lua_type(L, -1));
	}
	Variant back = tolua_toVariant(L, -1);
	EXPECT_EQ(lua_gettop(L), top + 1);
	lua_settop(L, top);
	return back;
}

struct KindCase {
	const char *label;
	Variant value;
	const char *lua_type; // Lua's type, or the usertype name
	Variant::Type back_type;
};

std::vector<KindCase> kind_cases() {
	Image image(2, 3, Image::FORMAT_RGBA);
	return {
		{ "nil", Variant(), "nil", Variant::NIL },
		{ "bool", Variant(true), "boolean", Variant::BOOL },
		{ "int", Variant(7), "number", Variant::REAL },
		{ "real", Variant(2.5), "number", Variant::REAL },
		{ "string", Variant(String::utf8("h\xc3\xa9llo")), "string", Variant::STRING },
		{ "vector3", Variant(Vector3(1, 2, 3)), "Vector3", Variant::VECTOR3 },
		{ "matrix4", Variant(Matrix4()), "Matrix4", Variant::MATRIX4 },
		{ "plane", Variant(Plane(Vector3(0, 1, 0), 4)), "Plane", Variant::PLANE },
		{ "rect3", Variant(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))), "Rect3", Variant::RECT3 },
		{ "quat", Variant(Quat(0, 0, 0, 1)), "Quat", Variant::QUAT },
		{ "color", Variant(Color(10, 20, 30, 40)), "Color", Variant::COLOR },
		{ "image", Variant(image), "Image", Variant::IMAGE },
		{ "iobj_od", Variant(IObjOnDemand(42)), "IObjOnDemand", Variant::IOBJ_OD },
		{ "int_array", int_array({ 1, 2, 3 }), "Variant", Variant::INT_ARRAY },
		{ "real_array", real_array({ 1.5, -2 }), "Variant", Variant::REAL_ARRAY },
		{ "string_array", string_array({ "a", "b" }), "Variant", Variant::STRING_ARRAY },
		{ "byte_array", byte_array({ 0, 255 }), "Variant", Variant::BYTE_ARRAY },
		{ "variant_array", variant_array({ Variant(1), Variant("x") }), "Variant", Variant::VARIANT_ARRAY },
	};
}

} // namespace

TEST_F(LuaTest, EveryVariantKindCrossesToLuaAndBack) {
	for (const KindCase &c : kind_cases()) {
		std::string lua_type;
		Variant back = round_trip(L, c.value, &lua_type);
		EXPECT_EQ(lua_type, c.lua_type) << c.label;
		EXPECT_EQ(back.get_type(), c.back_type) << c.label;
		EXPECT_EQ(text(back), text(c.value)) << c.label;
	}
}

TEST_F(LuaTest, ValuesOfTheOtherKindsKeepTheirContents) {
	Variant image = round_trip(L, Variant(Image(2, 3, Image::FORMAT_RGBA)));
	EXPECT_EQ(image.get_image().get_width(), 2);
	EXPECT_EQ(image.get_image().get_height(), 3);
	EXPECT_EQ(round_trip(L, Variant(IObjOnDemand(42))).get_IOBJ_OD().get_ID(), 42);
	Variant bytes = round_trip(L, byte_array({ 0, 255 }));
	EXPECT_EQ(bytes.array_get_byte(1), 255);
}

TEST_F(LuaTest, IntegersArriveAsNumbersAndNumbersReturnAsReals) {
	tolua_pushVariant(L, Variant(7));
	EXPECT_EQ(lua_tonumber(L, -1), 7);
	lua("three = 3");
	lua_getglobal(L, "three");
	Variant back = tolua_toVariant(L, -1);
	EXPECT_EQ(back.get_type(), Variant::REAL);
	EXPECT_EQ(back.get_real(), 3.0);
}

TEST_F(LuaTest, AnObjectVariantArrivesAsItsObject) {
	IAPIRef obj(memnew(Tracked));
	std::string lua_type;
	Variant back = round_trip(L, Variant(obj), &lua_type);
	EXPECT_EQ(lua_type, "IObj"); // neither its own type nor its stored type is registered
	ASSERT_EQ(back.get_type(), Variant::IOBJ);
	EXPECT_TRUE(back.get_IOBJ() == obj);
}

TEST_F(LuaTest, TableHolesWithinTheLengthBecomeNil) {
	lua("holes = {1, nil, 3} assert(#holes == 3)");
	lua_getglobal(L, "holes");
	Variant v = tolua_toVariant(L, -1);
	ASSERT_EQ(v.get_type(), Variant::VARIANT_ARRAY);
	ASSERT_EQ(v.size(), 3);
	EXPECT_EQ(v.array_get(0).get_real(), 1);
	EXPECT_EQ(v.array_get(1).get_type(), Variant::NIL);
	EXPECT_EQ(v.array_get(2).get_real(), 3);
}

TEST_F(LuaTest, NestedTablesBecomeNestedArraysAndOtherKeysAreIgnored) {
	lua("nested = {'a', {true, 2}, name = 'ignored'}");
	lua_getglobal(L, "nested");
	Variant v = tolua_toVariant(L, -1);
	ASSERT_EQ(v.size(), 2);
	EXPECT_EQ(text(v.array_get(0)), "a");
	Variant inner = v.array_get(1);
	ASSERT_EQ(inner.get_type(), Variant::VARIANT_ARRAY);
	EXPECT_TRUE(inner.array_get(0).get_bool());
	EXPECT_EQ(inner.array_get(1).get_real(), 2);
}

TEST_F(LuaTest, EmptyAndStringKeyedTablesBecomeNil) {
	for (const char *code : { "probe = {}", "probe = {name = 'x'}" }) {
		lua(code);
		lua_getglobal(L, "probe");
		ReportCapture reports;
		EXPECT_EQ(tolua_toVariant(L, -1).get_type(), Variant::NIL) << code;
		EXPECT_EQ(reports.single(), "Condition ' p_len <= 0 ' failed.") << code;
		lua_pop(L, 1);
	}
}

// A table made by a script (its Lua length asserted there) and the array it
// must give: its length and which of its elements are numbers.
struct SparseCase {
	const char *code;
	int length;
	const char *numbers; // one letter per element: n a number, - nil
};

TEST_F(LuaTest, AnArrayIsSizedByTheKeysTheTableHas) {
	// keyed(keys, keys ...): a table made by a constructor that names its keys,
	// so that they all stay in its hash part (as a short hostile script makes one).
	lua(lua_fixture("lua/lua_value_bridge/an_array_is_sized_by_the_keys_the_table_has.lua"));
	const SparseCase cases[] = {
		// More than half of the keys up to Lua's length: that length, the holes nil.
		{ "probe = {1, nil, 3} assert(#probe == 3)", 3, "n-n" },
		{ "probe = loadstring('return {' .. string.rep('1, nil, ', 39) .. '1, 1}')() assert(#probe == 80)", 80,
				nullptr },
		// The keys 1, 2, 4 ... 2^26: Lua's length is 2^26, for 27 entries.
		{ "probe = keyed(powers(0, 26)) assert(#probe == 2^26)", 4, "nn-n" },
		{ "probe = keyed(run(1, 40), powers(6, 20)) assert(#probe == 2^20)", 64, nullptr },
	};
	for (const SparseCase &c : cases) {
		lua(c.code);
		uint32_t before = Memory::get_static_mem_usage();
		lua_getglobal(L, "probe");
		Variant v = tolua_toVariant(L, -1);
		lua_pop(L, 1);
		EXPECT_LT(Memory::get_static_mem_usage() - before, 1u << 20) << c.code;
		ASSERT_EQ(v.get_type(), Variant::VARIANT_ARRAY) << c.code;
		ASSERT_EQ(v.size(), c.length) << c.code;
		for (int i = 0; c.numbers && i < c.length; i++) {
			EXPECT_EQ(v.array_get(i).get_type(), c.numbers[i] == 'n' ? Variant::REAL : Variant::NIL) << c.code << " " << i;
		}
	}
}

TEST_F(LuaTest, ATableOrLongTextMetManyTimesInOneValueIsConvertedOnce) {
	lua(lua_fixture("lua/lua_value_bridge/a_table_or_long_text_met_many_times_in_one_value_is_converted_once.lua"));
	lua_getglobal(L, "shared");
	Variant v = tolua_toVariant(L, -1);
	lua_pop(L, 1);
	ASSERT_EQ(v.size(), 200);
	Variant first = v.array_get(0);
	ASSERT_EQ(first.array_get(0).size(), 1000);
	EXPECT_EQ(first.array_get(0).array_get(999).get_real(), 1000);
	EXPECT_GE(first.array_get(0).get_variant_array().get_refcount(), 200);
	String text = first.array_get(1).get_string();
	EXPECT_EQ(text.length(), 1000);
	int copies = 0; // elements whose text is not the first one's, shared
	for (int i = 1; i < 200; i++) {
		copies += v.array_get(i).array_get(1).get_string().c_str() != text.c_str();
	}
	EXPECT_EQ(copies, 0);
}

namespace {

// How many levels of arrays lead to a text, each the first element of the
// one above; -1 when the chain ends in anything else.
int levels_to_leaf(Variant p_value, std::string *r_leaf) {
	int levels = 0;
	while (p_value.get_type() == Variant::VARIANT_ARRAY) {
		levels++;
		p_value = p_value.array_get(0);
	}
	if (p_value.get_type() != Variant::STRING) {
		return -1;
	}
	*r_leaf = text(p_value);
	return levels;
}

const char *const NESTED_FIXTURE = "lua/lua_value_bridge/tables_nested_and_holding_themselves.lua";

} // namespace

// A value may hold tables 100 levels deep (a table of numbers is one level):
// one deeper is never converted cut short. Without a place to raise the
// error in, the conversion reports it once and answers nil.
TEST_F(LuaTest, TablesConvertWholeUpToOneHundredLevelsDeep) {
	lua(lua_fixture(NESTED_FIXTURE));
	for (int levels : { 1, 2, 99, 100, 101, 102, 140, 1000 }) {
		SCOPED_TRACE(std::to_string(levels) + " levels");
		lua("probe = chain(" + std::to_string(levels) + ")");
		lua_getglobal(L, "probe");
		ToluaVariantRefusal refusal = TOLUA_VARIANT_HOLDS_ITSELF;
		Variant whole = tolua_toVariant_whole(L, -1, &refusal);
		ReportCapture capture;
		Variant reported = tolua_toVariant(L, -1);
		lua_pop(L, 1);
		std::string leaf;
		if (levels <= 100) {
			EXPECT_EQ(refusal, TOLUA_VARIANT_WHOLE);
			EXPECT_EQ(levels_to_leaf(whole, &leaf), levels);
			EXPECT_EQ(leaf, "leaf");
			EXPECT_EQ(levels_to_leaf(reported, &leaf), levels);
			EXPECT_TRUE(capture.reports().empty());
		} else {
			EXPECT_EQ(refusal, TOLUA_VARIANT_TOO_DEEP);
			EXPECT_EQ(whole.get_type(), Variant::NIL);
			EXPECT_EQ(reported.get_type(), Variant::NIL);
			EXPECT_EQ(capture.single(), "Not converted: table nested deeper than 100 levels; the engine takes nil instead.");
		}
		EXPECT_EQ(lua_gettop(L), 0);
	}
}

// A table reached again inside itself, at any depth and through any others,
// would nest without end: refused as too deep. A table reached twice side by
// side, or held only under a name (not an element), is converted.
TEST_F(LuaTest, ATableHoldingItselfIsNeverConverted) {
	lua(lua_fixture(NESTED_FIXTURE));
	for (const char *name : { "itself", "through_another", "bottom_holds_top", "inner_loop" }) {
		lua_getglobal(L, name);
		ToluaVariantRefusal refusal = TOLUA_VARIANT_WHOLE;
		EXPECT_EQ(tolua_toVariant_whole(L, -1, &refusal).get_type(), Variant::NIL) << name;
		EXPECT_EQ(refusal, TOLUA_VARIANT_HOLDS_ITSELF) << name;
		ReportCapture capture;
		EXPECT_EQ(tolua_toVariant(L, -1).get_type(), Variant::NIL) << name;
		EXPECT_EQ(capture.single(),
				"Not converted: table holding itself, so nested deeper than 100 levels; the engine takes nil instead.")
				<< name;
		lua_pop(L, 1);
	}
	lua_getglobal(L, "side_by_side");
	ToluaVariantRefusal refusal = TOLUA_VARIANT_TOO_DEEP;
	Variant v = tolua_toVariant_whole(L, -1, &refusal);
	EXPECT_EQ(refusal, TOLUA_VARIANT_WHOLE);
	ASSERT_EQ(v.size(), 3);
	EXPECT_EQ(v.array_get(1).array_get(0).get_real(), 1);
	EXPECT_EQ(v.array_get(2).array_get(0).array_get(0).get_real(), 1);
	lua_getglobal(L, "by_name");
	EXPECT_EQ(tolua_toVariant_whole(L, -1, &refusal).size(), 1);
	EXPECT_EQ(refusal, TOLUA_VARIANT_WHOLE);
}

// A table met a second time is converted once, and counts as deep where it
// is met again as where it was first: {s, chain(k, s)} with s 60 levels deep
// is 1 + k + 60 levels deep, whichever of the two places comes first.
TEST_F(LuaTest, ATableMetAgainCountsItsLevelsWhereItIsMet) {
	lua(lua_fixture(NESTED_FIXTURE));
	lua("s = chain(60)");
	const struct {
		const char *code;
		int levels;
	} cases[] = {
		{ "probe = { s, chain(39, s) }", 100 },
		{ "probe = { s, chain(40, s) }", 101 },
		{ "probe = { chain(39, s), s }", 100 },
		{ "probe = { chain(40, s), s }", 101 },
		{ "probe = { s, { s, chain(38, s) } }", 100 },
		{ "probe = { s, { s, chain(39, s) } }", 101 },
	};
	for (const auto &c : cases) {
		lua(c.code);
		lua_getglobal(L, "probe");
		ToluaVariantRefusal refusal = TOLUA_VARIANT_HOLDS_ITSELF;
		Variant v = tolua_toVariant_whole(L, -1, &refusal);
		lua_pop(L, 1);
		EXPECT_EQ(refusal, c.levels <= 100 ? TOLUA_VARIANT_WHOLE : TOLUA_VARIANT_TOO_DEEP) << c.code;
		EXPECT_EQ(v.get_type(), c.levels <= 100 ? Variant::VARIANT_ARRAY : Variant::NIL) << c.code;
	}
}

// Every place a script hands the engine a value takes it whole or raises,
// as other argument errors do, naming the limit: the engine is not called.
TEST_F(LuaTest, ATableThatCannotBeConvertedWholeIsAnArgumentError) {
	lua(lua_fixture(NESTED_FIXTURE));
	lua("deep = chain(101) vf = VariantFile() vf:set('k', 1) d = IAPIData() d:set('x', 2) "
		"values = DVector_Variant_() pair = Table_String_Variant_.Pair('k', 3) hooked = Lua__IAPIData()");
	const std::string too_deep = "table nested deeper than 100 levels: ";
	const std::string holding = "table holding itself, so nested deeper than 100 levels: ";
	const std::string cases[][2] = {
		{ "vf:set('k', deep)", too_deep + "argument #3 in function 'set'" },
		{ "vf:set('k', itself)", holding + "argument #3 in function 'set'" },
		{ "vf:set('k', { 1, { deep } })", too_deep + "argument #3 in function 'set'" },
		{ "vf:set('k', through_another)", holding + "argument #3 in function 'set'" },
		{ "d:set('x', deep)", too_deep + "argument #3 in function 'set'" },
		{ "hooked:IAPIData__set('x', inner_loop)", holding + "argument #3 in function 'IAPIData__set'" },
		{ "d:call('m', 1, deep)", too_deep + "argument #4 in function 'call'" },
		{ "values:push_back(bottom_holds_top)", holding + "argument #2 in function 'push_back'" },
		{ "local v = Variant(deep)", too_deep + "argument #2 in function 'new'" },
		{ "local v = Variant:new(itself)", holding + "argument #2 in function 'new'" },
		{ "pair.data = deep", too_deep + "value assigned to variable 'data'" },
	};
	for (const auto &c : cases) {
		expect_raises({ c[0].c_str(), c[1].c_str() });
	}
	EXPECT_EQ(eval("vf:get('k')"), "1");
	EXPECT_EQ(eval("d:get('x')"), "2");
	EXPECT_EQ(eval("values:size()"), "0");
	EXPECT_EQ(eval("pair.data"), "3");
	// One level less converts in each of them.
	lua("deep = chain(100) vf:set('k', deep) d:set('x', deep) values:push_back(deep) pair.data = deep "
		"made = Variant(deep)");
	EXPECT_EQ(eval("vf:get('k'):get_type() == Variant.VARIANT_ARRAY and made:size()"), "1");
}

// The reported case: a table 140 levels deep given to VariantFile:set raised
// nothing and was saved cut at 100 levels, its leaf lost.
TEST_F(LuaTest, AScriptValueTooDeepNeverReachesTheFileCut) {
	TempFolder folder;
	lua(lua_fixture(NESTED_FIXTURE));
	lua("path = '" + folder / "values.var" + "'");
	lua(lua_fixture("lua/lua_value_bridge/a_script_value_too_deep_never_reaches_the_file_cut.lua"));
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_NE(global("deep_error").find("table nested deeper than 100 levels: argument #3 in function 'set'"),
			std::string::npos)
			<< global("deep_error");
	EXPECT_NE(global("loop_error").find("table holding itself"), std::string::npos) << global("loop_error");
	EXPECT_EQ(global("saved_answer"), "0");
	EXPECT_EQ(global("loaded_answer"), "0");
	EXPECT_EQ(global("deep_value"), "before");
	EXPECT_EQ(eval("has_loop"), "false");
	EXPECT_EQ(global("levels"), "100");
	EXPECT_EQ(global("leaf"), "bottom");
}

// Where the engine takes a value back from a script (what an override
// answers) no error can be raised: the report is printed once and the
// engine takes nil, and the script that called goes on.
TEST_F(LuaTest, AnOverrideAnsweringATableTooDeepGivesTheEngineNil) {
	lua(lua_fixture(NESTED_FIXTURE));
	lua("o = Lua__IAPIData() o:IAPIData__set('a', 1) "
		"o:tolua__set_instance({ get = function(self, path) if path == 'a' then return chain(101) end return itself end })");
	IObjRef ref = lua_test::global_iobj(L, "o");
	IAPI *object = dynamic_cast<IAPI *>(ref.ptr());
	ASSERT_NE(object, nullptr);
	const struct {
		const char *path;
		const char *report;
	} cases[] = {
		{ "a", "Not converted: table nested deeper than 100 levels; the engine takes nil instead." },
		{ "b", "Not converted: table holding itself, so nested deeper than 100 levels; the engine takes nil instead." },
	};
	for (const auto &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(object->get(c.path).get_type(), Variant::NIL) << c.path;
		EXPECT_EQ(capture.single(), c.report) << c.path;
	}
	ReportCapture capture;
	lua("got = o:get('a') went_on = true");
	EXPECT_EQ(eval("got == nil and went_on"), "true");
	EXPECT_EQ(capture.single(), cases[0].report);
}

TEST_F(LuaTest, FunctionsThreadsAndLightUserdataBecomeNil) {
	lua("fn = print co = coroutine.create(function() end)");
	lua_getglobal(L, "fn");
	lua_getglobal(L, "co");
	lua_pushlightuserdata(L, this);
	EXPECT_EQ(tolua_toVariant(L, 1).get_type(), Variant::NIL);
	EXPECT_EQ(tolua_toVariant(L, 2).get_type(), Variant::NIL);
	EXPECT_EQ(tolua_toVariant(L, 3).get_type(), Variant::NIL);
	EXPECT_EQ(tolua_toVariant(L, 9).get_type(), Variant::NIL); // past the top
	EXPECT_EQ(lua_gettop(L), 3);
}

TEST_F(LuaTest, AConstVectorViewIsNoneOfTheRecognisedNames) {
	Vector3 v(1, 2, 3);
	tolua_pushusertype(L, &v, "const Vector3");
	EXPECT_EQ(tolua_toVariant(L, -1).get_type(), Variant::NIL);
}

TEST_F(LuaTest, IsVariantAcceptsPlainValuesAndTables) {
	tolua_Error err;
	lua_pushnil(L);
	lua_pushboolean(L, 1);
	lua_pushnumber(L, 1);
	lua_pushstring(L, "s");
	lua_newtable(L);
	tolua_pushVariant(L, int_array({ 1 }));
	for (int i = 1; i <= 6; i++) {
		EXPECT_EQ(tolua_isVariant(L, i, 0, &err), 1) << i;
	}
	EXPECT_EQ(lua_gettop(L), 6);
	EXPECT_EQ(tolua_isVariant(L, 7, 1, &err), 1); // missing, with the default allowed
}

TEST_F(LuaTest, IsVariantRejectsFunctionsAndCoroutinesWithTheRecord) {
	lua("fn = print co = coroutine.create(function() end)");
	lua_getglobal(L, "fn");
	lua_getglobal(L, "co");
	for (int index : { 1, 2, 5 }) {
		tolua_Error err{ 0, 0, nullptr };
		EXPECT_EQ(tolua_isVariant(L, index, 0, &err), 0) << index;
		EXPECT_EQ(err.index, index);
		EXPECT_EQ(err.array, 0);
		EXPECT_STREQ(err.type, "Variant");
	}
	EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(LuaTest, IsVariantAcceptsTypesTheVariantClassConvertsFrom) {
	tolua_usertype(L, "Convertible");
	lua_getfield(L, LUA_REGISTRYINDEX, "Variant");
	lua_pushstring(L, ".Convertible");
	lua_pushcfunction(L, [](lua_State *) { return 0; });
	lua_rawset(L, -3);
	lua_pop(L, 1);
	int dummy = 0;
	tolua_pushusertype(L, &dummy, "Convertible");
	tolua_Error err;
	EXPECT_EQ(tolua_isVariant(L, -1, 0, &err), 1);
	tolua_usertype(L, "Unconvertible");
	tolua_pushusertype(L, &dummy, "Unconvertible");
	EXPECT_EQ(tolua_isVariant(L, -1, 0, &err), 0);
	EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(LuaTest, AnObjectLivesWhileLuaHoldsItAndGoesAfterACollection) {
	Tracked::alive = 0;
	tolua_pushiobj_noref(L, memnew(Tracked), "");
	lua_setglobal(L, "held");
	collect();
	EXPECT_EQ(Tracked::alive, 1) << "Lua's box is its only holder";
	lua("assert(tolua.type(held) == 'IObj')");
	lua("held = nil");
	collect();
	EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(LuaTest, LuaAddsOneCountWhileItHoldsAnEngineHeldObject) {
	IObjRef obj(memnew(Tracked));
	EXPECT_EQ(strong_count(obj), 1);
	tolua_pushiobj(L, obj, "");
	lua_setglobal(L, "held");
	EXPECT_EQ(strong_count(obj), 2);
	lua("held = nil");
	collect();
	EXPECT_EQ(strong_count(obj), 1);
}

TEST_F(LuaTest, PushingTheSameObjectTwiceGivesOneUserdataAndOneBox) {
	IObjRef obj(memnew(Tracked));
	int boxes = irefbox_entries(L);
	tolua_pushiobj(L, obj, "");
	tolua_pushiobj(L, obj, "");
	EXPECT_TRUE(lua_rawequal(L, -1, -2));
	EXPECT_EQ(irefbox_entries(L), boxes + 1);
	EXPECT_EQ(strong_count(obj), 2);
}

TEST_F(LuaTest, AnObjectPushedAgainAfterItsUserdataWentGetsANewBox) {
	IObjRef obj(memnew(Tracked));
	tolua_pushiobj(L, obj, "");
	lua_pop(L, 1);
	lua_gc(L, LUA_GCCOLLECT, 0); // the userdata goes; its box is not yet collected
	tolua_pushiobj(L, obj, "");
	lua_setglobal(L, "again");
	collect();
	EXPECT_EQ(strong_count(obj), 2) << "exactly the new box holds it";
}

TEST_F(LuaTest, ObjectsArePushedAsTheirMostSpecificRegisteredType) {
	IAPIRef own(memnew(IAPIData));
	tolua_pushiobj(L, own, "IAPI");
	EXPECT_EQ(type_on_top(L), "IAPIData") << "its own type beats the hint";

	IAPIRef hinted(memnew(Tracked));
	tolua_pushiobj(L, hinted, "IAPI");
	EXPECT_EQ(type_on_top(L), "IAPI") << "the hint when its own type is not registered";
}

TEST_F(LuaTest, AnObjectOfNoRegisteredTypeArrivesAsIObj) {
	// Its own type "TrackedThing" and its stored type are unregistered, the hint as well.
	IObjRef obj(memnew(Tracked));
	tolua_pushiobj(L, obj, "NoSuchType");
	EXPECT_EQ(type_on_top(L), "IObj");
}

namespace {

// A hook object a script made (with the script instance given as Lua text,
// when there is one) whose userdata is gone again: the reference alone holds it.
IObjRef hook_object_without_its_userdata(lua_State *L, const std::string &p_instance) {
	std::string made = "made = Lua__IAPIData:new()";
	if (!p_instance.empty()) {
		made += " made:tolua__set_instance(" + p_instance + ")";
	}
	EXPECT_EQ(lua_test::run(L, made), "");
	IObjRef object = lua_test::global_iobj(L, "made");
	EXPECT_EQ(lua_test::run(L, "made = nil collectgarbage() collectgarbage()"), "");
	return object;
}

// The class the object is pushed as with the hint (the push is taken off again).
std::string pushed_as(lua_State *L, const IObjRef &p_object, const char *p_hint) {
	tolua_pushiobj(L, p_object, p_hint);
	std::string type = type_on_top(L);
	lua_pop(L, 1);
	return type;
}

} // namespace

TEST_F(LuaTest, AHookHintWinsOverTheObjectsOwnType) {
	// Its own type is "IAPIData".
	IObjRef hooked = hook_object_without_its_userdata(L, "");
	ASSERT_FALSE(hooked.is_null());
	EXPECT_EQ(pushed_as(L, hooked, "Lua__IAPIData"), "Lua__IAPIData");
}

TEST_F(LuaTest, AHintOrOwnTypeTheObjectIsNotIsPassedOver) {
	// A hook class's name for an object made as its engine class.
	EXPECT_EQ(pushed_as(L, IObjRef(memnew(IAPIData)), "Lua__IAPIData"), "IAPIData");
	// A script's get_type answering another class's name.
	IObjRef liar = hook_object_without_its_userdata(L, "{ get_type = function() return 'Image' end }");
	ASSERT_FALSE(liar.is_null());
	EXPECT_EQ(pushed_as(L, liar, "IAPI"), "IAPI");
}

TEST_F(LuaTest, ANullReferencePushesNil) {
	tolua_pushiobj(L, IObjRef(), "");
	tolua_pushiobj_noref(L, nullptr, "");
	EXPECT_EQ(lua_gettop(L), 2);
	EXPECT_TRUE(lua_isnil(L, 1));
	EXPECT_TRUE(lua_isnil(L, 2));
}

TEST_F(LuaTest, ToIObjReadsObjectsBoxesNilAndTheDefault) {
	IObjRef obj(memnew(Tracked));
	IObjRef fallback(memnew(Tracked));
	tolua_pushiobj(L, obj, ""); // 1: the object's userdata
	IObjRef *box = memnew(IObjRef(obj));
	tolua_pushusertype_and_takeownership(L, box, "IRef<IObj>"); // 2: a box
	lua_pushnil(L); // 3
	lua_pushnumber(L, 5); // 4
	EXPECT_TRUE(tolua_toiobj(L, 1, nullptr) == obj);
	EXPECT_TRUE(tolua_toiobj(L, 2, nullptr) == obj);
	EXPECT_TRUE(tolua_toiobj(L, 3, fallback.ptr()).is_null());
	EXPECT_TRUE(tolua_toiobj(L, 4, nullptr).is_null());
	EXPECT_TRUE(tolua_toiobj(L, 5, fallback.ptr()) == fallback);
	EXPECT_TRUE(tolua_toiobj(L, 5, nullptr).is_null());
	EXPECT_EQ(lua_gettop(L), 4);
}

TEST_F(LuaTest, IsIObjAcceptsObjectsBoxesAndNilOnly) {
	IObjRef obj(memnew(Tracked));
	tolua_pushiobj(L, obj, "");
	tolua_pushusertype_and_takeownership(L, memnew(IObjRef(obj)), "IRef<IObj>");
	lua_pushnil(L);
	lua_pushnumber(L, 5);
	tolua_pushVariant(L, Variant(Vector3()));
	tolua_Error err;
	EXPECT_EQ(tolua_isiobj(L, 1, 0, &err), 1);
	EXPECT_EQ(tolua_isiobj(L, 2, 0, &err), 1);
	EXPECT_EQ(tolua_isiobj(L, 3, 0, &err), 1);
	EXPECT_EQ(tolua_isiobj(L, 6, 1, &err), 1);
	for (int index : { 4, 5, 6 }) {
		tolua_Error rejected{ 0, 0, nullptr };
		EXPECT_EQ(tolua_isiobj(L, index, 0, &rejected), 0) << index;
		EXPECT_EQ(rejected.index, index);
		EXPECT_STREQ(rejected.type, "IRef<IObj>");
	}
	EXPECT_EQ(lua_gettop(L), 5);
}

TEST_F(LuaTest, ScriptTextArrivesAsUtf8AndOtherBytesOneByOne) {
	EXPECT_EQ(tolua_string_from_utf8("h\xc3\xa9").length(), 2);
	String bytes = tolua_string_from_utf8("a\xff");
	ASSERT_EQ(bytes.length(), 2);
	EXPECT_EQ(bytes[1], 255);
}
