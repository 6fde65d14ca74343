// Scenes and maps of thousands of nodes: children found by name and by position, filled and emptied, deep chains walked by path, and a map's items added and cleared; each at N and 4N, where linear work grows four times.
#include <benchmark/benchmark.h>

#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "game3/map.h"
#include "game3/map_item_scene.h"
#include "physics/broad_phase_basic.h"
#include "scene/nodes/node.h"
#include "support/bench_main.h"
#include "types/iapi/iapi_persist.h"

namespace {

IRef<Node> new_node(const String &p_name) {
	IRef<Node> n = iref_from_new<Node>(memnew(Node));
	n->set_name(p_name);
	return n;
}

std::vector<String> child_names(int p_count) {
	std::vector<String> names;
	names.reserve(p_count);
	for (int i = 0; i < p_count; i++) {
		names.push_back("c" + String::num(i));
	}
	return names;
}

IRef<Node> wide_tree(const std::vector<String> &p_names) {
	IRef<Node> root = new_node("root");
	for (const String &name : p_names) {
		root->add_child(new_node(name));
	}
	return root;
}

// get_child, has_child and get_node of every child of a parent of N.
void BM_ChildrenFoundByName(benchmark::State &state) {
	std::vector<String> names = child_names((int)state.range(0));
	IRef<Node> root = wide_tree(names);
	for (auto _ : state) {
		long found = 0;
		for (const String &name : names) {
			found += !root->get_child(name).is_null();
			found += root->has_child(name);
			found += !root->get_node(name).is_null();
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChildrenFoundByName)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// get_child_by_index of every position of a parent of N.
void BM_ChildrenFoundByIndex(benchmark::State &state) {
	int count = (int)state.range(0);
	IRef<Node> root = wide_tree(child_names(count));
	for (auto _ : state) {
		long found = 0;
		for (int i = 0; i < count; i++) {
			found += !root->get_child_by_index(i).is_null();
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChildrenFoundByIndex)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A parent filled with N named children, then emptied the way a script
// empties one: always taking the child at position 0, then from the last.
void BM_ChildrenAddedAndTaken(benchmark::State &state) {
	int count = (int)state.range(0);
	std::vector<String> names = child_names(count);
	for (auto _ : state) {
		IRef<Node> root = new_node("root");
		for (const String &name : names) {
			root->add_child(new_node(name));
		}
		for (int i = 0; i < count / 2; i++) {
			root->remove_child(root->get_child_by_index(0));
		}
		while (root->get_child_count() > 0) {
			root->remove_child(root->get_child_by_index(root->get_child_count() - 1));
		}
		benchmark::DoNotOptimize(root->get_child_count());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChildrenAddedAndTaken)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A chain N deep, grown at its bottom by nodes that each bring a child of
// their own, then the path of its deepest node and that node found by the path.
void BM_DeepChain(benchmark::State &state) {
	int depth = (int)state.range(0);
	for (auto _ : state) {
		IRef<Node> root = new_node("root");
		IRef<Node> bottom = root;
		for (int i = 0; i < depth / 2; i++) {
			IRef<Node> pair = new_node("a" + String::num(i));
			IRef<Node> below = new_node("b" + String::num(i));
			pair->add_child(below);
			bottom->add_child(pair);
			bottom = below;
		}
		String path = Node::get_node_path(bottom, root);
		IRef<Node> found = root->get_node(path.substr(1, path.length() - 1));
		benchmark::DoNotOptimize(found.ptr() == bottom.ptr());
		// Let go from the bottom up: a chain this deep freed from the top
		// would only measure the recursion of the destructors.
		while (bottom.ptr() != root.ptr()) {
			IRef<Node> up = bottom->get_parent();
			up->remove_child(bottom);
			bottom = up;
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeepChain)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// On a chain N deep made beforehand: the path of its deepest node, that node
// found by the path, and N adds and takes at the bottom of a node that
// brings a child of its own (each add asks whether it closes a cycle).
void BM_DeepChainWalked(benchmark::State &state) {
	int depth = (int)state.range(0);
	IRef<Node> root = new_node("root");
	IRef<Node> bottom = root;
	for (int i = 0; i < depth; i++) {
		IRef<Node> below = new_node("n" + String::num(i));
		bottom->add_child(below);
		bottom = below;
	}
	IRef<Node> pair = new_node("pair");
	pair->add_child(new_node("below"));
	for (auto _ : state) {
		String path = Node::get_node_path(bottom, root);
		IRef<Node> found = root->get_node(path.substr(1, path.length() - 1));
		benchmark::DoNotOptimize(found.ptr() == bottom.ptr());
		for (int i = 0; i < depth; i++) {
			bottom->add_child(pair);
			bottom->remove_child(pair);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
	while (bottom.ptr() != root.ptr()) {
		IRef<Node> up = bottom->get_parent();
		up->remove_child(bottom);
		bottom = up;
	}
}
BENCHMARK(BM_DeepChainWalked)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A map given N items under its item parent, then cleared.
void BM_MapItemsAddedAndCleared(benchmark::State &state) {
	int count = (int)state.range(0);
	IRef<Quorvel::Map> map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 2, 255, 255)));
	IRef<Node> parent = new_node("items");
	map->set_item_parent(parent);
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			Quorvel::Item item;
			item.node = iref_from_new<Quorvel::MapItemScene>(memnew(Quorvel::MapItemScene));
			item.points = 1;
			map->add_item(i / (255 * 255), (i / 255) % 255, i % 255, item);
		}
		map->clear();
		benchmark::DoNotOptimize(parent->get_child_count());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapItemsAddedAndCleared)->Arg(6000)->Arg(24000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	// Nodes live in the object store and their timed areas read the clock.
	TimePosix time;
	Mutex_SDL::set_as_default();
	IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
	BroadPhaseBasic::set_as_default();
	test_support::run_benchmarks();
	memdelete(store);
	return 0;
}
