// Scenes and maps of thousands of nodes: children found by name and by position, filled and emptied, deep chains walked by path, a map's items added, cleared and found by id, bones found by name, queued animations asked for and content packs found; each at N and 4N, where linear work grows four times; a second argument repeats the work so that the small size takes 50 ms or more.
#include <benchmark/benchmark.h>

#include <vector>

#include "animation/animation_set.h"
#include "fileio/iapi_data.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "game3/map_item_scene.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/node.h"
#include "scene/nodes/skeleton_node.h"
#include "support/bench_scene_main.h"
#include "types/iapi/iapi_db.h"

#include <memory>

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

// Lets a chain go from its bottom node (r_bottom, left at the root) up: a
// chain this deep freed from the top would only measure the recursion of the
// destructors.
void let_go_from_bottom(IRef<Node> &r_bottom, const IRef<Node> &p_root) {
	while (r_bottom.ptr() != p_root.ptr()) {
		IRef<Node> up = r_bottom->get_parent();
		up->remove_child(r_bottom);
		r_bottom = up;
	}
}

// get_child, has_child and get_node of every child of a parent of N.
void BM_ChildrenFoundByName(benchmark::State &state) {
	std::vector<String> names = child_names((int)state.range(0));
	IRef<Node> root = wide_tree(names);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			long found = 0;
			for (const String &name : names) {
				found += !root->get_child(name).is_null();
				found += root->has_child(name);
				found += !root->get_node(name).is_null();
			}
			benchmark::DoNotOptimize(found);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_ChildrenFoundByName)->Args({ 5000, 60 })->Args({ 20000, 60 })->Unit(benchmark::kMillisecond);

// get_child_by_index of every position of a parent of N.
void BM_ChildrenFoundByIndex(benchmark::State &state) {
	int count = (int)state.range(0);
	IRef<Node> root = wide_tree(child_names(count));
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			long found = 0;
			for (int i = 0; i < count; i++) {
				found += !root->get_child_by_index(i).is_null();
			}
			benchmark::DoNotOptimize(found);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_ChildrenFoundByIndex)->Args({ 5000, 1200 })->Args({ 20000, 1200 })->Unit(benchmark::kMillisecond);

// A parent filled with N named children, then emptied the way a script
// empties one: always taking the child at position 0, then from the last.
void BM_ChildrenAddedAndTaken(benchmark::State &state) {
	int count = (int)state.range(0);
	std::vector<String> names = child_names(count);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			IRef<Node> root = wide_tree(names);
			for (int i = 0; i < count / 2; i++) {
				root->remove_child(root->get_child_by_index(0));
			}
			while (root->get_child_count() > 0) {
				root->remove_child(root->get_child_by_index(root->get_child_count() - 1));
			}
			benchmark::DoNotOptimize(root->get_child_count());
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_ChildrenAddedAndTaken)->Args({ 5000, 10 })->Args({ 20000, 10 })->Unit(benchmark::kMillisecond);

// A chain N deep, grown at its bottom by nodes that each bring a child of
// their own, then the path of its deepest node and that node found by the path.
void BM_DeepChain(benchmark::State &state) {
	int depth = (int)state.range(0);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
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
			let_go_from_bottom(bottom, root);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_DeepChain)->Args({ 5000, 5 })->Args({ 20000, 5 })->Unit(benchmark::kMillisecond);

// On a chain N deep made beforehand: the path of its deepest node, that node
// found by the path, and N adds and takes at the bottom of a node that
// brings a child of its own (each add asks whether it closes a cycle); the
// whole as many times as the second argument, so that N takes 50 ms or more.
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
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			String path = Node::get_node_path(bottom, root);
			IRef<Node> found = root->get_node(path.substr(1, path.length() - 1));
			benchmark::DoNotOptimize(found.ptr() == bottom.ptr());
			for (int i = 0; i < depth; i++) {
				bottom->add_child(pair);
				bottom->remove_child(pair);
			}
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
	let_go_from_bottom(bottom, root);
}
BENCHMARK(BM_DeepChainWalked)->Args({ 5000, 20 })->Args({ 20000, 20 })->Unit(benchmark::kMillisecond);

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

