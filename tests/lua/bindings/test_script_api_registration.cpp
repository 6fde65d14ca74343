// The registration check: what tolua_kestrin_open registers (recorded through the shim) against the expected lists in script_api_registry.txt.
#include <gtest/gtest.h>

#include <sstream>

#include "lua/bindings/program_registration.h"
#include "lua/bindings/registration_recorder.h"
#include "lua/bindings/registry_list.h"
#include "lua/lua_test_support.h"

namespace {

using registration::Expected;
using registration::ExpectedClass;
using registration::ExpectedModule;
using registration::Members;
using registration::Registered;

// The list file is read once, on the first call, and the tests then share that one object.
// Problems met while reading are kept in its errors, which the first test checks; the other tests
// take the lists as read.
const Expected &expected() {
	static Expected e = registration::read_expected(KESTRIN_REGISTRY_FILE);
	return e;
}

// One registration of a fresh state, as the program makes it.
const Registered &registered() { return registration::program_registration(); }

// Puts each problem on an indented line of its own. An empty list gives an empty string, so the
// result can be streamed into any assertion.
std::string listing(const std::vector<std::string> &p_problems) {
	std::ostringstream out;
	for (const std::string &p : p_problems) {
		out << "\n  " << p;
	}
	return out.str();
}

// Members of the global table are recorded under an empty name, which would leave a hole in a
// message.
std::string shown(const std::string &p_table) {
	return p_table.empty() ? "the global table" : p_table;
}

// A pointer keeps "not there" apart from a stored 0 or false: a variable expected to have a setter
// is found with the value false, a missing one gives null. The pointer leads into the map, so the
// map must outlive it.
template <class M>
const typename M::mapped_type *find(const M &p_map, const std::string &p_key) {
	auto it = p_map.find(p_key);
	return it == p_map.end() ? nullptr : &it->second;
}

// Compares one table's registered members with the expected ones; with
// p_partial, expected members may be missing.
void compare_members(const std::string &p_table, const Members &p_expected, bool p_partial, std::vector<std::string> &r_problems) {
	const Registered &r = registered();
	static const std::map<std::string, int> no_functions;
	static const std::map<std::string, bool> no_variables;
	static const std::map<std::string, int> no_arrays;
	static const std::map<std::string, std::vector<double>> no_constants;
	const auto *functions = find(r.functions, p_table);
	const auto *variables = find(r.variables, p_table);
	const auto *arrays = find(r.arrays, p_table);
	const auto *constants = find(r.constants, p_table);
	if (!functions) functions = &no_functions;
	if (!variables) variables = &no_variables;
	if (!arrays) arrays = &no_arrays;
	if (!constants) constants = &no_constants;
	std::string in = " in " + shown(p_table);

	// First direction, registered against expected. It runs for partial tables too, since even an
	// unfinished class may hold nothing unlisted. The number beside a function counts its
	// registrations under one name: with 2 listed and 3 recorded, the message says "registered 3
	// times, expected 2".
	for (const auto &f : *functions) {
		const int *count = find(p_expected.functions, f.first);
		if (!count) {
			r_problems.push_back("function " + f.first + in + " is not expected");
		} else if (*count != f.second) {
			r_problems.push_back("function " + f.first + in + " registered " + std::to_string(f.second) + " times, expected " +
					std::to_string(*count));
		}
	}
	for (const auto &v : *variables) {
		// The flag is true for a read-only variable. A null pointer means the name is not listed
		// at all, so it must be tested before the flag is read.
		const bool *ro = find(p_expected.variables, v.first);
		if (!ro) {
			r_problems.push_back("variable " + v.first + in + " is not expected");
		} else if (*ro != v.second) {
			r_problems.push_back("variable " + v.first + in + (*ro ? " must be read-only" : " must have a setter"));
		}
	}
	// Arrays are matched by name alone.
	for (const auto &a : *arrays) {
		if (!p_expected.arrays.count(a.first)) {
			r_problems.push_back("array " + a.first + in + " is not expected");
		}
	}
	for (const auto &c : *constants) {
		const double *value = find(p_expected.constants, c.first);
		if (!value) {
			r_problems.push_back("constant " + c.first + in + " is not expected");
			continue;
		}
		// One name can carry several recorded values, and each that differs is reported by itself:
		// with 1 expected, the values 1 and 2 give one problem, for the 2. The comparison is
		// exact, without a tolerance.
		for (double v : c.second) {
			if (v != *value) {
				std::ostringstream text;
				text << "constant " << c.first << in << " is " << v << ", expected " << *value;
				r_problems.push_back(text.str());
			}
		}
	}
	// Only the second direction, expected against registered, is skipped for a partial table.
	if (p_partial) {
		return;
	}
	// Names that are present had their counts checked above, so from here on only absence matters.
	for (const auto &f : p_expected.functions) {
		if (!functions->count(f.first)) {
			r_problems.push_back("function " + f.first + in + " is missing");
		}
	}
	for (const auto &v : p_expected.variables) {
		if (!variables->count(v.first)) {
			r_problems.push_back("variable " + v.first + in + " is missing");
		}
	}
	for (const std::string &a : p_expected.arrays) {
		if (!arrays->count(a)) {
			r_problems.push_back("array " + a + in + " is missing");
		}
	}
	for (const auto &c : p_expected.constants) {
		if (!constants->count(c.first)) {
			r_problems.push_back("constant " + c.first + in + " is missing");
		}
	}
}

TEST(ScriptApiRegistration, TheExpectedListsReadWithoutErrors) {
	EXPECT_TRUE(expected().errors.empty()) << listing(expected().errors);
	std::vector<std::string> problems;
	for (const std::string &p : expected().pending) {
		// A pending entry may be either the path of a class or the label of a module group, so
		// both are searched before it counts as unknown.
		bool known = expected().find_class(p) != nullptr;
		for (const ExpectedModule &m : expected().modules) {
			known = known || m.label == p;
		}
		if (!known) {
			problems.push_back("pending names nothing expected: " + p);
		}
	}
	// Only classes can be partial. An entry in both lists would contradict itself: a pending class
	// must not be registered, a partial one must be.
	for (const std::string &p : expected().partial) {
		if (!expected().find_class(p)) {
			problems.push_back("partial names no expected class: " + p);
		}
		if (expected().pending.count(p)) {
			problems.push_back("both pending and partial: " + p);
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

// Guards the lists themselves: an edit that drops or doubles a name changes a total.
TEST(ScriptApiRegistration, TheExpectedListsAddUpToTheWholeAPI) {
	const Expected &e = expected();
	int hooks = 0, registrations = 0, variables = 0, arrays = 0, constants = 0;
	std::set<std::string> names, types, paths;
	for (const ExpectedClass &c : e.classes) {
		hooks += c.hook;
		EXPECT_TRUE(paths.insert(c.path).second) << "class listed twice: " << c.path;
		EXPECT_TRUE(types.insert(c.type).second) << "type listed twice: " << c.type;
		for (const auto &f : c.members.functions) {
			// A function listed with the count 3 adds 3 to the registrations but only one name. In
			// the totals below, 4420 registrations over 3966 names leave 454 that repeat a name.
			registrations += f.second;
			// The path is part of the key, so functions of the same name in two classes count as
			// two names.
			names.insert(c.path + " " + f.first);
		}
		variables += (int)c.members.variables.size();
		arrays += (int)c.members.arrays.size();
		constants += (int)c.members.constants.size();
	}
	for (const ExpectedModule &m : e.modules) {
		for (const auto &f : m.members.functions) {
			registrations += f.second;
			// Several groups can belong to one table, so a function listed in two of them would
			// collide here; the totals alone might hide that if another name were dropped at the
			// same time.
			EXPECT_TRUE(names.insert(m.table + " " + f.first).second) << "function listed twice: " << f.first;
		}
		constants += (int)m.members.constants.size();
	}
	// The types of the classes and the types without a class are merged in a set. The 376 class
	// types and the 112 others add up to 488 only if no type is in both lists, so a type moved to
	// a class must leave the other list.
	std::set<std::string> usertypes = types;
	usertypes.insert(e.usertypes.begin(), e.usertypes.end());
	EXPECT_EQ(e.classes.size(), 376u);
	EXPECT_EQ(hooks, 113);
	EXPECT_EQ(registrations, 4420);
	EXPECT_EQ(names.size(), 3966u);
	EXPECT_EQ(variables, 370);
	EXPECT_EQ(arrays, 7);
	EXPECT_EQ(constants, 853);
	EXPECT_EQ(usertypes.size(), 488u);
}

TEST(ScriptApiRegistration, EveryRegisteredClassIsExpectedOnceWithItsTypeAndBase) {
	// The faults the recorder noted itself are the start of the list, so they fail this test even
	// if each class matches.
	std::vector<std::string> problems = registered().faults;
	for (const auto &entry : registered().classes) {
		const std::string &path = entry.first;
		const Registered::Class &c = entry.second;
		// This goes from the registered classes to the list only. A listed class that was never
		// registered is found by the test of the pending classes.
		const ExpectedClass *e = expected().find_class(path);
		if (!e) {
			problems.push_back("class " + path + " (" + c.type + ") is not expected");
			continue;
		}
		if (c.type != e->type) {
			problems.push_back("class " + path + " has the type " + c.type + ", expected " + e->type);
		}
		if (c.base != e->base) {
			problems.push_back("class " + path + " has the base " + c.base + ", expected " + e->base);
		}
		// The recorded classes are keyed by path, so a second registration does not show as a
		// second entry, only in this count.
		if (c.count != 1) {
			problems.push_back("class " + path + " registered " + std::to_string(c.count) + " times");
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

TEST(ScriptApiRegistration, EveryClassHasTheCollectorItsListingGives) {
	std::vector<std::string> problems;
	for (const auto &entry : registered().classes) {
		// A class that is not listed is reported by the test above, and for a hook class the
		// collector is not compared.
		const ExpectedClass *e = expected().find_class(entry.first);
		// (A partial class may still lack the destructor that gives its collector.)
		if (!e || e->hook || expected().partial.count(entry.first)) {
			continue;
		}
		// Both directions fail: a listed collector that was not registered, and a registered one
		// that the list does not give.
		if (entry.second.collected != e->collected) {
			problems.push_back("class " + entry.first + (e->collected ? " has no collector" : " must have no collector"));
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

// The lists put each class in one of three states: pending must be absent, partial must be present
// with members allowed to be missing, and all others must be present and complete. Binding a class
// therefore means editing the pending list in the same change. A partial class that is absent and
// not pending gives two messages.
TEST(ScriptApiRegistration, EveryClassBuiltSoFarIsRegisteredAndThePendingOnesAreNot) {
	std::vector<std::string> problems;
	for (const ExpectedClass &e : expected().classes) {
		bool is_registered = registered().classes.count(e.path) != 0;
		bool pending = expected().pending.count(e.path) != 0;
		if (!is_registered && !pending) {
			problems.push_back("class " + e.path + " is not registered (bind it, or list it as pending)");
		}
		if (is_registered && pending) {
			problems.push_back("class " + e.path + " is registered now: take it off the pending list");
		}
		if (!is_registered && expected().partial.count(e.path)) {
			problems.push_back("partial class " + e.path + " is not registered");
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

TEST(ScriptApiRegistration, RegisteredClassesHaveExactlyTheExpectedMembers) {
	std::vector<std::string> problems;
	for (const auto &entry : registered().classes) {
		const ExpectedClass *e = expected().find_class(entry.first);
		if (e) {
			// A partial class is still checked for unlisted members, wrong counts and wrong
			// values.
			compare_members(entry.first, e->members, expected().partial.count(entry.first) != 0, problems);
		}
	}
	// Members registered into a table that is no registered class.
	std::set<std::string> tables;
	// The names are gathered from all four maps, because a table may hold members of just one
	// kind.
	for (const auto &t : registered().functions) tables.insert(t.first);
	for (const auto &t : registered().variables) tables.insert(t.first);
	for (const auto &t : registered().arrays) tables.insert(t.first);
	for (const auto &t : registered().constants) tables.insert(t.first);
	for (const std::string &t : tables) {
		// The global table, GUI and Quorvel are no classes but hold module groups; the next test
		// compares them. A new module table has to be added both here and there.
		if (t != "" && t != "GUI" && t != "Quorvel" && !registered().classes.count(t)) {
			problems.push_back("members registered into " + t + ", which is no class");
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

TEST(ScriptApiRegistration, TheTablesThemselvesHoldTheExpectedFunctionsAndConstants) {
	std::vector<std::string> problems;
	const Registered &r = registered();
	for (const std::string table : { "", "GUI", "Quorvel" }) {
		// What the table should hold: its groups that are not pending; the
		// pending groups' names must be absent.
		Members built, waiting;
		for (const ExpectedModule &m : expected().modules) {
			if (m.table != table) {
				continue;
			}
			// The reference picks one of the two collections, so all names of a group land on the
			// same side.
			Members &into = expected().pending.count(m.label) ? waiting : built;
			// Inserting keeps an entry that is already there: if two groups of one table listed
			// the same function, the first count would stand. The test of the totals reports such
			// a double.
			into.functions.insert(m.members.functions.begin(), m.members.functions.end());
			into.constants.insert(m.members.constants.begin(), m.members.constants.end());
		}
		// The pending names are included here so that one registered early is not called
		// unexpected; the loop further down reports it with the advice to update the list.
		Members all = built;
		all.functions.insert(waiting.functions.begin(), waiting.functions.end());
		all.constants.insert(waiting.constants.begin(), waiting.constants.end());
		compare_members(table, all, true, problems); // nothing unexpected; values and counts
		// Either pointer is null if the table received nothing of that kind. Then every built name
		// is missing and no waiting name can be present, which is why the two conditions below
		// test the pointer in opposite ways.
		const auto *functions = find(r.functions, table);
		const auto *constants = find(r.constants, table);
		for (const auto &f : built.functions) {
			if (!functions || !functions->count(f.first)) {
				problems.push_back("function " + f.first + " in " + shown(table) + " is missing");
			}
		}
		for (const auto &c : built.constants) {
			if (!constants || !constants->count(c.first)) {
				problems.push_back("constant " + c.first + " in " + shown(table) + " is missing");
			}
		}
		// The reverse check keeps the pending list honest: a single registered name of a waiting
		// group is enough to fail.
		for (const auto &f : waiting.functions) {
			if (functions && functions->count(f.first)) {
				problems.push_back("function " + f.first + " in " + shown(table) + " is registered: take its group off the pending list");
			}
		}
		for (const auto &c : waiting.constants) {
			if (constants && constants->count(c.first)) {
				problems.push_back("constant " + c.first + " in " + shown(table) + " is registered: take its group off the pending list");
			}
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

TEST(ScriptApiRegistration, EveryUsertypeIsExpectedAndRegisteredOnce) {
	// A copy, because the class types are added to it and the shared lists must stay as they were
	// read.
	std::set<std::string> known = expected().usertypes;
	for (const ExpectedClass &c : expected().classes) {
		known.insert(c.type);
	}
	std::vector<std::string> problems;
	for (const auto &u : registered().usertypes) {
		if (!known.count(u.first)) {
			problems.push_back("usertype " + u.first + " is not expected");
		}
		if (u.second != 1) {
			problems.push_back("usertype " + u.first + " registered " + std::to_string(u.second) + " times");
		}
	}
	// A class's type is a usertype too.
	for (const auto &c : registered().classes) {
		// The class registration and the usertype registration are recorded separately, so a class
		// can be present while its type was never registered.
		if (!registered().usertypes.count(c.second.type)) {
			problems.push_back("class " + c.first + " has no usertype " + c.second.type);
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

// The types without a class of their own: every one the lists name is
// registered, and with it its const form.
TEST(ScriptApiRegistration, EveryClasslessUsertypeIsRegisteredWithItsConstForm) {
	std::vector<std::string> problems;
	// This half looks at what the recorder noted; the half below asks a real Lua state for the
	// metatables.
	for (const std::string &u : expected().usertypes) {
		if (!registered().usertypes.count(u)) {
			problems.push_back("usertype " + u + " is not registered");
		}
	}
	// The same 112 is part of the 488 usertypes in the test of the totals, so both numbers change
	// together.
	EXPECT_EQ(expected().usertypes.size(), 112u);
	lua_test::ensure_services();
	// The state stays open after the manager goes, as in the program.
	LuaManager *manager = new LuaManager;
	// The state has to be fetched before the manager is deleted, as it can only be asked for
	// through the manager.
	lua_State *L = manager->get_lua_state();
	delete manager;
	ASSERT_NE(L, nullptr);
	for (const std::string &u : expected().usertypes) {
		for (const std::string &name : { u, "const " + u }) {
			// This pushes the metatable registered under the name, or nil if there is none, so the
			// type check decides.
			luaL_getmetatable(L, name.c_str());
			if (!lua_istable(L, -1)) {
				problems.push_back("no metatable " + name);
			}
			// The value is popped on both outcomes. Without it the 224 lookups, two for each of
			// the 112 types, would pile up on the Lua stack.
			lua_pop(L, 1);
		}
	}
	EXPECT_TRUE(problems.empty()) << listing(problems);
}

TEST(ScriptApiRegistration, NoModuleIsDeclaredWithVariables) {
	EXPECT_TRUE(registered().module_flags.empty()) << listing(registered().module_flags);
}

} // namespace
