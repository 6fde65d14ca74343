// GUI layout and timer benchmarks: a box of boxes laid out again and again (beside a plain recursive pass over the same boxes), a grid of many cells, a popup menu filled with many entries (beside a list filled with as many lines) and emptied, a tree filled with many items and emptied, and a poll over a full timer table.
#include <benchmark/benchmark.h>

#include <vector>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/containers/grid_container.h"
#include "gui/gui_test_support.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/list.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/tree.h"
#include "gui_bindings/gui_timer.h"
#include "os/memory.h"
#include "support/fake_time.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"

namespace {

void BM_NestedBoxLayout(benchmark::State &state) {
	const int rows = (int)state.range(0);
	GUI::Skin skin;
	// No painter: the containers lay out without style-box margins.
	GUI::Window window(nullptr, nullptr, &skin);
	GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
	window.set_root_frame(column);
	for (int r = 0; r < rows; r++) {
		GUI::HBoxContainer *row = memnew(GUI::HBoxContainer);
		column->add_frame(row, r % 3);
		for (int c = 0; c < 8; c++) {
			row->add_frame(memnew(BlockWidget(GUI::Point(5 + c, 3 + r % 4))), c % 2);
		}
	}
	int width = 640;
	for (auto _ : state) {
		width = width == 640 ? 639 : 640;
		window.set_size(GUI::Point(width, 480));
	}
	state.SetItemsProcessed(state.iterations() * rows * 9);
}
BENCHMARK(BM_NestedBoxLayout)->Arg(10)->Arg(100);

void BM_GridLayout(benchmark::State &state) {
	const int cells = (int)state.range(0);
	GUI::Skin skin;
	// No painter: the containers lay out without style-box margins.
	GUI::Window window(nullptr, nullptr, &skin);
	GUI::GridContainer *grid = memnew(GUI::GridContainer(6));
	window.set_root_frame(grid);
	for (int i = 0; i < cells; i++) {
		grid->add_frame(memnew(BlockWidget(GUI::Point(4 + i % 5, 2 + i % 3))), i % 2 == 0, i % 7 == 0);
	}
	window.set_size(GUI::Point(640, 480));
	int width = 640;
	for (auto _ : state) {
		width = width == 640 ? 639 : 640;
		window.set_size(GUI::Point(width, 480));
	}
	state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_GridLayout)->Arg(60)->Arg(600);

// The anchor: the same tree of boxes as plain nodes, measured bottom up and
// placed top down by a plain recursive pass, extra room shared out among
// the children by their stretch.
struct PlainBox {
	GUI::Point need; // leaves: the widget's minimum size
	bool vertical = false;
	int stretch = 0;
	std::vector<PlainBox> children;
	GUI::Point minimum;
	GUI::Rect rect;
};

void plain_measure(PlainBox &p_box) {
	if (p_box.children.empty()) {
		p_box.minimum = p_box.need;
		return;
	}
	GUI::Point sum;
	for (PlainBox &child : p_box.children) {
		plain_measure(child);
		if (p_box.vertical) {
			sum.y += child.minimum.y;
			sum.x = child.minimum.x > sum.x ? child.minimum.x : sum.x;
		} else {
			sum.x += child.minimum.x;
			sum.y = child.minimum.y > sum.y ? child.minimum.y : sum.y;
		}
	}
	p_box.minimum = sum;
}

void plain_place(PlainBox &p_box, const GUI::Rect &p_rect) {
	p_box.rect = p_rect;
	if (p_box.children.empty()) {
		return;
	}
	int stretches = 0;
	for (const PlainBox &child : p_box.children) {
		stretches += child.stretch;
	}
	int room = p_box.vertical ? p_rect.size.y - p_box.minimum.y : p_rect.size.x - p_box.minimum.x;
	if (room < 0 || stretches == 0) {
		room = 0;
	}
	int at = 0;
	for (PlainBox &child : p_box.children) {
		int length = (p_box.vertical ? child.minimum.y : child.minimum.x) + (room ? room * child.stretch / stretches : 0);
		if (p_box.vertical) {
			plain_place(child, GUI::Rect(p_rect.pos + GUI::Point(0, at), GUI::Point(p_rect.size.x, length)));
		} else {
			plain_place(child, GUI::Rect(p_rect.pos + GUI::Point(at, 0), GUI::Point(length, p_rect.size.y)));
		}
		at += length;
	}
}

void BM_NestedBoxLayout_PlainPass(benchmark::State &state) {
	const int rows = (int)state.range(0);
	PlainBox column;
	column.vertical = true;
	for (int r = 0; r < rows; r++) {
		PlainBox row;
		row.stretch = r % 3;
		for (int c = 0; c < 8; c++) {
			PlainBox leaf;
			leaf.need = GUI::Point(5 + c, 3 + r % 4);
			leaf.stretch = c % 2;
			row.children.push_back(leaf);
		}
		column.children.push_back(row);
	}
	int width = 640;
	for (auto _ : state) {
		width = width == 640 ? 639 : 640;
		plain_measure(column);
		plain_place(column, GUI::Rect(GUI::Point(), GUI::Point(width, 480)));
		benchmark::DoNotOptimize(column.children.back().rect);
	}
	state.SetItemsProcessed(state.iterations() * rows * 9);
}
BENCHMARK(BM_NestedBoxLayout_PlainPass)->Arg(10)->Arg(100);

// Over the widget tests' painter and skin, so that every entry measures its text.
struct MenuGui : widget_test::Gui {
	MenuGui() :
			Gui(640, 480) {
		painter.recording = false;
		menu_test::set_menu_skin(skin);
		layout();
	}
};

String entry_text(int p_index) {
	return String("entry ") + String::num(p_index);
}

// Filling a menu, up to its opening: what is left to measure after the adds
// is measured when it opens. Deleting the menu is not timed.
void BM_PopUpMenuAddItems(benchmark::State &state) {
	const int entries = (int)state.range(0);
	MenuGui g;
	for (auto _ : state) {
		GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&g.window));
		for (int i = 0; i < entries; i++) {
			menu->add_item(entry_text(i));
		}
		menu->popup(GUI::Point(10, 10));
		benchmark::DoNotOptimize(menu->get_size());
		state.PauseTiming();
		memdelete(menu);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_PopUpMenuAddItems)->Arg(20000)->Unit(benchmark::kMillisecond);

