// Reader of the expected registration lists (the format is described at the top of the data file).
#include "lua/bindings/registry_list.h"

#include <stdlib.h>

#include <fstream>

namespace registration {
namespace {

// Splits at blanks; a word in double quotes may hold blanks.
std::vector<std::string> words(const std::string &p_line) {
	// The line `a "b c"  d` gives a, b c and d; only an empty pair of quotes gives an empty word.
	std::vector<std::string> out;
	size_t i = 0;
	while (i < p_line.size()) {
		while (i < p_line.size() && (p_line[i] == ' ' || p_line[i] == '\t')) {
			i++;
		}
		if (i >= p_line.size()) {
			break;
		}
		std::string word;
		if (p_line[i] == '"') {
			size_t close = p_line.find('"', i + 1);
			if (close == std::string::npos) {
				// An unclosed quote takes the rest of the line; the index then ends one past the
				// size, which the loop tests accept as the end.
				close = p_line.size();
			}
			word = p_line.substr(i + 1, close - i - 1);
			i = close + 1;
		} else {
			size_t stop = p_line.find_first_of(" \t", i);
			if (stop == std::string::npos) {
				stop = p_line.size();
			}
			word = p_line.substr(i, stop - i);
			i = stop;
		}
		out.push_back(word);
	}
	return out;
}

// Needs at least one word, the kind. Stops at the first bad word, keeping the members added before
// it; the caller puts the file and line before the error.
bool add_member_line(Members &r_members, const std::vector<std::string> &p_words, std::string &r_error) {
	const std::string &kind = p_words[0];
	for (size_t i = 1; i < p_words.size(); i++) {
		std::string w = p_words[i];
		if (kind == "functions") {
			int count = 1;
			size_t star = w.rfind('*');
			// "draw*3" is draw with 3 overloads. A star at the front belongs to the name, so "*"
			// alone counts 1.
			if (star != std::string::npos && star > 0) {
				count = atoi(w.c_str() + star + 1);
				w = w.substr(0, star);
			}
			// Adds to what is there: after new=1 on the class line, "new*2" here makes 3.
			r_members.functions[w] += count;
		} else if (kind == "variables") {
			// "x(ro)" is x, read-only; a bare "(ro)" is too short and stays a name.
			bool ro = w.size() > 4 && w.compare(w.size() - 4, 4, "(ro)") == 0;
			r_members.variables[ro ? w.substr(0, w.size() - 4) : w] = ro;
		} else if (kind == "arrays") {
			r_members.arrays.insert(w);
		} else if (kind == "constants") {
			size_t eq = w.find('=');
			if (eq == std::string::npos) {
				r_error = "constant without a value: " + w;
				return false;
			}
			r_members.constants[w.substr(0, eq)] = atof(w.c_str() + eq + 1);
		} else {
			r_error = "unknown member kind: " + kind;
			return false;
		}
	}
	return true;
}

} // namespace

// The pointer leads into the vector, so it holds only while the classes stay unchanged.
const ExpectedClass *Expected::find_class(const std::string &p_path) const {
	for (const ExpectedClass &c : classes) {
		if (c.path == p_path) {
			return &c;
		}
	}
	return nullptr;
}

// Errors are gathered and reading goes on, so one pass reports every bad line; `open` is the block
// being filled, null between blocks.
Expected read_expected(const std::string &p_file) {
	Expected e;
	std::ifstream in(p_file);
	if (!in) {
		e.errors.push_back("cannot open " + p_file);
		return e;
	}
	std::string line;
	int lineno = 0;
	Members *open = nullptr;
	while (std::getline(in, line)) {
		lineno++;
		std::string where = p_file + ":" + std::to_string(lineno) + ": ";
		std::vector<std::string> w = words(line);
		if (w.empty() || w[0][0] == '#') {
			continue;
		}
		const std::string &kind = w[0];
		if (kind == "end") {
			if (!open) {
				e.errors.push_back(where + "end without a block");
			}
			open = nullptr;
		} else if (open) {
			// Until its end line, a block takes every line as members, so a class line here is an
			// unknown member kind.
			std::string error;
			if (!add_member_line(*open, w, error)) {
				e.errors.push_back(where + error);
			}
		} else if (kind == "class" || kind == "hook") {
			if (w.size() < 4) {
				e.errors.push_back(where + "a class needs a path, a type and a base");
				continue;
			}
			ExpectedClass c;
			c.path = w[1];
			c.type = w[2];
			c.base = w[3];
			c.hook = kind == "hook";
			for (size_t i = 4; i < w.size(); i++) {
				if (w[i].compare(0, 4, "new=") == 0) {
					// new=2 expects 2 overloads under each of the three constructor names.
					int n = atoi(w[i].c_str() + 4);
					c.members.functions["new"] = n;
					c.members.functions["new_local"] = n;
					c.members.functions[".call"] = n;
				} else if (w[i] == "delete") {
					c.members.functions["delete"] = 1;
				} else if (w[i] == "uncollected" && !c.hook) {
					// On a hook class this word falls through to the error below.
					c.collected = false;
				} else {
					e.errors.push_back(where + "unknown word " + w[i]);
				}
			}
			if (c.hook) {
				c.members.functions["tolua__set_instance"] = 1;
				c.members.variables["_signal_handler"] = true;
			}
			e.classes.push_back(c);
			// The pointer survives because no class is added while a block is open; a push could
			// move the elements.
			open = &e.classes.back().members;
		} else if (kind == "module") {
			if (w.size() != 3) {
				e.errors.push_back(where + "a module needs a table and a label");
				continue;
			}
			ExpectedModule m;
			// "-" becomes "", the recorder's path for the global table.
			m.table = w[1] == "-" ? "" : w[1];
			m.label = w[2];
			e.modules.push_back(m);
			open = &e.modules.back().members;
		} else if (kind == "usertype") {
			// Cut from the raw line, not the words, so a type name with blanks stays whole; 8 is
			// the length of the keyword.
			size_t at = line.find("usertype") + 8;
			size_t from = line.find_first_not_of(" \t", at);
			if (from == std::string::npos) {
				e.errors.push_back(where + "usertype without a name");
				continue;
			}
			e.usertypes.insert(line.substr(from));
		} else if (kind == "pending" || kind == "partial") {
			for (size_t i = 1; i < w.size(); i++) {
				(kind == "pending" ? e.pending : e.partial).insert(w[i]);
			}
		} else {
			e.errors.push_back(where + "unknown line");
		}
	}
	if (open) {
		e.errors.push_back(p_file + ": the last block has no end");
	}
	return e;
}

} // namespace registration
