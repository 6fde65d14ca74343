// The listener that checks and puts back the engine's process-wide state around every test case; one row per registry.
#include "support/engine_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/renderer_gl14.h"
#include "drivers/sdl/event_translator_sdl.h"
#include "audio/audio_sample_manager.h"
#include "audio/audio_sample_manager_software.h"
#include "audio/audio_server.h"
#include "fileio/audio_loader.h"
#include "fileio/image_loader.h"
#include "game3/map_data.h"
#include "gui/base/file_system.h"
#include "lua/lua_iapi_factory.h"
#include "lua/lua_signal_handler.h"
#include "main/main.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/mutex.h"
#include "os/resolver.h"
#include "os/semaphore.h"
#include "os/shell.h"
#include "os/tcp_client.h"
#include "os/thread.h"
#include "os/time.h"
#include "os/udp_connection.h"
#include "physics/physics.h"
#include "render/renderer.h"
#include "scene/main/scene_main_loop.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_db.h"
#include "types/iapi/iapi_persist.h"
#include "types/math/math_funcs.h"
#include "types/output_helpers.h"
#include "types/performance_metrics.h"
#include "types/typedefs.h"

namespace {

// The protected hooks, reached the only way C++ allows: from a derived class.
struct FileHooks : FileAccess {
	// Returns a reference, so the same accessor reads the hook when Registries is made and assigns
	// it in restore().
	static CreateFunc &create() { return create_func; }
};
struct DirHooks : DirAccess {
	static CreateFunc &create() { return instance_func; }
};
struct MutexHooks : Mutex {
	// Taken from the hook itself, so that Registries can declare a field of exactly its type.
	typedef decltype(create_func) CreateFunc;
	static CreateFunc &create() { return create_func; }
};
struct SemaphoreHooks : Semaphore {
	typedef decltype(create_func) CreateFunc;
	static CreateFunc &create() { return create_func; }
};
struct ThreadHooks : Thread {
	static CreateFunc &create() { return create_func; }
	static WaitToFinishFunc &wait() { return wait_to_finish_func; }
	static GetThreadIDFunc &id() { return get_thread_ID_func; }
};
struct UDPHooks : UDPConnection {
	typedef decltype(create_func) CreateFunc;
	static CreateFunc &create() { return create_func; }
};
struct StaticPoolHooks : MemoryPoolStatic {
	// A reference to the pointer: use_static_pool() changes the current pool through it and
	// restore() puts the noted one back.
	static MemoryPoolStatic *&current() { return singleton; }
};
struct ImageLoaderHooks : ImageLoader {
	// The start of the loader table; only its first count() entries are noted as registered.
	static ImageFormatLoader **loaders() { return loader; }
	static int &count() { return loader_count; }
};
struct AudioLoaderHooks : AudioLoader {
	static AudioFormatLoader **loaders() { return loader; }
	static int &count() { return loader_count; }
};

// One engine singleton and its name in the failure message.
struct Singleton {
	const char *name;
	// A function, not a stored pointer: the table is filled once, while the object behind the name
	// changes from case to case.
	const void *(*get)();
};

// Turns each class's own pointer type into const void *, so that getters of unrelated classes fit
// one table.
template <class T>
const void *singleton_of() {
	return T::get_singleton();
}

// Every engine object that makes itself a process-wide singleton and clears it
// when destroyed. (The script manager's is never cleared: the program makes one.)
const Singleton singletons[] = {
	{ "Main", singleton_of<Main> },
	{ "Renderer", singleton_of<Renderer> },
	{ "Renderer_GL14", singleton_of<Renderer_GL14> },
	{ "IAPI_Persist", singleton_of<IAPI_Persist> },
	{ "IObjOwner", singleton_of<IObjOwner> },
	{ "IAPI_DB", singleton_of<IAPI_DB> },
	{ "GlobalVars", singleton_of<GlobalVars> },
	{ "LuaIAPIFactory", singleton_of<LuaIAPIFactory> },
	{ "Time", singleton_of<Time> },
	{ "Shell", singleton_of<Shell> },
	{ "Resolver", singleton_of<Resolver> },
	{ "SceneMainLoop", singleton_of<SceneMainLoop> },
	{ "Physics", singleton_of<Physics> },
	{ "Quorvel::MapData", singleton_of<Quorvel::MapData> },
	{ "AudioServer", singleton_of<AudioServer> },
	{ "AudioSampleManager", singleton_of<AudioSampleManager> },
	{ "AudioSampleManagerSoftware", singleton_of<AudioSampleManagerSoftware> },
};
// Sizes Objects::at_start and bounds each loop over the table, so a new row is watched without
// further changes.
const int singleton_count = sizeof(singletons) / sizeof(singletons[0]);

// The hooks and registries that are values: noted at the start, put back at the end.
struct Registries {
	// The field initializers take the snapshot: making a Registries notes the state of that
	// moment. A new hook needs a field here and its line in restore().
	FileAccess::CreateFunc file = FileHooks::create();
	DirAccess::CreateFunc dir = DirHooks::create();
	GUI::FileSystem::InstanceFunc gui_file_system = GUI::FileSystem::instance_func;
	MutexHooks::CreateFunc mutex = MutexHooks::create();
	SemaphoreHooks::CreateFunc semaphore = SemaphoreHooks::create();
	Thread::CreateFunc thread = ThreadHooks::create();
	Thread::WaitToFinishFunc thread_wait = ThreadHooks::wait();
	Thread::GetThreadIDFunc thread_id = ThreadHooks::id();
	TCP_Client::CreateFunc tcp = TCP_Client::create_func;
	UDPHooks::CreateFunc udp = UDPHooks::create();
	Main::CreateFunc main = Main::create_func;
	Renderer::CreateFunc renderer = Renderer::create_func;
	LuaSignalHandler::CreateFunc signal_handler = LuaSignalHandler::create;
	PrintErrorFunc print_error = print_error_func;
	MemoryPoolStatic *static_pool = StaticPoolHooks::current();
	// Copies the registered entries as a range: with a count of 2, the vector holds loaders 0 and
	// 1.
	std::vector<ImageFormatLoader *> image_loaders{ ImageLoaderHooks::loaders(), ImageLoaderHooks::loaders() + ImageLoaderHooks::count() };
	std::vector<AudioFormatLoader *> audio_loaders{ AudioLoaderHooks::loaders(), AudioLoaderHooks::loaders() + AudioLoaderHooks::count() };
	uint32_t seed = Math::default_seed;
	uint32_t last_click_tick = EventTranslator_SDL::last_click_tick;
	bool has_last_click = EventTranslator_SDL::has_last_click;
	// The mask of SDL subsystems already running, which restore() must leave running.
	Uint32 sdl_subsystems = SDL_WasInit(SDL_INIT_EVERYTHING);

