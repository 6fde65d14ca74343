// Node processing: the callbacks connected to the scene main loop's signals by the node's flags, gated by the loop's mode, in the order of connection, and a node let go during its own callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/main/scene_main_loop.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using scene_test::make_node;
using scene_test::SceneTest;
using test_support::ReportCapture;

namespace {

typedef IRef<Node> NodeRef;

const unsigned int GAME = Node::MODE_FLAG_GAME;
const unsigned int EDITOR = Node::MODE_FLAG_EDITOR;
const unsigned int NORMAL = Node::CALLBACK_FLAG_NORMAL;
const unsigned int PHYSICS = Node::CALLBACK_FLAG_PHYSICS;
const unsigned int POST = Node::CALLBACK_FLAG_POST;

// Writes "<name> <callback> <time>" for each process_signal of the nodes it
// listens to, and "<name> event <n>" for their events.
class ProcessLog : public SignalTarget {
public:
	std::vector<std::string> *log;
	std::string name;
	ProcessLog(std::vector<std::string> *p_log, const std::string &p_name) :
			log(p_log), name(p_name) {}
	void processed(unsigned int p_callback, float p_time) {
		const char *kind = p_callback == NORMAL ? "normal" : p_callback == PHYSICS ? "physics" : p_callback == POST ? "post" : "?";
		char time[32];
		snprintf(time, sizeof(time), "%g", p_time);
		log->push_back(name + " " + kind + " " + time);
	}
	void heard(Node::EventType p_type) { log->push_back(name + " event " + std::to_string((int)p_type)); }
	void entered(IRef<Node> p_node) { log->push_back("loop enter " + std::string(p_node->get_name().utf8().get_data())); }
};

class NodeProcessing : public SceneTest {
protected:
	std::vector<std::string> log;
	std::vector<ProcessLog *> listeners;
	SceneMainLoop *loop = nullptr;
	NodeRef root;

	void SetUp() override {
		SceneTest::SetUp();
		loop = new SceneMainLoop;
		root = make_node<Node>("root");
		root->_set_inside_scene(true);
	}
	void TearDown() override {
		root = NodeRef();
		delete loop;
		for (ProcessLog *l : listeners) {
			delete l;
		}
		SceneTest::TearDown();
	}
	ProcessLog *listen(const NodeRef &p_node, bool p_events = false) {
		ProcessLog *l = new ProcessLog(&log, p_node->get_name().utf8().get_data());
		listeners.push_back(l);
		p_node->process_signal.connect(Method2<unsigned int, float>(l, &ProcessLog::processed));
		if (p_events) {
			p_node->event_signal.connect(Method1<Node::EventType>(l, &ProcessLog::heard));
		}
		return l;
	}
	NodeRef child(const char *p_name, unsigned int p_flags) {
		NodeRef n = make_node<Node>(p_name);
		n->set_process_flags(p_flags);
		root->add_child(n);
		listen(n);
		return n;
	}
	std::string frame(float p_time = 0.016f) {
		log.clear();
		loop->iteration(p_time);
		std::string all;
		for (const std::string &l : log) {
			all += l + "|";
		}
		return all;
	}
};

} // namespace

struct FlagCase {
	const char *name;
	unsigned int node_flags;
	unsigned int loop_flags;
	const char *expected;
};