// A map of N items whose scenes each have their own stored id, each id
// then found (find_item_type) and the item's position asked (find_item_pos).
void BM_MapItemTypesFound(benchmark::State &state) {
	int count = (int)state.range(0);
	IRef<Quorvel::Map> map = iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2, 2, 2, 255, 255)));
	IRef<Node> parent = new_node("items");
	map->set_item_parent(parent);
	for (int i = 0; i < count; i++) {
		Quorvel::Item item;
		item.node = iref_from_new<Quorvel::MapItemScene>(memnew(Quorvel::MapItemScene));
		IAPI_DB::iapi_set_objid(IRef<IAPI>(item.node), 1000 + i);
		map->add_item(i % 2, (i / 2) % 255, i / 510, item);
	}
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			long found = 0;
			for (int i = 0; i < count; i++) {
				int floor, column, row;
				map->find_item_type(1000 + i, floor, column, row);
				found += floor;
				found += map->find_item_pos(1000 + i).x > 0;
			}
			benchmark::DoNotOptimize(found);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
	map->clear();
}
BENCHMARK(BM_MapItemTypesFound)->Args({ 3000, 120 })->Args({ 12000, 120 })->Unit(benchmark::kMillisecond);

// A skeleton of N bones named one by one (each name checked as not taken),
// then every bone found by name and renamed.
void BM_BonesFoundByName(benchmark::State &state) {
	int count = (int)state.range(0);
	std::vector<String> names = child_names(count);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
			skel->set_bone_count(count);
			for (int i = 0; i < count; i++) {
				skel->add_bone(i, names[i], Matrix4(), i - 1);
			}
			long found = 0;
			for (int round = 0; round < 12; round++) {
				for (int i = 0; i < count; i++) {
					found += skel->get_bone_id(names[i]) == i;
				}
			}
			for (int i = 0; i < count; i++) {
				skel->set_bone_name(i, names[count - 1 - i] + "r");
			}
			benchmark::DoNotOptimize(found);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_BonesFoundByName)->Args({ 1000, 60 })->Args({ 4000, 60 })->Unit(benchmark::kMillisecond);

// A channel queued with N animations, each then asked for (is_queued), and
// the channel emptied, as many times as the second argument.
void BM_QueuedAnimationsAsked(benchmark::State &state) {
	int count = (int)state.range(0);
	std::vector<String> names = child_names(count);
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	for (const String &name : names) {
		IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
		a->set_length(1);
		set->add_animation(name, a);
	}
	IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
	player->set_animation_set(set);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			for (const String &name : names) {
				player->queue(name, 0.5f, 0);
			}
			long found = 0;
			for (const String &name : names) {
				found += player->is_queued(name, 0);
			}
			player->clear_queue(0, false);
			benchmark::DoNotOptimize(found);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_QueuedAnimationsAsked)->Args({ 5000, 80 })->Args({ 20000, 80 })->Unit(benchmark::kMillisecond);

// A registry given N content packs, each then asked for its first slot.
void BM_ContentPacksFound(benchmark::State &state) {
	int count = (int)state.range(0);
	std::vector<IRef<IAPI> > packs;
	for (int i = 0; i < count; i++) {
		packs.push_back(iref_from_new<IAPI>(memnew(IAPIData)));
	}
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			std::unique_ptr<Quorvel::MapData> data(new Quorvel::MapData());
			for (const IRef<IAPI> &pack : packs) {
				data->add_content_pack(pack);
			}
			long found = 0;
			for (const IRef<IAPI> &pack : packs) {
				found += data->get_pack_index(pack) == 0;
			}
			benchmark::DoNotOptimize(found);
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0) * rounds);
}
BENCHMARK(BM_ContentPacksFound)->Args({ 4000, 32 })->Args({ 16000, 32 })->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	return test_support::scene_benchmark_main(argc, argv);
}