	// Puts back pointers and values only; a loader that a case registered leaves the table but is
	// not deleted here.
	void restore() const {
		FileHooks::create() = file;
		DirHooks::create() = dir;
		GUI::FileSystem::instance_func = gui_file_system;
		MutexHooks::create() = mutex;
		SemaphoreHooks::create() = semaphore;
		ThreadHooks::create() = thread;
		ThreadHooks::wait() = thread_wait;
		ThreadHooks::id() = thread_id;
		TCP_Client::create_func = tcp;
		UDPHooks::create() = udp;
		Main::create_func = main;
		Renderer::create_func = renderer;
		LuaSignalHandler::create = signal_handler;
		print_error_func = print_error;
		StaticPoolHooks::current() = static_pool;
		// Covers the whole table, not just the noted entries: if 2 loaders were noted and a case
		// added a third, slot 2 becomes null again and the count returns to 2.
		for (int i = 0; i < ImageLoader::MAX_LOADERS; i++) {
			ImageLoaderHooks::loaders()[i] = i < (int)image_loaders.size() ? image_loaders[i] : nullptr;
		}
		ImageLoaderHooks::count() = (int)image_loaders.size();
		for (int i = 0; i < AudioLoader::MAX_LOADERS; i++) {
			AudioLoaderHooks::loaders()[i] = i < (int)audio_loaders.size() ? audio_loaders[i] : nullptr;
		}
		AudioLoaderHooks::count() = (int)audio_loaders.size();
		Math::default_seed = seed;
		EventTranslator_SDL::last_click_tick = last_click_tick;
		EventTranslator_SDL::has_last_click = has_last_click;
		// These two are reset, not put back to noted values.
		output_helpers_reset();
		PerformanceMetrics::reset();
		// The application object starts SDL's video, timer and joystick and
		// nothing stops them; a case that started one stops it again.
		Uint32 started = SDL_WasInit(SDL_INIT_EVERYTHING) & ~sdl_subsystems;
		// If the timer ran at the start and timer and video run now, only video is left in the
		// mask and stopped. A subsystem the case itself stopped is not started again.
		if (started) {
			SDL_QuitSubSystem(started);
		}
	}
};

// What each singleton is expected to name when the case ends.
struct Objects {
	// Parallel to singletons: entry i belongs to row i.
	const void *at_start[singleton_count];

