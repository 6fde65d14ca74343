// Fuzz target: Lua tables given to the value bridge (tolua_toVariant), built from the input by a small program of table-building steps.
#include <math.h>
#include <string.h>

#include <string>

#include "fileio/iapi_data.h"
#include "fuzz_support.h"
#include "lua/lua_manager.h"
#include "lua/lua_value_bridge.h"
#include "os/memory.h"
#include "types/color.h"
#include "types/image/image.h"
#include "types/math/quat.h"
#include "types/math/vector3.h"

// The input is a sequence of steps on a list of at most 32 tables, the first
// of which (the root, made before the first step) is converted at the end.
// Each step is a byte (its value modulo the step count) and its operands:
//   NEW a r               a new table with room for a mod 64 array elements
//                         and r other entries, which becomes the current one
//                         (a table given its entries as a constructor does)
//   SELECT t              the t-th table (modulo the count) becomes current
//   SET key value         current[key] = value
//   FILL n:u16 value      current[1..n] = value, n at most 4096
//   SET_POWER e value     current[2^(e mod 32)] = value
//   APPEND value          current[#current + 1] = value
// A key is a kind byte and its payload: a byte, 2^e, an int32, a double, a
// short string or a boolean. A value is a kind byte and its payload: nil, a
// boolean, a double, a byte, a short string, 2^(e mod 17) copies of a byte,
// one of the tables, a Vector3, another math value or image, an array
// Variant, an engine object, or a function. Numbers are little-endian; a
// missing byte reads as 0 and the input's end ends the program.
namespace {

enum Step {
	STEP_NEW,
	STEP_SELECT,
	STEP_SET,
	STEP_FILL,
	STEP_SET_POWER,
	STEP_APPEND,
	STEP_COUNT,
};

enum KeyKind {
	KEY_BYTE,
	KEY_POWER,
	KEY_INT32,
	KEY_DOUBLE,
	KEY_STRING,
	KEY_BOOLEAN,
	KEY_COUNT,
};

enum ValueKind {
	VALUE_NIL,
	VALUE_BOOLEAN,
	VALUE_DOUBLE,
	VALUE_BYTE,
	VALUE_STRING,
	VALUE_LONG_STRING,
	VALUE_TABLE,
	VALUE_VECTOR3,
	VALUE_OTHER_MATH,
	VALUE_ARRAY_VARIANT,
	VALUE_OBJECT,
	VALUE_FUNCTION,
	VALUE_COUNT,
};

const int MAX_TABLES = 32;
const int MAX_FILL = 4096;
const int MAX_LONG_STRING_POWER = 16;
// What Lua itself may hold while the tables are built; the conversion is not limited.
const size_t BUILD_MEMORY_LIMIT = 256u << 20;

lua_State *L = nullptr;

// Lua's allocations go through this, counted, refused past the limit while it is on.
struct Budget {
	lua_Alloc inner;
	void *inner_ud;
	size_t used;
	bool limited;
};
Budget budget;

void *counted_alloc(void *p_ud, void *p_ptr, size_t p_osize, size_t p_nsize) {
	Budget *b = (Budget *)p_ud;
	if (b->limited && p_nsize > p_osize && b->used + (p_nsize - p_osize) > BUILD_MEMORY_LIMIT) {
		return nullptr;
	}
	void *result = b->inner(b->inner_ud, p_ptr, p_osize, p_nsize);
	if (result || p_nsize == 0) {
		b->used = b->used - p_osize + p_nsize;
	}
	return result;
}

class Program {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	int holder; // the stack index of the table that keeps the list's tables
	int count = 0;
	int current = 0;

	uint8_t byte() { return at < size ? data[at++] : 0; }
	uint32_t u32() {
		uint32_t v = byte();
		v |= (uint32_t)byte() << 8;
		v |= (uint32_t)byte() << 16;
		return v | (uint32_t)byte() << 24;
	}
	double real() {
		uint64_t bits = (uint64_t)u32();
		bits |= (uint64_t)u32() << 32;
		double v;
		memcpy(&v, &bits, sizeof(v));
		return v;
	}
	void push_short_string() {
		int len = byte() % 32;
		std::string s;
		for (int i = 0; i < len; i++) {
			s += (char)byte();
		}
		lua_pushlstring(L, s.data(), s.size());
	}
	void push_table(int p_index) { lua_rawgeti(L, holder, p_index + 1); }

	// Pushes a key; false (nothing pushed) for a number Lua refuses as a key.
	bool push_key() {
		switch (byte() % KEY_COUNT) {
			case KEY_BYTE:
				lua_pushnumber(L, byte());
				return true;
			case KEY_POWER:
				lua_pushnumber(L, ldexp(1.0, byte() % 32));
				return true;
			case KEY_INT32:
				lua_pushnumber(L, (int32_t)u32());
				return true;
			case KEY_DOUBLE: {
				double v = real();
				if (isnan(v)) {
					return false;
				}
				lua_pushnumber(L, v);
				return true;
			}
			case KEY_STRING:
				push_short_string();
				return true;
			default:
				lua_pushboolean(L, byte() & 1);
				return true;
		}
	}

