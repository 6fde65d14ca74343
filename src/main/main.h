// Main: the application object that owns the window, translates input, tells time and drives a MainLoop.
#ifndef MAIN_H
#define MAIN_H

#include "main/main_loop.h"
#include "main/video_mode.h"
#include "types/list.h"
#include "types/string/rstring.h"
#include "types/scoped_value.h"

class Main {
public:
	// See set_script_error_check.
	typedef bool (*ScriptErrorCheck)();

private:
	static Main *singleton;
	Main *previous = nullptr; // the singleton again when this one goes
	static bool stop_requested;
	static ScriptErrorCheck script_error_check;
	static unsigned int (*script_entry_query)();
	// The script code that started the innermost run going on (see RunScope).
	static bool run_going_on;
	static unsigned int run_entry;
	static unsigned int refused_runs;
	static const Main *last_refused_run;

public:
	typedef Main *(*CreateFunc)(const VideoMode &p_mode);
	// Installed by a driver's set_as_default; null until then.
	static CreateFunc create_func;

	// A new application object of the installed driver, or null (with a report)
	// when no driver is installed.
	static Main *create(const VideoMode &p_mode = VideoMode());
	// The most recently constructed application object that still lives, null
	// when none does. When it goes (a script's, collected), the one it took
	// over from is the singleton again.
	static Main *get_singleton();

	virtual void set_mouse_show(bool p_show) = 0;
	virtual void set_mouse_grab(bool p_grab) = 0;
	virtual bool is_mouse_grab() const = 0;
	// The cursor's position in window pixels.
	virtual void get_mouse_pos(int &r_x, int &r_y) const = 0;
	virtual void set_window_title(String p_title) = 0;
	virtual void set_video_mode(const VideoMode &p_mode) = 0;
	// The mode in use, with the size the window really has.
	virtual VideoMode get_video_mode() const = 0;
	// Appends the available full-screen modes; the list is not cleared first.
	virtual void get_fullscreen_mode_list(List<VideoMode> *r_list) const = 0;
	virtual String get_platform_name() = 0;
	virtual String get_OS_name() = 0;
	// Installs the loop when none is installed; otherwise hands it to the installed
	// loop's set_main_loop, and the installed loop stays.
	virtual void set_main_loop(MainLoop *p_loop) = 0;
	virtual MainLoop *get_main_loop() = 0;
	// Runs the installed loop until its iteration returns true, or until a stop
	// is requested. Runs do not nest: the process has one window, one event
	// queue and one set of quit signals, so a run called while a run goes on
	// (from a slot, an override or the loop's own init, frame or finish),
	// whichever application object's, is refused (see refuse_nested_run).
	virtual void run() = 0;

	// Asks the running loop to end right after the call in progress, without
	// the loop's finish: what the frame needed cannot be had (a script left an
	// operation unimplemented, and its error waits for run to return). A run
	// forgets an earlier request when it starts.
	static void request_stop();
	static bool is_stop_requested();

	// Installed by the script layer: true when an error raised by a script
	// override waits for the script that called into the engine. A run that
	// sees one after a call of its loop ends there: the loop's finish runs,
	// and run returns so that the caller gets the error.
	static void set_script_error_check(ScriptErrorCheck p_check);
	static bool script_error_waits();

	// Installed by the script layer: a number naming the script code that
	// runs now (a call of the engine into Lua) for as long as it runs, 0
	// where none runs.
	static void set_script_entry_query(unsigned int (*p_query)());
	// True while a run goes on that the script code running now started (or
	// that C++ started with no script code running): an error waiting for
	// that code reaches it only once the run returns. Code that started
	// inside the run (a slot, an override, a script run, a collection) is
	// not the run's caller: an error waiting for it reaches it as the engine
	// call it is in returns.
	static bool running_script_waits_for_run();

	// True while a run goes on (from its RunScope on).
	static bool is_run_going_on() {
		return run_going_on;
	}
	// How many runs have been refused as nested in a running one, and the
	// application object of the last one refused. A caller that saw a run
	// going on before its call of run, and after it a count grown and its
	// own object refused, learns that its run was refused (a script's
	// main:run() raises it).
	static unsigned int get_refused_run_count() { return refused_runs; }
	static const Main *get_last_refused_run() { return last_refused_run; }

	// Kept by run for the whole of it: the run forgets an earlier stop
	// request as it starts, and knows the script code that started it. A run
	// that a Lua error unwinds gives back the outer run's state as it goes.
	class RunScope {
		ScopedValue<bool> going_on;
		ScopedValue<unsigned int> entry;

	public:
		RunScope();
		RunScope(const RunScope &) = delete;
		RunScope &operator=(const RunScope &) = delete;
	};
	// Milliseconds.
	virtual unsigned int get_running_time() = 0;
	virtual void delay(unsigned int p_msec) = 0;

	virtual ~Main();

protected:
	// For run, as it starts (RunScope does it).
	static void clear_stop_request();
	// For run, before anything else: true, with a report and counted, when a
	// run goes on already; the refused run then returns at once, touching
	// neither the loop nor the running run's state.
	static bool refuse_nested_run(const Main *p_main);

	// Registers the engine's persistent types (a second application object's
	// registrations are refused by the store) and becomes the singleton
	// until it goes.
	Main();
};

#endif
