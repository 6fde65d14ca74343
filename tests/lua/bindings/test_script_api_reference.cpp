// The script API reference made by the build: every class, function, variable and constant that a fresh state registers (recorded through the shim) is in it, with the value the registration gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lua/bindings/program_registration.h"
#include "lua/bindings/program_run.h"
#include "lua/bindings/registration_recorder.h"
#include "lua/lua_test_support.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/particle_system_node.h"
#include "support/lua_fixture.h"
#include "types/iapi/iref.h"

namespace {

using registration::Registered;

const Registered &registered() { return registration::program_registration(); }

// The reference's sections by table path: the text from a table's heading to the next one.
const std::map<std::string, std::string> &sections() {
	static std::map<std::string, std::string> s = [] {
		std::map<std::string, std::string> found;
		std::ifstream in(KESTRIN_SCRIPT_API_REFERENCE);
		std::string line, current = "(before the tables)";
		bool in_tables = false;
		while (std::getline(in, line)) {
			if (line == "## Tables and classes") {
				in_tables = true;
			} else if (in_tables && line.rfind("### ", 0) == 0) {
				// "### `GUI.Button`", or the globals' own title
				current = line.size() > 6 && line[4] == '`' ? line.substr(5, line.size() - 6) : "";
			}
			found[in_tables ? current : "(before the tables)"] += line + "\n";
		}
		return found;
	}();
	return s;
}

std::string section(const std::string &p_path) {
	auto it = sections().find(p_path);
	return it == sections().end() ? std::string() : it->second;
}

// A registered number as the reference prints it (integers whole, as Lua's %.17g does).
std::string number_text(double p_value) {
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "%.17g", p_value);
	return buffer;
}

std::string listing(const std::vector<std::string> &p_missing) {
	std::ostringstream out;
	for (size_t i = 0; i < p_missing.size() && i < 40; i++) {
		out << "\n  " << p_missing[i];
	}
	if (p_missing.size() > 40) {
		out << "\n  ... " << p_missing.size() - 40 << " more";
	}
	return out.str();
}

} // namespace

TEST(ScriptApiReference, IsMadeByTheBuild) {
	std::ifstream in(KESTRIN_SCRIPT_API_REFERENCE);
	ASSERT_TRUE(in.good()) << KESTRIN_SCRIPT_API_REFERENCE;
	ASSERT_GT(sections().size(), 100u);
}

TEST(ScriptApiReference, EveryRegisteredClassHasItsSection) {
	std::vector<std::string> missing;
	for (const auto &c : registered().classes) {
		if (!sections().count(c.first)) {
			missing.push_back(c.first);
		}
	}
	EXPECT_TRUE(missing.empty()) << "classes missing from the reference:" << listing(missing);
	EXPECT_GT(registered().classes.size(), 100u);
}

TEST(ScriptApiReference, EveryRegisteredFunctionAndVariableIsListedInItsTable) {
	std::vector<std::string> missing;
	for (const auto &table : registered().functions) {
		std::string text = section(table.first);
		for (const auto &f : table.second) {
			const std::string &name = f.first;
			// Constructors are listed once as the class's own calls; operators by their Lua event.
			if (name == "new" || name == "new_local" || name[0] == '.') {
				continue;
			}
			if (text.find("`" + name + "(") == std::string::npos) {
				missing.push_back(table.first + ":" + name);
			}
		}
	}
	for (const auto &table : registered().variables) {
		std::string text = section(table.first);
		for (const auto &v : table.second) {
			if (text.find("- `" + v.first + "`: ") == std::string::npos) {
				missing.push_back(table.first + "." + v.first);
			}
		}
	}
	EXPECT_TRUE(missing.empty()) << "members missing from the reference:" << listing(missing);
}

TEST(ScriptApiReference, EveryRegisteredConstantHasTheRegisteredValue) {
	std::vector<std::string> wrong;
	for (const auto &table : registered().constants) {
		std::string text = section(table.first);
		for (const auto &c : table.second) {
			std::string row = "| `" + c.first + "` | " + number_text(c.second.back()) + " |";
			if (text.find(row) == std::string::npos) {
				wrong.push_back((table.first.empty() ? "" : table.first + ".") + c.first + " = " + number_text(c.second.back()));
			}
		}
	}
	EXPECT_TRUE(wrong.empty()) << "constants missing or with another value:" << listing(wrong);
}