	void push_other_math() {
		Variant value;
		switch (byte() % 7) {
			case 0:
				value = Variant(Quat(byte(), byte(), byte(), byte()));
				break;
			case 1:
				value = Variant(Color(byte(), byte(), byte(), byte()));
				break;
			case 2:
				value = Variant(Plane(byte(), byte(), byte(), byte()));
				break;
			case 3:
				value = Variant(Rect3(Vector3(byte(), byte(), byte()), Vector3(byte(), byte(), byte())));
				break;
			case 4:
				value = Variant(Matrix4());
				break;
			case 5:
				value = Variant(Image(1 + byte() % 4, 1 + byte() % 4, (Image::Format)(byte() % 4)));
				break;
			default:
				value = Variant(IObjOnDemand((int)u32()));
				break;
		}
		tolua_pushVariant(L, value);
	}

	void push_value() {
		switch (byte() % VALUE_COUNT) {
			case VALUE_NIL:
				lua_pushnil(L);
				break;
			case VALUE_BOOLEAN:
				lua_pushboolean(L, byte() & 1);
				break;
			case VALUE_DOUBLE:
				lua_pushnumber(L, real());
				break;
			case VALUE_BYTE:
				lua_pushnumber(L, byte());
				break;
			case VALUE_STRING:
				push_short_string();
				break;
			case VALUE_LONG_STRING: {
				char c = (char)byte();
				std::string s((size_t)1 << (byte() % (MAX_LONG_STRING_POWER + 1)), c);
				lua_pushlstring(L, s.data(), s.size());
				break;
			}
			case VALUE_TABLE:
				push_table(byte() % count);
				break;
			case VALUE_VECTOR3:
				tolua_pushVariant(L, Variant(Vector3(byte(), byte(), byte())));
				break;
			case VALUE_OTHER_MATH:
				push_other_math();
				break;
			case VALUE_ARRAY_VARIANT: {
				DVector<int> ints;
				int n = 1 + byte() % 8;
				for (int i = 0; i < n; i++) {
					ints.push_back(byte());
				}
				Variant array;
				array.set_int_array(ints);
				tolua_pushVariant(L, array);
				break;
			}
			case VALUE_OBJECT:
				tolua_pushiobj_noref(L, memnew(IAPIData), "");
				break;
			default:
				lua_pushcfunction(L, [](lua_State *) { return 0; });
				break;
		}
	}

	void new_table(int p_array_room, int p_hash_room) {
		if (count >= MAX_TABLES) {
			return;
		}
		lua_createtable(L, p_array_room, p_hash_room);
		lua_rawseti(L, holder, count + 1);
		current = count++;
	}

	// Sets current[key] = value, the two on top of the stack, and pops them.
	void set() {
		push_table(current);
		lua_insert(L, -3);
		lua_rawset(L, -3);
		lua_pop(L, 1);
	}

	void step() {
		switch (byte() % STEP_COUNT) {
			case STEP_NEW: {
				int array_room = byte() % 64;
				new_table(array_room, byte());
				break;
			}
			case STEP_SELECT:
				current = byte() % count;
				break;
			case STEP_SET:
				if (push_key()) {
					push_value();
					set();
				}
				break;
			case STEP_FILL: {
				uint32_t low = byte();
				int n = (int)((low | (uint32_t)byte() << 8) % (MAX_FILL + 1));
				push_value();
				push_table(current);
				for (int i = 1; i <= n; i++) {
					lua_pushvalue(L, -2);
					lua_rawseti(L, -2, i);
				}
				lua_pop(L, 2);
				break;
			}
			case STEP_SET_POWER:
				lua_pushnumber(L, ldexp(1.0, byte() % 32));
				push_value();
				set();
				break;
			default: {
				push_table(current);
				double next = (double)lua_objlen(L, -1) + 1;
				lua_pop(L, 1);
				lua_pushnumber(L, next);
				push_value();
				set();
				break;
			}
		}
	}

public:
	Program(const uint8_t *p_data, size_t p_size, int p_holder) :
			data(p_data), size(p_size), holder(p_holder) {}
	void run() {
		new_table(0, 0); // the root
		while (at < size) {
			step();
		}
	}
};

struct Input {
	const uint8_t *data;
	size_t size;
};

// Builds the tables under Lua's protection (running out of the build budget
// raises a Lua error) and leaves the list of tables in the registry.
int build(lua_State *p_L) {
	Input *input = (Input *)lua_touserdata(p_L, 1);
	lua_newtable(p_L);
	Program program(input->data, input->size, lua_gettop(p_L));
	program.run();
	lua_setfield(p_L, LUA_REGISTRYINDEX, "fuzz_tables");
	return 0;
}

// Writes a program in the input's form.
class ProgramWriter {
public:
	fuzz::Bytes bytes;

