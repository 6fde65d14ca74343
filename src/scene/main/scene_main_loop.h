// SceneMainLoop: the main loop that runs scenes: its physics world, its process flags, the current camera, the scene tree and the five signals that nodes and scripts connect to.
#ifndef SCENE_MAIN_LOOP_H
#define SCENE_MAIN_LOOP_H

#include "main/main_loop.h"
#include "os/input_event.h"
#include "types/iapi/iref.h"
#include "types/signals/signals.h"

class CameraNode;
class Node;
class Physics;
class SceneNode;

// One loop is registered at a time; nodes find it through get_singleton() to
// connect their processing callbacks and to announce entering and leaving the
// scene. The *_user hooks are empty here: a script subclass overrides them.
class SceneMainLoop : public MainLoop {
public:
	enum {
		INPUT_QUEUE_SIZE = 512,
	};

private:
	static SceneMainLoop *singleton;

	// Queuing never allocates: the records live inside the loop.
	InputEvent input_queue[INPUT_QUEUE_SIZE];
	int queued_count = 0;
	WeakRef<CameraNode> current_camera;
	IRef<SceneNode> scene_tree;
	// The mode bits of Node (game, pause, editor).
	uint32_t process_flags = 0;
	Physics *physics = nullptr;
	// How many of this loop's iterations and draws are running (they nest when
	// a handler drives the loop itself).
	int running = 0;
	class QueueDrain;

	SceneMainLoop(const SceneMainLoop &) = delete;
	SceneMainLoop &operator=(const SceneMainLoop &) = delete;

public:
	Signal<Method1<float> > frame_process_signal;
	Signal<Method1<float> > physics_process_signal;
	Signal<Method1<float> > post_frame_process_signal;
	Signal<Method1<IRef<Node> > > node_enter_scene_signal;
	Signal<Method1<IRef<Node> > > node_exit_scene_signal;

	// The registered loop; null before the first one and after it is destroyed.
	static SceneMainLoop *get_singleton() { return singleton; }

	// Queues the event for the next processed frame; past 512 events it is dropped.
	void event(const InputEvent &p_event) override;
	void request_quit() override;
	void init() override;
	// Drops a frame longer than 0.2 s (its events stay queued); otherwise hands
	// over the queued events, emits the frame signal, runs one physics slice in
	// game mode, emits the post-frame signal and answers iteration_user.
	bool iteration(float p_time) override;
	void draw() override;
	void finish() override;

	virtual void event_user(const InputEvent &p_event);
	virtual void init_user();
	virtual void request_quit_user();
	virtual bool iteration_user(float p_time);
	// Clears the frame and renders the current camera's view, if there is one.
	virtual void draw_current_camera();
	virtual void draw_user();
	virtual void finish_user();

	// A plain store: nothing else is told.
	void set_process_flags(unsigned int p_flags) { process_flags = p_flags; }
	unsigned int get_process_flags() const { return process_flags; }
	// The owned world; null for a loop that could not register.
	Physics *get_physics() const { return physics; }

	// Kept weakly: a destroyed camera simply stops being current. Null clears it.
	void set_current_camera(IRef<CameraNode> p_camera);
	IRef<CameraNode> get_current_camera() const;

	// Makes p_scene the root of the scene: the old tree leaves the scene (its
	// exit events while the loop still holds it), then the new one enters.
	// Nothing happens for the current root; null just ends the old tree.
	void set_scene_tree(IRef<SceneNode> p_scene);
	IRef<SceneNode> get_scene_tree() const { return scene_tree; }

	// The number of events waiting for the next processed frame.
	int get_queued_event_count() const { return queued_count; }
	// True while an iteration or a draw of this loop runs: destroying the loop
	// then would pull it from under the frame.
	bool is_running() const {
		return running > 0;
	}

	SceneMainLoop();
	~SceneMainLoop() override;
};

#endif