TEST(ScriptApiReference, ErrorAndKeyCodesHaveTablesOfTheirOwn) {
	const std::string before = sections().at("(before the tables)");
	const auto &globals = registered().constants.at("");
	struct Case {
		const char *name;
		const char *heading;
	} cases[] = {
		{ "OK", "## Error codes" }, { "ERR_FILE_CANT_OPEN", "## Error codes" }, { "ERR_BUG", "## Error codes" },
		{ "KEY_r", "## Key codes" }, { "KEY_ESCAPE", "## Key codes" }, { "KEY_SPACE", "## Key codes" },
	};
	for (const Case &c : cases) {
		ASSERT_TRUE(globals.count(c.name)) << c.name;
		size_t table = before.find(c.heading);
		size_t next = before.find("\n## ", table + 1);
		std::string row = std::string("| `") + c.name + "` | " + number_text(globals.at(c.name).back()) + " |";
		size_t at = before.find(row, table);
		EXPECT_TRUE(table != std::string::npos && at != std::string::npos && at < next) << c.name << " under " << c.heading;
	}
}

TEST(ScriptApiReference, HookClassesListWhatAScriptMayOverride) {
	std::string text = section("GUI.Lua__Button");
	EXPECT_NE(text.find("A script subclass may override"), std::string::npos) << text;
	EXPECT_NE(text.find("`String get_tooltip(const GUI::Point & p_pos)`"), std::string::npos) << text;
	// A button reports presses through its signal; scripts do not override them.
	EXPECT_EQ(text.find("`void pressed()`"), std::string::npos) << text;
}

namespace {

std::vector<std::string> property_paths(const IRef<IAPI> &p_object) {
	List<IAPI::PropertyInfo> list;
	p_object->get_property_list(&list);
	std::vector<std::string> paths;
	for (List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next()) {
		paths.push_back(it->get().path.utf8().get_data());
	}
	return paths;
}

// Of the same type, and the same as text (which is what the reference shows).
bool same_answer(const Variant &p_a, const Variant &p_b) {
	return p_a.get_type() == p_b.get_type() && p_a.get_string() == p_b.get_string();
}

} // namespace

// A class's properties are those a fresh object lists, each in its own section
// or, when a fresh Node has it as well with the same value, in Node's.
TEST(ScriptApiReference, PropertyBearingClassesListTheirProperties) {
	lua_test::ensure_services(); // the object store that gives objects their slots
	IRef<IAPI> node = iref_from_new<IAPI>(memnew(Node));
	ASSERT_FALSE(node.is_null());
	std::vector<std::string> of_node = property_paths(node);
	ASSERT_FALSE(of_node.empty());
	for (const std::string &path : of_node) {
		EXPECT_NE(section("Node").find("| `" + path + "` |"), std::string::npos) << "Node: " << path;
	}
	struct Case {
		const char *table;
		IRef<IAPI> object;
	} cases[] = {
		{ "ParticleSystemNode", iref_from_new<IAPI>(memnew(ParticleSystemNode)) },
		{ "AnimationNode", iref_from_new<IAPI>(memnew(AnimationNode)) },
	};
	for (const Case &c : cases) {
		ASSERT_FALSE(c.object.is_null()) << c.table;
		std::string text = section(c.table);
		EXPECT_NE(text.find("the others are those of [`Node`](#table-node)"), std::string::npos) << c.table << "\n"
																								 << text;
		for (const std::string &path : property_paths(c.object)) {
			bool inherited = std::find(of_node.begin(), of_node.end(), path) != of_node.end() &&
					same_answer(c.object->get(String(path.c_str())), node->get(String(path.c_str())));
			EXPECT_EQ(text.find("| `" + path + "` |") != std::string::npos, !inherited) << c.table << ": " << path;
		}
	}
	// The pool's size as a fresh system has it, and the range its descriptor count is held to.
	std::string particles = section("ParticleSystemNode");
	EXPECT_NE(particles.find("| `max_particles` | `INT` |  | " + std::to_string((int)ParticleSystemNode::DEFAULT_MAX_PARTICLES) + " |"),
			std::string::npos) << particles;
	EXPECT_NE(particles.find("| `descriptors_number` | `INT` | `HINT_RANGE` `0," +
							 std::to_string((int)ParticleSystemNode::MAX_DESCRIPTORS) + ",1` | 1 |"),
			std::string::npos) << particles;
	EXPECT_NE(particles.find("| `systems/0/emission_rate` | `REAL` |"), std::string::npos) << particles;
}