// The callback bits choose the signals; the AND of the loop's and the node's
// whole flag words decides whether a connected callback runs.
TEST_F(NodeProcessing, CallbacksRunByTheirFlagsAndTheLoopsMode) {
	const FlagCase cases[] = {
		{ "all callbacks in game", GAME | NORMAL | PHYSICS | POST, GAME, "n normal 0.016|n physics 0.016|n post 0.016|" },
		{ "normal only", GAME | NORMAL, GAME, "n normal 0.016|" },
		{ "physics only", GAME | PHYSICS, GAME, "n physics 0.016|" },
		{ "post only", GAME | POST, GAME, "n post 0.016|" },
		{ "editor node in game", EDITOR | NORMAL | POST, GAME, "" },
		{ "editor node in the editor", EDITOR | NORMAL | POST, EDITOR, "n normal 0.016|n post 0.016|" },
		{ "game node while paused", GAME | NORMAL | PHYSICS, GAME | Node::MODE_FLAG_PAUSE, "n normal 0.016|" },
		{ "pause node while paused", Node::MODE_FLAG_PAUSE | NORMAL | PHYSICS, GAME | Node::MODE_FLAG_PAUSE, "n normal 0.016|" },
		// No mode bit: connected, yet silent while the loop holds mode bits only ...
		{ "callback bit alone", NORMAL, GAME, "" },
		// ... and called once the loop's word shares that very bit.
		{ "callback bit shared", NORMAL, NORMAL, "n normal 0.016|" },
		// A mode bit alone connects nothing.
		{ "mode bit alone", GAME, GAME | NORMAL | PHYSICS | POST, "" },
	};
	for (const FlagCase &c : cases) {
		NodeRef n = child("n", c.node_flags);
		loop->set_process_flags(c.loop_flags);
		EXPECT_EQ(frame(), c.expected) << c.name;
		root->remove_child(n);
		EXPECT_EQ(frame(), "") << c.name << ": out of the scene";
	}
}

TEST_F(NodeProcessing, NodesAreCalledInTheOrderTheyWereLastConnected) {
	loop->set_process_flags(GAME);
	NodeRef a = child("a", GAME | NORMAL | POST);
	NodeRef b = child("b", GAME | NORMAL | PHYSICS | POST);
	NodeRef c = child("c", GAME | NORMAL);
	EXPECT_EQ(frame(), "a normal 0.016|b normal 0.016|c normal 0.016|b physics 0.016|a post 0.016|b post 0.016|");
	// Every update of the flags moves the node to the end.
	a->set_process_flags(a->get_process_flags());
	EXPECT_EQ(frame(), "b normal 0.016|c normal 0.016|a normal 0.016|b physics 0.016|b post 0.016|a post 0.016|");
	// So does leaving and entering the scene again.
	root->remove_child(b);
	root->add_child(b);
	EXPECT_EQ(frame(), "c normal 0.016|a normal 0.016|b normal 0.016|b physics 0.016|a post 0.016|b post 0.016|");
}

TEST_F(NodeProcessing, TheCallbackModeReplacesOnlyTheCallbackBits) {
	NodeRef n = make_node<Node>("n");
	n->set_process_flags(1);
	n->set_process_callback_mode(63);
	EXPECT_EQ(n->get_process_flags(), 57u);
	EXPECT_EQ(n->get_process_callback_mode(), 56u);
	n->set_process_callback_mode(0);
	EXPECT_EQ(n->get_process_flags(), 1u);
	// The property stores the word as given and connects as the setter does.
	root->add_child(n);
	listen(n);
	loop->set_process_flags(GAME);
	n->set("process_flags", Variant(int(GAME | POST)));
	EXPECT_EQ(n->get_process_flags(), GAME | POST);
	EXPECT_EQ(frame(), "n post 0.016|");
}

TEST_F(NodeProcessing, ANodeOutsideTheSceneIsNeverConnected) {
	loop->set_process_flags(GAME);
	NodeRef outside = make_node<Node>("outside");
	listen(outside);
	outside->set_process_flags(GAME | NORMAL | PHYSICS | POST);
	EXPECT_EQ(frame(), "");
	// Entering connects it, after its own enter event and the loop's announcement.
	ProcessLog *events = listen(outside, true);
	outside->process_signal.remove_target(events);
	loop->node_enter_scene_signal.connect(Method1<IRef<Node> >(events, &ProcessLog::entered));
	log.clear();
	root->add_child(outside);
	std::string all;
	for (const std::string &l : log) {
		all += l + "|";
	}
	EXPECT_EQ(all, "outside event 0|outside event 4|loop enter outside|");
	EXPECT_EQ(frame(), "outside normal 0.016|outside physics 0.016|outside post 0.016|");
}