// Emptying a filled menu, which should cost no more than filling it; the filling is not timed.
void BM_PopUpMenuClear(benchmark::State &state) {
	const int entries = (int)state.range(0);
	MenuGui g;
	GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&g.window));
	for (auto _ : state) {
		state.PauseTiming();
		for (int i = 0; i < entries; i++) {
			menu->add_item(entry_text(i));
		}
		state.ResumeTiming();
		menu->clear();
	}
	state.SetItemsProcessed(state.iterations() * entries);
	memdelete(menu);
}
BENCHMARK(BM_PopUpMenuClear)->Arg(20000)->Unit(benchmark::kMillisecond);

// The anchor: as many lines added to a list in the same window.
void BM_ListAddStrings(benchmark::State &state) {
	const int lines = (int)state.range(0);
	MenuGui g;
	for (auto _ : state) {
		GUI::List *list = memnew(GUI::List);
		g.root->add(list);
		for (int i = 0; i < lines; i++) {
			list->add_string(entry_text(i));
		}
		benchmark::DoNotOptimize(list->get_size());
		state.PauseTiming();
		memdelete(list);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ListAddStrings)->Arg(20000)->Unit(benchmark::kMillisecond);

// A tree of that many items under one root, outside any window (as a
// script builds one before showing it).
void fill_tree(GUI::Tree *p_tree, int p_items) {
	GUI::TreeItem *top = p_tree->create_item();
	for (int i = 0; i < p_items; i++) {
		p_tree->create_item(top)->set_text(0, entry_text(i));
	}
}

// The anchor: filling the tree, each item connecting its signals to it.
// Emptying it is not timed.
void BM_TreeFill(benchmark::State &state) {
	const int items = (int)state.range(0);
	GUI::Tree *tree = memnew(GUI::Tree);
	for (auto _ : state) {
		fill_tree(tree, items);
		benchmark::DoNotOptimize(tree->get_root_item());
		state.PauseTiming();
		tree->clear();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * items);
	memdelete(tree);
}
BENCHMARK(BM_TreeFill)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Emptying the filled tree, which should cost no more than filling it: each
// item drops its connections from the one object that holds those of all
// items. Filling is not timed.
void BM_TreeClear(benchmark::State &state) {
	const int items = (int)state.range(0);
	GUI::Tree *tree = memnew(GUI::Tree);
	for (auto _ : state) {
		state.PauseTiming();
		fill_tree(tree, items);
		state.ResumeTiming();
		tree->clear();
		benchmark::DoNotOptimize(tree->get_root_item());
	}
	state.SetItemsProcessed(state.iterations() * items);
	memdelete(tree);
}
BENCHMARK(BM_TreeClear)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

struct Sink : public SignalTarget {
	long long fired = 0;
	void fire() { fired++; }
};

void BM_PollFullTimerTable(benchmark::State &state) {
	// One millisecond later at every reading: the service reads the clock once a poll.
	test_support::FakeTime clock(1000);
	GUI_Timer *timers = memnew(GUI_Timer);
	Sink sink;
	for (int i = 0; i < GUI_Timer::MAX_TIMERS; i++) {
		timers->create_timer(Method(&sink, &Sink::fire), 1 + i % 16);
	}
	for (auto _ : state) {
		timers->poll();
	}
	state.counters["firings_per_poll"] = benchmark::Counter((double)sink.fired / (double)state.iterations());
	memdelete(timers);
}
BENCHMARK(BM_PollFullTimerTable);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		p_checks.at_most("nested boxes, 10 rows / plain recursive pass", "BM_NestedBoxLayout/10", "BM_NestedBoxLayout_PlainPass/10", 0);
		p_checks.at_most("nested boxes, 100 rows / plain recursive pass", "BM_NestedBoxLayout/100", "BM_NestedBoxLayout_PlainPass/100", 0);
		p_checks.at_most("popup menu, 20000 add_item / list add_string", "BM_PopUpMenuAddItems/20000", "BM_ListAddStrings/20000", 2.0);
		p_checks.at_most("popup menu, clear of 20000 entries / their add_item", "BM_PopUpMenuClear/20000", "BM_PopUpMenuAddItems/20000", 1.0);
		p_checks.at_most("tree, clear of 2000 items / their fill", "BM_TreeClear/2000", "BM_TreeFill/2000", 1.5);
		p_checks.at_most("tree, clear of 20000 items / their fill", "BM_TreeClear/20000", "BM_TreeFill/20000", 1.5);
		// Ten times the items: a walk per item would take a hundred times as
		// long; a linear fill or clear takes some twenty times, as the larger
		// tree no longer fits the caches.
		p_checks.at_most("tree, fill of 20000 items / fill of 2000", "BM_TreeFill/20000", "BM_TreeFill/2000", 40.0);
		p_checks.at_most("tree, clear of 20000 items / clear of 2000", "BM_TreeClear/20000", "BM_TreeClear/2000", 40.0);
	});
	return 0;
}
