// One frame of the scene main loop over trees of processing nodes, a tree of nodes entering and leaving the scene (connecting and dropping their callbacks), and wide trees of same-named children.
#include <benchmark/benchmark.h>

#include <vector>

#include "scene/main/scene_main_loop.h"
#include "scene/nodes/scene_node.h"
#include "support/bench_scene_main.h"

namespace {

class Counter : public SignalTarget {
public:
	long calls = 0;
	void processed(unsigned int, float) { calls++; }
};

// A root with p_count children, each with every callback and the game mode.
// Each child has a name of its own: clashing names would have add_child try
// suffix after suffix.
IRef<SceneNode> processing_tree(int p_count, Counter *p_counter) {
	IRef<SceneNode> root = iref_from_new<SceneNode>(memnew(SceneNode));
	for (int i = 0; i < p_count; i++) {
		IRef<Node> n = iref_from_new<Node>(memnew(Node));
		n->set_name("n" + String::num(i));
		n->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_ALL);
		n->process_signal.connect(Method2<unsigned int, float>(p_counter, &Counter::processed));
		root->add_child(n);
	}
	return root;
}

void BM_SceneFrame(benchmark::State &state) {
	Counter counter;
	SceneMainLoop *loop = memnew(SceneMainLoop);
	loop->set_process_flags(Node::MODE_FLAG_GAME);
	loop->set_scene_tree(processing_tree((int)state.range(0), &counter));
	for (auto _ : state) {
		loop->iteration(0.016f);
	}
	benchmark::DoNotOptimize(counter.calls);
	state.SetItemsProcessed(state.iterations() * state.range(0));
	loop->set_scene_tree(IRef<SceneNode>());
	memdelete(loop);
}
BENCHMARK(BM_SceneFrame)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SceneEnterAndLeave(benchmark::State &state) {
	Counter counter;
	SceneMainLoop *loop = memnew(SceneMainLoop);
	IRef<SceneNode> tree = processing_tree((int)state.range(0), &counter);
	for (auto _ : state) {
		loop->set_scene_tree(tree);
		loop->set_scene_tree(IRef<SceneNode>());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	memdelete(loop);
}
// Each connection is checked against the signal's live ones, so a whole tree
// entering grows with the square of its size.
BENCHMARK(BM_SceneEnterAndLeave)->Arg(100)->Arg(1000)->Arg(4000);

// A parent given N unnamed children (each "Node", then "Node.0", "Node.1" ...),
// then one taken out of the middle and an unnamed one added into its name.
void BM_SameNamedChildren(benchmark::State &state) {
	int count = (int)state.range(0);
	for (auto _ : state) {
		IRef<Node> root = iref_from_new<Node>(memnew(Node));
		IRef<Node> middle;
		for (int i = 0; i < count; i++) {
			IRef<Node> n = iref_from_new<Node>(memnew(Node));
			root->add_child(n);
			if (i == count / 2) {
				middle = n;
			}
		}
		root->remove_child(middle);
		root->add_child(iref_from_new<Node>(memnew(Node)));
		benchmark::DoNotOptimize(root->get_child_count());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SameNamedChildren)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	return test_support::scene_benchmark_main(argc, argv);
}
