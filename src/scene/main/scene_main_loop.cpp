// SceneMainLoop: registration and its physics world, the input queue, the order of one frame and drawing through the current camera.
#include "scene/main/scene_main_loop.h"

#include "physics/physics.h"
#include "render/renderer.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/node.h"
#include "scene/nodes/scene_node.h"
#include "types/typedefs.h"
#include "types/performance_metrics.h"
#include "types/no_raise_scope.h"
#include "types/scoped_value.h"

SceneMainLoop *SceneMainLoop::singleton = nullptr;

namespace {

typedef PerformanceMetrics::AreaTimer Timer;
Timer frame_process_timer(PerformanceMetrics::SECTION_PROCESS, "frame_process");
Timer post_process_timer(PerformanceMetrics::SECTION_PROCESS, "post_process");
Timer render_timer(PerformanceMetrics::SECTION_PROCESS, "render");
Timer all_slices_timer(PerformanceMetrics::SECTION_PHYSICS, "all_slices");
Timer physics_process_timer(PerformanceMetrics::SECTION_PHYSICS, "physics_process");
Timer physics_timer(PerformanceMetrics::SECTION_PHYSICS, "physics");

// Frames longer than this are dropped whole; compared in double precision, so
// the single-precision value nearest 0.2 (slightly above it) is dropped too.
const double LONGEST_FRAME = 0.2;

} // namespace

SceneMainLoop::SceneMainLoop() {
	// A second loop stays unregistered and without a world.
	ERR_FAIL_COND(singleton && singleton!=this);
	singleton = this;
	physics = memnew(Physics(10));
}

SceneMainLoop::~SceneMainLoop() {
	if (physics) {
		memdelete(physics);
		physics = nullptr;
	}
	// The tree is let go without leaving the scene: no exit events.
	scene_tree = IRef<SceneNode>();
	current_camera = WeakRef<CameraNode>();
	// A destroyed loop is never handed out.
	if (singleton == this) {
		singleton = nullptr;
	}
}

void SceneMainLoop::event(const InputEvent &p_event) {
	if (queued_count >= INPUT_QUEUE_SIZE) {
		return;
	}
	input_queue[queued_count++] = p_event;
}

void SceneMainLoop::request_quit() {
	request_quit_user();
}

void SceneMainLoop::init() {
	init_user();
}

void SceneMainLoop::finish() {
	finish_user();
}

namespace {

// Counts a running iteration or draw for as long as it lasts. A Lua error
// that unwinds the frame (from an engine call into Lua inside it) takes the
// count back, so that the loop is no longer taken for running and can be
// deleted.
class Running {
	ScopedValue<int> count;

public:
	explicit Running(int &p_count) :
			count(p_count, p_count + 1) {}
};

// The renderer's frame that a draw begins, ended when the draw ends. What a
// Lua error left begun, the destructor ends, its call protected (a script
// renderer's override runs in it).
class OpenFrame {
	bool begun = false;

public:
	OpenFrame() = default;
	void begin(Renderer *r) {
		r->frame_begin();
		begun = true;
	}
	void end() {
		// The camera's drawing may have taken the renderer away.
		if (Renderer *r = Renderer::get_singleton()) {
			r->frame_end();
		}
		begun = false;
	}
	~OpenFrame() {
		if (begun) {
			NoRaiseScope no_raise;
			end();
		}
	}
	OpenFrame(const OpenFrame &) = delete;
	OpenFrame &operator=(const OpenFrame &) = delete;
};

} // namespace

// Empties the input queue when the scope ends, by a return or by a Lua error
// unwinding it: a frame's events are handed out in that frame or not at all.
class SceneMainLoop::QueueDrain {
	SceneMainLoop &loop;

public:
	explicit QueueDrain(SceneMainLoop &p_loop) :
			loop(p_loop) {}
	~QueueDrain() { loop.queued_count = 0; }
	QueueDrain(const QueueDrain &) = delete;
	QueueDrain &operator=(const QueueDrain &) = delete;
};

bool SceneMainLoop::iteration(float p_time) {
	// Written so that a time that is not a number is dropped as well: stepping
	// the world by it would leave every moving body nowhere.
	if (!((double)p_time <= LONGEST_FRAME)) {
		return false;
	}
	Running in_frame(running);
	const float frame_time = p_time;
	const int slices = p_time == 0 ? 0 : 1;

	{
		QueueDrain drain(*this);
		// A handler may queue more events: the count is read again after each.
		for (int i = 0; i < queued_count; i++) {
			InputEvent e = input_queue[i];
			event_user(e);
		}
	}

	// Both section frames end however the frame does: what an unwound frame
	// measured is published as its own.
	PerformanceMetrics::SectionFrame process_frame(PerformanceMetrics::SECTION_PROCESS);
	{
		Timer::Scope timing(frame_process_timer);
		frame_process_signal.call(frame_time);
	}

	{
		PerformanceMetrics::SectionFrame physics_frame(PerformanceMetrics::SECTION_PHYSICS);
		Timer::Scope timing(all_slices_timer);
		for (int i = 0; i < slices; i++) {
			// Tested per slice: a handler may pause the game.
			if (!(process_flags & Node::MODE_FLAG_GAME) || (process_flags & Node::MODE_FLAG_PAUSE)) {
				continue;
			}
			{
				Timer::Scope slice_timing(physics_process_timer);
				physics_process_signal.call(frame_time);
			}
			// A loop that could not register has no world to step.
			if (physics) {
				Timer::Scope step_timing(physics_timer);
				physics->process(frame_time);
			}
		}
	}

	{
		Timer::Scope timing(post_process_timer);
		post_frame_process_signal.call(frame_time);
	}

	return iteration_user(frame_time);
}

void SceneMainLoop::draw() {
	Running in_frame(running);
	Timer::Scope timing(render_timer);
	draw_current_camera();
	draw_user();
}

void SceneMainLoop::draw_current_camera() {
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	OpenFrame frame;
	frame.begin(r);
	r->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(80, 80, 100, 255), 1.0);
	IRef<CameraNode> camera = get_current_camera();
	if (!camera.is_null()) {
		camera->render();
	}
	frame.end();
}

void SceneMainLoop::event_user(const InputEvent &) {}

void SceneMainLoop::init_user() {}

void SceneMainLoop::request_quit_user() {}

bool SceneMainLoop::iteration_user(float) {
	return false;
}

void SceneMainLoop::draw_user() {}

void SceneMainLoop::finish_user() {}

void SceneMainLoop::set_current_camera(IRef<CameraNode> p_camera) {
	current_camera = p_camera;
}

IRef<CameraNode> SceneMainLoop::get_current_camera() const {
	CameraNode *camera = current_camera.ptr();
	return camera ? IRef<CameraNode>(camera) : IRef<CameraNode>();
}

void SceneMainLoop::set_scene_tree(IRef<SceneNode> p_scene) {
	if (p_scene.ptr() == scene_tree.ptr()) {
		return;
	}
	IRef<SceneNode> old = scene_tree;
	if (!old.is_null()) {
		old->_set_inside_scene(false);
		// A handler of the exit events set a tree of its own: that later
		// choice stands.
		if (scene_tree.ptr() != old.ptr()) {
			return;
		}
	}
	scene_tree = p_scene;
	// The old root ends here when nothing else holds it.
	old = IRef<SceneNode>();
	if (!p_scene.is_null()) {
		p_scene->_set_inside_scene(true);
	}
}
