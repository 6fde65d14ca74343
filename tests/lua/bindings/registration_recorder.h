// A recording shim over tolua++'s registration calls: what a registration puts into which table, with overload counts.
#ifndef REGISTRATION_RECORDER_H
#define REGISTRATION_RECORDER_H

#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

namespace registration {

// Tables are named by their path from the global table: "" for the global
// table itself, "GUI", "IAPI", "IAPI.PropertyInfo", "GUI.Window".
struct Registered {
	struct Class {
		std::string type;
		std::string base;
		int count = 0; // tolua_cclass calls for the path
		bool collected = false; // given a collector
	};
	std::map<std::string, Class> classes; // by path
	std::map<std::string, std::map<std::string, int>> functions; // table path -> name -> registrations
	std::map<std::string, std::map<std::string, bool>> variables; // table path -> name -> read-only
	std::map<std::string, std::map<std::string, int>> arrays; // table path -> name -> registrations
	std::map<std::string, std::map<std::string, std::vector<double>>> constants; // every value given
	std::map<std::string, int> usertypes; // name -> registrations
	std::vector<std::string> module_flags; // modules declared with variables
	std::vector<std::string> faults; // an unbalanced module block, for instance
};

// Runs the function with the shim recording every registration call it makes
// (tolua_open's own registrations excepted); the calls still take effect.
Registered record(void (*p_run)(void *), void *p_data);

} // namespace registration

#endif