namespace {

// The value the reference gives the property in the class's section, or in the
// section of the base it names for the others; "(not listed)" when none has it.
std::string listed_value(const std::string &p_class, const std::string &p_name) {
	std::string at = p_class;
	for (int depth = 0; depth < 16 && !at.empty(); depth++) {
		std::string text = section(at);
		std::string escaped;
		for (char c : p_name) {
			escaped += c == '|' ? std::string("\\|") : std::string(1, c);
		}
		std::string row = "\n| `" + escaped + "` | ";
		size_t found = text.find(row);
		if (found != std::string::npos) {
			size_t end = text.find('\n', found + 1);
			std::string line = text.substr(found + 1, end - found - 1); // "| name | type | hint | value |"
			// The value is the last cell: between the last two bars that no backslash escapes.
			std::vector<size_t> bars;
			for (size_t i = 0; i < line.size(); i++) {
				if (line[i] == '|' && (i == 0 || line[i - 1] != '\\')) {
					bars.push_back(i);
				}
			}
			if (bars.size() < 2) {
				break;
			}
			std::string cell = line.substr(bars[bars.size() - 2] + 2, bars.back() - bars[bars.size() - 2] - 3);
			std::string value;
			for (size_t i = 0; i < cell.size(); i++) {
				if (!(cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == '|')) {
					value += cell[i];
				}
			}
			return value;
		}
		// "those of [`Node`](#table-node)": the base that lists the others.
		size_t link = text.find("those of [`");
		if (link == std::string::npos) {
			break;
		}
		link += strlen("those of [`");
		at = text.substr(link, text.find('`', link) - link);
	}
	return "(not listed)";
}

} // namespace

// The value each property has in the reference, in the class's own section or
// its base's, is what a fresh object of that class answers in a run of the
// program: a rigid body's process flags and global mode, an animation's flags,
// not the values of a fresh Node.
TEST(ScriptApiReference, EachClassShowsTheValuesItsOwnFreshObjectAnswers) {
	// Every class whose section has properties.
	std::vector<std::string> classes;
	for (const auto &s : sections()) {
		if (!s.first.empty() && s.first.find("Lua__") == std::string::npos &&
				(s.second.find("| name | type | hint | fresh value |") != std::string::npos ||
						s.second.find("\nProperties: those of") != std::string::npos)) {
			classes.push_back(s.first);
		}
	}
	ASSERT_GT(classes.size(), 10u);
	TempFolder base;
	base.write("main.lua", test_support::lua_fixture("lua/bindings/script_api_reference/fresh_values.lua"));
	test_support::ProgramRun run = program_run::run_program(base.path(), classes);
	ASSERT_EQ(run.status, 0) << run.out;
	std::map<std::string, int> checked;
	std::vector<std::string> wrong;
	size_t start = 0;
	while (start < run.out.size()) {
		size_t end = run.out.find('\n', start);
		std::string line = run.out.substr(start, end - start);
		start = end == std::string::npos ? run.out.size() : end + 1;
		size_t tab = line.find('\t');
		size_t tab2 = line.find('\t', tab + 1);
		if (tab == std::string::npos || tab2 == std::string::npos) {
			continue; // "(not made)"
		}
		std::string cls = line.substr(0, tab), name = line.substr(tab + 1, tab2 - tab - 1), value = line.substr(tab2 + 1);
		std::string listed = listed_value(cls, name);
		if (listed != value) {
			wrong.push_back(cls + " " + name + ": answers " + value + ", listed " + listed);
		}
		checked[cls]++;
	}
	EXPECT_TRUE(wrong.empty()) << "properties listed with another value than a fresh object's:" << listing(wrong);
	for (const char *cls : { "Node", "RigidBodyNode", "AnimationNode", "ParticleSystemNode", "SceneNode", "Material" }) {
		EXPECT_GT(checked[cls], 0) << cls << " was not made";
	}
}