TEST_F(NodeProcessing, ASubtreeEntersAndLeavesBottomUpWithTheLoopsSignals) {
	NodeRef top = make_node<Node>("top");
	NodeRef a = make_node<Node>("a");
	NodeRef b = make_node<Node>("b");
	top->add_child(a);
	a->add_child(b);
	ProcessLog *l = listen(top);
	loop->node_enter_scene_signal.connect(Method1<IRef<Node> >(l, &ProcessLog::entered));
	for (const NodeRef &n : { top, a, b }) {
		n->event_signal.connect(Method1<Node::EventType>(listen(n), &ProcessLog::heard));
	}
	log.clear();
	top->_set_inside_scene(true);
	std::string all;
	for (const std::string &s : log) {
		all += s + "|";
	}
	EXPECT_EQ(all, "b event 4|loop enter b|a event 4|loop enter a|top event 4|loop enter top|");
	top->_set_inside_scene(false);
}

TEST_F(NodeProcessing, WithoutALoopNothingIsConnected) {
	root = NodeRef();
	delete loop;
	loop = nullptr;
	NodeRef n = make_node<Node>("n");
	ProcessLog *l = listen(n, true);
	n->set_process_flags(GAME | NORMAL);
	n->_set_inside_scene(true);
	EXPECT_EQ(log.size(), 1u);
	EXPECT_EQ(log[0], "n event 4");
	// A loop made afterwards knows nothing of the node until its flags change.
	loop = new SceneMainLoop;
	loop->set_process_flags(GAME);
	EXPECT_EQ(frame(), "");
	n->set_process_flags(GAME | NORMAL);
	EXPECT_EQ(frame(), "n normal 0.016|");
	n->event_signal.remove_target(l);
	n->_set_inside_scene(false);
}

// Lets go of its node from inside the node's own callback: takes it out of
// its parent and drops the handle the test held.
class Dropper : public SignalTarget {
public:
	NodeRef *held;
	std::vector<std::string> *log;
	Dropper(NodeRef *p_held, std::vector<std::string> *p_log) :
			held(p_held), log(p_log) {}
	void processed(unsigned int, float) {
		NodeRef n = *held;
		*held = NodeRef();
		n->get_parent()->remove_child(n);
		log->push_back("dropped");
	}
};

TEST_F(NodeProcessing, ANodeLetGoDuringItsOwnCallbackEndsAfterIt) {
	loop->set_process_flags(GAME);
	NodeRef first = child("first", GAME | NORMAL | POST);
	NodeRef doomed = child("doomed", GAME | NORMAL | POST);
	NodeRef last = child("last", GAME | NORMAL | POST);
	WeakRef<Node> watch;
	watch = doomed;
	Dropper dropper(&doomed, &log);
	// Between two other handlers of the same emission.
	doomed->process_signal.remove_target(listeners[1]);
	doomed->process_signal.connect(Method2<unsigned int, float>(&dropper, &Dropper::processed));
	doomed->process_signal.connect(Method2<unsigned int, float>(listeners[1], &ProcessLog::processed));
	ReportCapture reports;
	EXPECT_EQ(frame(), "first normal 0.016|dropped|doomed normal 0.016|last normal 0.016|first post 0.016|last post 0.016|");
	EXPECT_TRUE(reports.texts().empty()) << reports.texts()[0];
	EXPECT_EQ(watch.ptr(), nullptr);
	EXPECT_EQ(root->get_child_count(), 2);
	EXPECT_EQ(frame(), "first normal 0.016|last normal 0.016|first post 0.016|last post 0.016|");
}

// Removing a later node during the emission: it is not called in that frame.
class Remover : public SignalTarget {
public:
	NodeRef *victim;
	explicit Remover(NodeRef *p_victim) :
			victim(p_victim) {}
	void processed(unsigned int, float) {
		if (!victim->is_null()) {
			(*victim)->get_parent()->remove_child(*victim);
			*victim = NodeRef();
		}
	}
};

TEST_F(NodeProcessing, ANodeDestroyedByAnEarlierCallbackIsNotCalled) {
	loop->set_process_flags(GAME);
	NodeRef a = child("a", GAME | NORMAL);
	NodeRef b = child("b", GAME | NORMAL);
	Remover remover(&b);
	a->process_signal.connect(Method2<unsigned int, float>(&remover, &Remover::processed));
	ReportCapture reports;
	EXPECT_EQ(frame(), "a normal 0.016|");
	EXPECT_TRUE(reports.texts().empty()) << reports.texts()[0];
}
