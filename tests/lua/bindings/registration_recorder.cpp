// The recording shim: the test program is linked with every tolua++ registration call wrapped (--wrap), so the calls pass through here first.
#include "lua/bindings/registration_recorder.h"

#include <tolua++.h>

namespace registration {
namespace {

// Each wrapped call notes its arguments in the current recording, if there is one, and then hands
// them unchanged to the real function, so the Lua state is filled either way. Module blocks keep a
// stack of names, and the other wrappers file what they see under the path that stack gives. The
// state is plain globals, so recordings must not nest or run on two threads at once.
Registered *recording = nullptr; // null while nothing records
int inside_open = 0; // tolua_open's own registrations are tolua++'s, not the package's
std::vector<std::string> table_path; // the open module blocks, innermost last

// Blocks "", "GUI" and "Window" give "GUI.Window"; the global block alone gives "".
std::string current_table() {
	std::string path;
	for (const std::string &name : table_path) {
		if (name.empty()) {
			continue; // the global table's block
		}
		path += (path.empty() ? "" : ".") + name;
	}
	return path;
}

// At the global table the name stands alone, with no leading dot.
std::string child(const char *p_name) {
	std::string table = current_table();
	return table.empty() ? std::string(p_name) : table + "." + p_name;
}

bool active() {
	return recording && !inside_open;
}

} // namespace

// The function must return normally: the pointer to the local result is cleared only after it.
Registered record(void (*p_run)(void *), void *p_data) {
	Registered result;
	recording = &result;
	table_path.clear();
	p_run(p_data);
	// Two begins and one end leave one name here, reported as 1.
	if (!table_path.empty()) {
		result.faults.push_back("module blocks left open at the end: " + std::to_string(table_path.size()));
	}
	recording = nullptr;
	return result;
}

} // namespace registration

using registration::active;
using registration::recording;

extern "C" {

void __real_tolua_open(lua_State *L);
void __real_tolua_usertype(lua_State *L, const char *type);
void __real_tolua_beginmodule(lua_State *L, const char *name);
void __real_tolua_endmodule(lua_State *L);
void __real_tolua_module(lua_State *L, const char *name, int hasvar);
void __real_tolua_cclass(lua_State *L, const char *lname, const char *name, const char *base, lua_CFunction col);
void __real_tolua_function(lua_State *L, const char *name, lua_CFunction func);
void __real_tolua_constant(lua_State *L, const char *name, lua_Number value);
void __real_tolua_variable(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set);
void __real_tolua_array(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set);

void __wrap_tolua_open(lua_State *L) {
	registration::inside_open++;
	__real_tolua_open(L);
	registration::inside_open--;
}

void __wrap_tolua_usertype(lua_State *L, const char *type) {
	if (active()) {
		recording->usertypes[type]++;
	}
	__real_tolua_usertype(L, type);
}

void __wrap_tolua_beginmodule(lua_State *L, const char *name) {
	if (active()) {
		// A null name is still pushed, as "", so that the matching end has an entry to pop.
		registration::table_path.push_back(name ? name : "");
	}
	__real_tolua_beginmodule(L, name);
}

void __wrap_tolua_endmodule(lua_State *L) {
	if (active()) {
		// Popping an empty vector is undefined, so a surplus end becomes a fault and the real call
		// still goes ahead.
		if (registration::table_path.empty()) {
			recording->faults.push_back("tolua_endmodule without a module block");
		} else {
			registration::table_path.pop_back();
		}
	}
	__real_tolua_endmodule(L);
}

void __wrap_tolua_module(lua_State *L, const char *name, int hasvar) {
	if (active() && hasvar) {
		recording->module_flags.push_back(name ? registration::child(name) : "(global)");
	}
	__real_tolua_module(L, name, hasvar);
}

void __wrap_tolua_cclass(lua_State *L, const char *lname, const char *name, const char *base, lua_CFunction col) {
	if (active()) {
		// A second registration of the same path overwrites the type, base and collector but
		// raises the count, so a count of 2 shows a duplicate.
		registration::Registered::Class &c = recording->classes[registration::child(lname)];
		c.type = name;
		// A null or empty base becomes "-", the mark the expected lists use for none.
		c.base = base && base[0] ? base : "-";
		c.collected = col != nullptr;
		c.count++;
	}
	__real_tolua_cclass(L, lname, name, base, col);
}

void __wrap_tolua_function(lua_State *L, const char *name, lua_CFunction func) {
	if (active()) {
		// Overloads arrive as repeated calls with one name, so three of them count 3.
		recording->functions[registration::current_table()][name]++;
	}
	__real_tolua_function(L, name, func);
}

void __wrap_tolua_constant(lua_State *L, const char *name, lua_Number value) {
	if (active()) {
		// Repeated values are all kept, in call order, so a constant given twice stays visible.
		recording->constants[registration::current_table()][name].push_back(value);
	}
	__real_tolua_constant(L, name, value);
}

void __wrap_tolua_variable(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set) {
	if (active()) {
		// No setter means read-only; the last registration of a name decides.
		recording->variables[registration::current_table()][name] = set == nullptr;
	}
	__real_tolua_variable(L, name, get, set);
}

void __wrap_tolua_array(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set) {
	if (active()) {
		recording->arrays[registration::current_table()][name]++;
	}
	__real_tolua_array(L, name, get, set);
}

} // extern "C"
