// The scene main loop: its one registered instance and world, the current camera link, the input queue, the order of one frame and drawing through the current camera.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "collision/sphere_volume.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "render/default_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using scene_test::RecordingRenderer;
using scene_test::SceneTest;
using test_support::ReportCapture;

namespace {

// Writes every frame step it sees to one log: the five signals, the hooks
// and the events, each with its time or key.
class FrameLog : public SignalTarget {
public:
	// Callbacks append in call order, so comparing the joined lines checks the order of steps as
	// well as their presence.
	std::vector<std::string> log;

	// %g drops trailing zeros and rounds to six significant digits, so 0.016f gives "0.016" and
	// 0.0f gives "0"; the expected strings rely on that.
	static std::string num(float p_value) {
		char text[32];
		snprintf(text, sizeof(text), "%g", p_value);
		return text;
	}
	void frame(float p_time) { log.push_back("frame " + num(p_time)); }
	void physics(float p_time) { log.push_back("physics " + num(p_time)); }
	void post(float p_time) { log.push_back("post " + num(p_time)); }
	void entered(IRef<Node>) { log.push_back("enter"); }
	void left(IRef<Node>) { log.push_back("exit"); }

	// Connects to the loop's signals only. The hook lines come from LoggingLoop, so a test that
	// skips this call sees the hooks alone.
	void listen(SceneMainLoop *p_loop) {
		p_loop->frame_process_signal.connect(Method1<float>(this, &FrameLog::frame));
		p_loop->physics_process_signal.connect(Method1<float>(this, &FrameLog::physics));
		p_loop->post_frame_process_signal.connect(Method1<float>(this, &FrameLog::post));
		p_loop->node_enter_scene_signal.connect(Method1<IRef<Node> >(this, &FrameLog::entered));
		p_loop->node_exit_scene_signal.connect(Method1<IRef<Node> >(this, &FrameLog::left));
	}
};

// A loop whose hooks write to the same log.
class LoggingLoop : public SceneMainLoop {
public:
	// A plain pointer that the loop does not own: the log has to be declared before the loop so
	// that it is still there for every hook.
	FrameLog *frames;
	// Events with this scancode queue one more event (scancode + 1) while being handed over.
	int requeue_scancode = -1;

	explicit LoggingLoop(FrameLog *p_frames) :
			frames(p_frames) {}
	// Logs the event before queueing the next one. The added scancode differs from
	// requeue_scancode, so one match adds one event and the chain ends there; with the default of
	// -1 none of the keys used here matches.
	void event_user(const InputEvent &p_event) override {
		frames->log.push_back("event " + std::to_string(p_event.key.scancode));
		if ((int)p_event.key.scancode == requeue_scancode) {
			InputEvent more = p_event;
			more.key.scancode = p_event.key.scancode + 1;
			event(more);
		}
	}
	// The answer depends on the length so that a test can see it come back through iteration():
	// 0.016 gives false, 0.19 gives true.
	bool iteration_user(float p_time) override {
		frames->log.push_back("iteration_user " + FrameLog::num(p_time));
		return p_time > 0.1f;
	}
	void draw_user() override { frames->log.push_back("draw_user"); }
	void init_user() override { frames->log.push_back("init_user"); }
	void request_quit_user() override { frames->log.push_back("request_quit_user"); }
	void finish_user() override { frames->log.push_back("finish_user"); }
};

InputEvent key(int p_scancode) {
	InputEvent e;
	e.type = InputEvent::KEY;
	e.key.scancode = p_scancode;
	return e;
}

// Ends each line with a bar, the last one too, so an empty log gives an empty string and two lines
// a and b give "a|b|".
std::string joined(const std::vector<std::string> &p_lines) {
	std::string all;
	for (const std::string &l : p_lines) {
		all += l + "|";
	}
	return all;
}

class SceneMainLoopTest : public SceneTest {};

} // namespace

TEST_F(SceneMainLoopTest, TheFirstLoopRegistersWithAWorldOfTenIterations) {
	EXPECT_EQ(SceneMainLoop::get_singleton(), nullptr);
	{
		SceneMainLoop loop;
		EXPECT_EQ(SceneMainLoop::get_singleton(), &loop);
		ASSERT_NE(loop.get_physics(), nullptr);
		EXPECT_EQ(loop.get_physics()->get_iterations(), 10);
		EXPECT_EQ(Physics::get_singleton(), loop.get_physics());
		EXPECT_EQ(loop.get_process_flags(), 0u);
		EXPECT_TRUE(loop.get_current_camera().is_null());
		EXPECT_EQ(loop.get_queued_event_count(), 0);
	}
	// A destroyed loop is not handed out, nor its world.
	EXPECT_EQ(SceneMainLoop::get_singleton(), nullptr);
	EXPECT_EQ(Physics::get_singleton(), nullptr);
}