	Objects() {
		for (int i = 0; i < singleton_count; i++) {
			at_start[i] = singletons[i].get();
		}
	}
	// Finds rows by the object they name now, so it must be called while the singleton still
	// points to it; afterwards nothing matches and the expectation stays. It does not stop at the
	// first match, since several rows may name one address.
	void expect_for(const void *p_named_now, const void *p_at_end) {
		for (int i = 0; i < singleton_count; i++) {
			if (singletons[i].get() == p_named_now) {
				at_start[i] = p_at_end;
			}
		}
	}
};

// Both are set only while a case runs; the functions below test objects for null to tell.
Registries *registries = nullptr;
Objects *objects = nullptr;

// GoogleTest reports a case's start before making its fixture and its end after destroying it, so
// what the fixture cleans up is not counted as left behind.
class EngineStateListener : public ::testing::EmptyTestEventListener {
	void OnTestStart(const ::testing::TestInfo &) override {
		registries = new Registries;
		objects = new Objects;
	}
	void OnTestEnd(const ::testing::TestInfo &) override {
		for (int i = 0; i < singleton_count; i++) {
			// EXPECT, not ASSERT, so that each leftover is named and the restoring below still
			// runs. Singletons are checked but not cleared: the next case notes a leftover as its
			// starting state, so only the case that left it fails.
			EXPECT_EQ(singletons[i].get(), objects->at_start[i])
					<< "the case left its " << singletons[i].name << " behind: delete what the case makes, "
					<< "so that the cases after it start as the process did (tests/support/engine_state.h)";
		}
		registries->restore();
		delete registries;
		delete objects;
		registries = nullptr;
		objects = nullptr;
	}
};

// Installed before main runs, so that every case of every test program is watched.
[[maybe_unused]] const bool listener_installed = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new EngineStateListener);
	// The value only lets a constant's initializer run the code; Append gives GoogleTest ownership
	// of the listener.
	return true;
}();

} // namespace

namespace test_support {

// For an object made during a case that is to outlive it: its rows now expect it at the end.
// Between cases this does nothing, as the next start notes the object anyway.
void keep_for_process(const void *p_object) {
	if (objects && p_object) {
		objects->expect_for(p_object, p_object);
	}
}

// The reverse, for an object noted at the start that the case deletes: call it before the
// deletion, while the singleton still names the object.
void retire_from_process(const void *p_object) {
	if (objects && p_object) {
		objects->expect_for(p_object, nullptr);
	}
}

// Takes effect at once and lasts until restore() at the case's end; a pool set between cases is
// noted by the next one and stays. The pool replaced is not deleted.
void use_static_pool(MemoryPoolStatic *p_pool) {
	StaticPoolHooks::current() = p_pool;
}

} // namespace test_support
