// The expected lists of the script API's registration, read from the data file beside the test.
#ifndef REGISTRY_LIST_H
#define REGISTRY_LIST_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace registration {

// One table's expected members. Constructors and delete are already spelt out
// as functions (new, new_local, .call, delete), and so are the common members
// of hook classes.
struct Members {
	std::map<std::string, int> functions; // name -> overloads
	std::map<std::string, bool> variables; // name -> read-only
	std::set<std::string> arrays;
	std::map<std::string, double> constants;
};

struct ExpectedClass {
	std::string path;
	std::string type;
	std::string base; // "-" for none
	bool hook = false;
	bool collected = true; // registered with a collector (not listed for hook classes)
	Members members;
};

struct ExpectedModule {
	std::string table; // "" for the global table
	std::string label;
	Members members;
};

struct Expected {
	std::vector<ExpectedClass> classes;
	std::vector<ExpectedModule> modules;
	std::set<std::string> usertypes; // without a class of their own
	std::set<std::string> pending; // class paths and module labels
	std::set<std::string> partial; // class paths
	std::vector<std::string> errors; // lines the reader could not take

	const ExpectedClass *find_class(const std::string &p_path) const;
};

Expected read_expected(const std::string &p_file);

} // namespace registration

#endif