TEST_F(SceneMainLoopTest, ASecondLoopIsReportedAndStaysUnregisteredWithoutAWorld) {
	SceneMainLoop first;
	// Made after the first loop, so the report read below is the one that constructing the second
	// loop raises.
	ReportCapture reports;
	{
		SceneMainLoop second;
		EXPECT_EQ(reports.single(), "Condition ' singleton && singleton!=this ' failed.");
		EXPECT_EQ(second.get_physics(), nullptr);
		EXPECT_EQ(SceneMainLoop::get_singleton(), &first);
		// It runs its frames without a world to step.
		second.set_process_flags(Node::MODE_FLAG_GAME);
		// Game mode with a length above zero is the case in which a frame steps physics, so this
		// frame reaches the point where the null world has to be skipped.
		EXPECT_FALSE(second.iteration(0.016f));
	}
	EXPECT_EQ(SceneMainLoop::get_singleton(), &first);
	EXPECT_EQ(Physics::get_singleton(), first.get_physics());
}

TEST_F(SceneMainLoopTest, TheCurrentCameraIsHeldWeakly) {
	SceneMainLoop loop;
	IRef<CameraNode> camera = scene_test::make_node<CameraNode>("camera");
	loop.set_current_camera(camera);
	EXPECT_EQ(loop.get_current_camera(), camera);
	loop.set_current_camera(IRef<CameraNode>());
	EXPECT_TRUE(loop.get_current_camera().is_null());
	// The link is set again so that it points at a live camera when the last reference goes;
	// otherwise the next check would pass on the null set just before.
	loop.set_current_camera(camera);
	ReportCapture reports;
	camera = IRef<CameraNode>();
	EXPECT_TRUE(loop.get_current_camera().is_null());
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(SceneMainLoopTest, SettingTheProcessFlagsTellsNobody) {
	SceneMainLoop loop;
	FrameLog frames;
	frames.listen(&loop);
	IRef<Node> node = scene_test::make_node<Node>("n");
	node->_set_inside_scene(true);
	// Drops whatever entering the scene may have logged, so the check below sees the effect of
	// set_process_flags alone.
	frames.log.clear();
	loop.set_process_flags(Node::MODE_FLAG_GAME | Node::MODE_FLAG_EDITOR);
	EXPECT_EQ(loop.get_process_flags(), 5u);
	EXPECT_TRUE(frames.log.empty()) << joined(frames.log);
	node->_set_inside_scene(false);
}

struct FrameCase {
	const char *name;
	unsigned int flags;
	float time;
	const char *expected;
};

// Physics runs once per processed frame, with the frame's own length, only in
// game mode without pause, and never for a frame of length 0.
TEST_F(SceneMainLoopTest, OneFrameRunsInItsFixedOrder) {
	// The expected text serves twice: it is compared with the log, and whether it contains
	// "physics" decides if the ball must have fallen.
	const FrameCase cases[] = {
		{ "no mode", 0, 0.016f, "frame 0.016|post 0.016|iteration_user 0.016|" },
		{ "editor", Node::MODE_FLAG_EDITOR, 0.016f, "frame 0.016|post 0.016|iteration_user 0.016|" },
		{ "paused game", Node::MODE_FLAG_GAME | Node::MODE_FLAG_PAUSE, 0.016f, "frame 0.016|post 0.016|iteration_user 0.016|" },
		{ "game", Node::MODE_FLAG_GAME, 0.016f, "frame 0.016|physics 0.016|post 0.016|iteration_user 0.016|" },
		{ "game, no time", Node::MODE_FLAG_GAME, 0.0f, "frame 0|post 0|iteration_user 0|" },
	};
	for (const FrameCase &c : cases) {
		FrameLog frames;
		// A fresh loop for each case, destroyed at the end of the pass. It has to be gone before
		// the next is made, because a second living loop gets no world and the ball could not be
		// registered.
		LoggingLoop loop(&frames);
		frames.listen(&loop);
		// A falling ball shows whether the world was stepped.
		RigidBody ball(iref_from_new<Volume>(memnew(SphereVolume(0.5f))), 1.0f);
		loop.get_physics()->register_body(&ball);
		// Read before the frame, so that the height after it shows a step: lower means the world
		// moved the ball, equal means it did not.
		float height = ball.get_transform().get_translation().y;
		loop.set_process_flags(c.flags);
		EXPECT_FALSE(loop.iteration(c.time)) << c.name;
		EXPECT_EQ(joined(frames.log), c.expected) << c.name;
		bool stepped = std::string(c.expected).find("physics") != std::string::npos;
		float now = ball.get_transform().get_translation().y;
		EXPECT_EQ(now < height, stepped) << c.name << ": height " << height << " -> " << now;
		// The ball is declared after the loop and so is destroyed first; taking it out here keeps
		// the world from holding a pointer to a body that is gone.
		loop.get_physics()->remove_body(&ball);
	}
}

TEST_F(SceneMainLoopTest, ALongFrameIsDroppedAndItsEventsWait) {
	FrameLog frames;
	LoggingLoop loop(&frames);
	frames.listen(&loop);
	loop.event(key(7));
	loop.event(key(9));
	// 0.2 itself is already too long. NaN compares false with everything, so a plain "too long"
	// comparison would let it through; the limit has to refuse it as well.
	const float dropped[] = { 0.25f, 0.2f, 5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
	for (float t : dropped) {
		EXPECT_FALSE(loop.iteration(t)) << t;
	}
	EXPECT_TRUE(frames.log.empty()) << joined(frames.log);
	EXPECT_EQ(loop.get_queued_event_count(), 2);
	// A frame just under the limit runs, events first; its user hook's answer is returned.
	EXPECT_TRUE(loop.iteration(0.19f));
	// Both events survived five dropped frames and come out in the order they were queued, ahead
	// of the frame signal. No physics line appears because no mode flag is set.
	EXPECT_EQ(joined(frames.log), "event 7|event 9|frame 0.19|post 0.19|iteration_user 0.19|");
	EXPECT_EQ(loop.get_queued_event_count(), 0);
}

TEST_F(SceneMainLoopTest, TheQueueHoldsFiveHundredTwelveEvents) {
	FrameLog frames;
	LoggingLoop loop(&frames);
	frames.listen(&loop);
	// Queues scancodes 0 to 512, one more than fits. The last one, 512, is dropped and the earlier
	// ones stay, as entries 0 and 511 of the log show.
	for (int i = 0; i < 513; i++) {
		loop.event(key(i));
	}
	EXPECT_EQ(loop.get_queued_event_count(), 512);
	loop.iteration(0.01f);
	// 512 events plus the frame, post and iteration_user lines; without game mode there is no
	// physics line to count.
	ASSERT_EQ(frames.log.size(), 512u + 3u);
	EXPECT_EQ(frames.log[0], "event 0");
	EXPECT_EQ(frames.log[511], "event 511");
	EXPECT_EQ(frames.log[512], "frame 0.01");
}

TEST_F(SceneMainLoopTest, AnEventQueuedWhileHandingOverIsHandedOverInTheSamePass) {
	FrameLog frames;
	LoggingLoop loop(&frames);
	frames.listen(&loop);
	loop.requeue_scancode = 3;
	loop.event(key(3));
	loop.event(key(10));
	loop.iteration(0.01f);
	// Event 3 adds 4 behind the waiting 10, so the order is 3, 10, 4. The pass goes on until the
	// queue is empty, not just through the two events it started with.
	EXPECT_EQ(joined(frames.log), "event 3|event 10|event 4|frame 0.01|post 0.01|iteration_user 0.01|");
	EXPECT_EQ(loop.get_queued_event_count(), 0);
}

TEST_F(SceneMainLoopTest, TheOtherOperationsCallTheirHooks) {
	FrameLog frames;
	LoggingLoop loop(&frames);
	loop.init();
	loop.request_quit();
	loop.finish();
	EXPECT_EQ(joined(frames.log), "init_user|request_quit_user|finish_user|");
}

// With no camera, or with one that was destroyed, a frame is only cleared;
// draw_user runs after the frame has ended.
TEST_F(SceneMainLoopTest, DrawingWithoutACameraOnlyClears) {
	std::vector<std::string> commands;
	DefaultIndexer indexer;
	RecordingRenderer renderer(&commands, &indexer);
	FrameLog frames;
	LoggingLoop loop(&frames);
	for (int round = 0; round < 2; round++) {
		// The second round makes a camera current and lets its last reference go at the end of
		// this block, so draw() meets a link to a destroyed camera instead of one that was not
		// set.
		if (round == 1) {
			IRef<CameraNode> gone = scene_test::make_node<CameraNode>("gone");
			gone->set_as_current();
		}
		commands.clear();
		frames.log.clear();
		loop.draw();
		EXPECT_EQ(joined(commands), "frame_begin|clear 3 80,80,100,255 1|frame_end|") << round;
		EXPECT_EQ(joined(frames.log), "draw_user|") << round;
	}
}

TEST_F(SceneMainLoopTest, DrawingRendersTheCurrentCameraInsideTheFrame) {
	std::vector<std::string> commands;
	DefaultIndexer indexer;
	RecordingRenderer renderer(&commands, &indexer);
	SceneMainLoop loop;
	IRef<CameraNode> camera = scene_test::make_node<CameraNode>("camera");
	camera->set_as_current();
	loop.draw();
	// The indexer holds nothing in view, so it opens no render scene.
	EXPECT_EQ(joined(commands), "frame_begin|clear 3 80,80,100,255 1|matrix 0|matrix 1|frame_end|");
}

TEST_F(SceneMainLoopTest, WithoutARendererDrawingDoesNothing) {
	FrameLog frames;
	LoggingLoop loop(&frames);
	loop.draw();
	// The user hook does not depend on a renderer: it still runs when there is nothing to draw
	// with.
	EXPECT_EQ(joined(frames.log), "draw_user|");
}

namespace {

// Writes "<name> <event>" for the events of the nodes it listens to.
class TreeLog : public SignalTarget {
public:
	std::vector<std::string> *log;
	explicit TreeLog(std::vector<std::string> *p_log) :
			log(p_log) {}
	void entered(IRef<Node> p_node) { log->push_back("loop enter " + name(p_node)); }
	void left(IRef<Node> p_node) { log->push_back("loop exit " + name(p_node)); }
	// The bytes are copied into the returned string before the temporary UTF-8 text goes away.
	static std::string name(const IRef<Node> &p_node) { return p_node->get_name().utf8().get_data(); }
};

// The caller gets the reference to the root, and the child is kept by its parent, so the tree's
// lifetime can be followed through the root.
IRef<SceneNode> scene_with_child(const char *p_root, const char *p_child) {
	IRef<SceneNode> root = scene_test::make_node<SceneNode>(p_root);
	root->add_child(scene_test::make_node<Node>(p_child));
	return root;
}

} // namespace

TEST_F(SceneMainLoopTest, ReplacingTheSceneTreeEndsTheOldTreeBeforeTheNewOneEnters) {
	SceneMainLoop loop;
	std::vector<std::string> log;
	TreeLog tree(&log);
	loop.node_enter_scene_signal.connect(Method1<IRef<Node> >(&tree, &TreeLog::entered));
	loop.node_exit_scene_signal.connect(Method1<IRef<Node> >(&tree, &TreeLog::left));
	IRef<SceneNode> first = scene_with_child("first", "a");
	// Watches the root without keeping it alive, so the test can tell when the loop lets go of it.
	WeakRef<Node> first_alive;
	first_alive = first;
	loop.set_scene_tree(first);
	// The child enters before its parent; leaving, further down, follows the same child-first
	// order.
	EXPECT_EQ(joined(log), "loop enter a|loop enter first|");
	EXPECT_EQ(loop.get_scene_tree(), first);
	EXPECT_TRUE(first->get_child("a")->is_inside_scene_tree());
	log.clear();
	// Setting the tree that is already there does nothing: its nodes neither leave nor enter
	// again.
	loop.set_scene_tree(first);
	EXPECT_TRUE(log.empty()) << joined(log);

	// Gives up the test's own reference, leaving the loop as the holder; without this the old root
	// would outlive its replacement.
	first = IRef<SceneNode>();
	IRef<SceneNode> second = scene_with_child("second", "b");
	loop.set_scene_tree(second);
	EXPECT_EQ(joined(log), "loop exit a|loop exit first|loop enter b|loop enter second|");
	// Nothing else held the old root: it ended with the replacement.
	EXPECT_EQ(first_alive.ptr(), nullptr);
	log.clear();
	loop.set_scene_tree(IRef<SceneNode>());
	EXPECT_EQ(joined(log), "loop exit b|loop exit second|");
	EXPECT_TRUE(loop.get_scene_tree().is_null());
	// The test still holds this root, so unlike the first one it lives on and can be asked about
	// its state.
	EXPECT_FALSE(second->is_inside_scene_tree());
	log.clear();
	loop.set_scene_tree(IRef<SceneNode>());
	EXPECT_TRUE(log.empty());
}

// Sets a tree of its own while the old tree leaves.
class Replacer : public SignalTarget {
public:
	SceneMainLoop *loop;
	IRef<SceneNode> replacement;
	// Runs for each node that leaves, and set_scene_tree may make further nodes leave while it
	// runs. The member is emptied before that call, so a nested or later exit finds null and does
	// not set the tree again.
	void left(IRef<Node>) {
		if (!replacement.is_null()) {
			IRef<SceneNode> r = replacement;
			replacement = IRef<SceneNode>();
			loop->set_scene_tree(r);
		}
	}
};

TEST_F(SceneMainLoopTest, ATreeSetWhileTheOldOneLeavesIsTheOneThatStays) {
	SceneMainLoop loop;
	IRef<SceneNode> first = scene_with_child("first", "a");
	IRef<SceneNode> second = scene_with_child("second", "b");
	IRef<SceneNode> third = scene_with_child("third", "c");
	loop.set_scene_tree(first);
	Replacer replacer;
	replacer.loop = &loop;
	replacer.replacement = third;
	loop.node_exit_scene_signal.connect(Method1<IRef<Node> >(&replacer, &Replacer::left));
	// The first exit signal, from node a, sets the third tree in the middle of this call. When
	// control returns here the outer call must give way: putting the second tree in place would
	// undo the newer choice.
	loop.set_scene_tree(second);
	EXPECT_EQ(loop.get_scene_tree(), third);
	EXPECT_TRUE(third->is_inside_scene_tree());
	EXPECT_FALSE(second->is_inside_scene_tree());
	EXPECT_FALSE(first->is_inside_scene_tree());
	loop.set_scene_tree(IRef<SceneNode>());
}

TEST_F(SceneMainLoopTest, DestroyingTheLoopLetsTheTreeGoWithoutExitEvents) {
	std::vector<std::string> log;
	TreeLog tree(&log);
	// Held outside the loop's scope, so the tree can be examined after the loop is destroyed.
	IRef<SceneNode> root = scene_with_child("root", "a");
	{
		SceneMainLoop loop;
		loop.set_scene_tree(root);
		loop.node_exit_scene_signal.connect(Method1<IRef<Node> >(&tree, &TreeLog::left));
	}
	EXPECT_TRUE(log.empty()) << joined(log);
	// The nodes are not told that the loop went, so their inside flag stays set; code that keeps a
	// tree beyond its loop cannot read this flag as "a loop exists".
	EXPECT_TRUE(root->is_inside_scene_tree());
}

TEST_F(SceneMainLoopTest, NodesOfTheSceneTreeRunInTheFrame) {
	FrameLog frames;
	LoggingLoop loop(&frames);
	frames.listen(&loop);
	IRef<SceneNode> root = scene_with_child("root", "a");
	IRef<Node> a = root->get_child("a");
	// The node needs the game mode flag to match the loop's mode and the callback flags to be
	// called at all three stages.
	a->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_ALL);
	loop.set_scene_tree(root);
	class Note : public SignalTarget {
	public:
		FrameLog *frames;
		void processed(unsigned int p_kind, float) { frames->log.push_back("a " + std::to_string(p_kind)); }
	} note;
	note.frames = &frames;
	a->process_signal.connect(Method2<unsigned int, float>(&note, &Note::processed));
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	// Setting the tree wrote "enter" lines through the same log; they are dropped so that it holds
	// one frame.
	frames.log.clear();
	loop.iteration(0.02f);
	// At each stage the loop's own signal comes before the node's callback. The kind differs by
	// stage: 8 after frame, 16 after physics, 32 after post.
	EXPECT_EQ(joined(frames.log), "frame 0.02|a 8|physics 0.02|a 16|post 0.02|a 32|iteration_user 0.02|");
	loop.set_scene_tree(IRef<SceneNode>());
	frames.log.clear();
	loop.iteration(0.02f);
	// Node a keeps its flags and its connection, yet is not called: being in the loop's tree is
	// what makes it run.
	EXPECT_EQ(joined(frames.log), "frame 0.02|physics 0.02|post 0.02|iteration_user 0.02|");
}