	ProgramWriter &step(Step p_step) {
		bytes.push_back((uint8_t)p_step);
		return *this;
	}
	ProgramWriter &u8(int p_byte) {
		bytes.push_back((uint8_t)p_byte);
		return *this;
	}
	ProgramWriter &new_table(int p_array_room = 0, int p_hash_room = 0) { return step(STEP_NEW).u8(p_array_room).u8(p_hash_room); }
	ProgramWriter &select(int p_table) { return step(STEP_SELECT).u8(p_table); }
	ProgramWriter &fill(int p_count) { return step(STEP_FILL).u8(p_count & 0xFF).u8(p_count >> 8); }
	ProgramWriter &value(ValueKind p_kind) { return u8(p_kind); }
	ProgramWriter &key(KeyKind p_kind) { return u8(p_kind); }
};

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	LuaManager *manager = memnew(LuaManager); // the script API, kept until the process ends
	L = manager->get_lua_state();
	budget.inner = lua_getallocf(L, &budget.inner_ud);
	budget.used = (size_t)lua_gc(L, LUA_GCCOUNT, 0) * 1024 + (size_t)lua_gc(L, LUA_GCCOUNTB, 0);
	budget.limited = false;
	lua_setallocf(L, counted_alloc, &budget);
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	ProgramWriter array;
	array.fill(3).value(VALUE_BYTE).u8(7);
	array.step(STEP_APPEND).value(VALUE_STRING).u8(3).u8('a').u8('b').u8('c');
	array.step(STEP_APPEND).value(VALUE_VECTOR3).u8(1).u8(2).u8(3);
	array.step(STEP_APPEND).value(VALUE_BOOLEAN).u8(1);
	array.step(STEP_APPEND).value(VALUE_DOUBLE).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xF0).u8(0x3F);
	p_writer.seed("flat_array", array.bytes);

	ProgramWriter nested;
	nested.new_table(2).fill(2).value(VALUE_OBJECT);
	nested.new_table().step(STEP_SET).key(KEY_BYTE).u8(1).value(VALUE_TABLE).u8(0); // holds the root: a cycle
	nested.select(0).step(STEP_SET).key(KEY_BYTE).u8(1).value(VALUE_TABLE).u8(1);
	nested.step(STEP_SET).key(KEY_BYTE).u8(2).value(VALUE_TABLE).u8(2);
	nested.step(STEP_SET).key(KEY_STRING).u8(1).u8('k').value(VALUE_ARRAY_VARIANT).u8(2).u8(5).u8(6);
	p_writer.seed("nested_and_cyclic", nested.bytes);

	ProgramWriter math;
	for (int i = 0; i < 7; i++) {
		math.step(STEP_APPEND).value(VALUE_OTHER_MATH).u8(i).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
	}
	math.step(STEP_APPEND).value(VALUE_FUNCTION);
	p_writer.seed("math_values", math.bytes);

	// Only the keys 1, 2, 4, ... 2^26, all in the table's hash part as a
	// constructor puts them: the length Lua reports is 2^26.
	ProgramWriter powers;
	powers.new_table(0, 27);
	for (int e = 0; e <= 26; e++) {
		powers.step(STEP_SET_POWER).u8(e).value(VALUE_BYTE).u8(e);
	}
	powers.select(0).step(STEP_SET).key(KEY_BYTE).u8(1).value(VALUE_TABLE).u8(1);
	p_writer.repro("keys_powers_of_two", powers.bytes);

	// Tables five deep, each holding the next 200 times; the last holds 4096
	// numbers. Converted once per reference, the copies of the last alone
	// would take 200^4 arrays.
	ProgramWriter shared;
	for (int t = 1; t <= 4; t++) {
		shared.new_table();
	}
	shared.select(4).fill(MAX_FILL).value(VALUE_BYTE).u8(1);
	for (int t = 3; t >= 0; t--) {
		shared.select(t).fill(200).value(VALUE_TABLE).u8(t + 1);
	}
	p_writer.repro("table_referenced_200_times", shared.bytes);

	// A table holding one 64 KiB string 200 times, itself held 200 times.
	ProgramWriter strings;
	strings.new_table().fill(200).value(VALUE_LONG_STRING).u8('x').u8(MAX_LONG_STRING_POWER);
	strings.select(0).fill(200).value(VALUE_TABLE).u8(1);
	p_writer.repro("string_referenced_200_times", strings.bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int top = lua_gettop(L);
	Input input = { p_data, p_size };
	budget.limited = true;
	int failed = lua_cpcall(L, build, &input);
	budget.limited = false;
	if (!failed) {
		lua_getfield(L, LUA_REGISTRYINDEX, "fuzz_tables");
		lua_rawgeti(L, -1, 1);
		int root = lua_gettop(L);
		tolua_Error err;
		tolua_isVariant(L, root, 0, &err);
		Variant value = tolua_toVariant(L, root);
		tolua_pushVariant(L, value);
	}
	lua_settop(L, top);
	lua_pushnil(L);
	lua_setfield(L, LUA_REGISTRYINDEX, "fuzz_tables");
	// Everything the input made goes now, so that no object outlives its input.
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}
