// The application object's creation, singleton, stop request, script error check and type registration at construction.
#include "main/main.h"

#include "main/register_types.h"
#include "types/singleton_chain.h"

Main *Main::singleton = nullptr;
bool Main::stop_requested = false;
Main::ScriptErrorCheck Main::script_error_check = nullptr;
unsigned int (*Main::script_entry_query)() = nullptr;
bool Main::run_going_on = false;
unsigned int Main::run_entry = 0;
unsigned int Main::refused_runs = 0;
const Main *Main::last_refused_run = nullptr;
Main::CreateFunc Main::create_func = nullptr;

Main *Main::create(const VideoMode &p_mode) {
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func(p_mode);
}

Main *Main::get_singleton() {
	return singleton;
}

void Main::request_stop() {
	stop_requested = true;
}

bool Main::is_stop_requested() {
	return stop_requested;
}

void Main::set_script_error_check(ScriptErrorCheck p_check) {
	script_error_check = p_check;
}

bool Main::script_error_waits() {
	return script_error_check && script_error_check();
}

void Main::set_script_entry_query(unsigned int (*p_query)()) {
	script_entry_query = p_query;
}

bool Main::running_script_waits_for_run() {
	return run_going_on && run_entry == (script_entry_query ? script_entry_query() : 0);
}

Main::RunScope::RunScope() :
		going_on(run_going_on, true), entry(run_entry, script_entry_query ? script_entry_query() : 0) {
	clear_stop_request();
}

void Main::clear_stop_request() {
	stop_requested = false;
}

bool Main::refuse_nested_run(const Main *p_main) {
	// The running run's mark is RunScope's, which a Lua error that unwinds
	// the run gives back: a later run is not refused.
	if (!run_going_on) {
		return false;
	}
	refused_runs++;
	last_refused_run = p_main;
	ERR_PRINT("A run was called while a run goes on: runs do not nest, and this one is refused.");
	return true;
}

Main::Main() {
	register_engine_types();
	singleton_chain_enter(singleton, this, &Main::previous);
}

Main::~Main() {
	singleton_chain_leave(singleton, this, &Main::previous);
}
