// Widgets holding many things, each at N and 4N: a popup menu looked up by id, an option box filled and selected, a list filled, read, selected, sorted, searched and emptied from the middle, a combo box filled, a tab bar filled at both ends, a field typed into one character at a time, a multi-line editor filled a line at a time, and a radio group of many buttons.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/button.h"
#include "gui/widgets/button_group.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/option_box.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/tab_bar.h"
#include "gui/widgets/text_edit.h"
#include "os/memory.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"

namespace {

// Every benchmark takes (N, rounds): its scenario runs that many times per
// iteration, so that the run at the smaller N takes 50 ms or more. Making and
// deleting the widgets around a scenario is not timed unless it says so.

// Over the widget tests' painter and skin, so that every entry measures its text.
struct ItemsGui : widget_test::Gui {
	ItemsGui() :
			Gui(640, 480) {
		painter.recording = false;
		menu_test::set_menu_skin(skin);
		layout();
	}
};

String item_text(int p_index) {
	return String("item ") + String::num(p_index);
}

// Texts in a scattered order, half of them equal to another (a sorted insert lands after the equal ones).
String scattered_text(int p_index, int p_count) {
	long long k = ((long long)p_index * 7919) % (p_count / 2 + 1);
	return String(p_index % 2 ? "Row " : "row ") + String::num((int)k);
}

// A menu filled with explicit ids (timed), then every lookup of every id, rounds times.
void BM_PopUpMenuLookups(benchmark::State &state) {
	const int entries = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&g.window));
		for (int i = 0; i < entries; i++) {
			menu->add_item(item_text(i), i);
		}
		long long found = 0;
		for (int r = 0; r < rounds; r++) {
			for (int i = 0; i < entries; i++) {
				found += menu->has_ID(i) ? 1 : 0;
				found += menu->get_item_text(i).length();
				found += menu->is_item_checked(i) ? 1 : 0;
				found += menu->get_item_icon(i);
				found += menu->get_item_userdata(i) ? 1 : 0;
			}
		}
		benchmark::DoNotOptimize(found);
		state.PauseTiming();
		memdelete(menu);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * entries * rounds);
}
BENCHMARK(BM_PopUpMenuLookups)->Args({ 250, 1 })->Args({ 1000, 1 })->Args({ 5000, 200 })->Args({ 20000, 200 })->Unit(benchmark::kMillisecond);

// Option boxes in a window filled, then each choice selected from the first
// added on (the popup lists the newest entry first).
void BM_OptionBoxFillSelect(benchmark::State &state) {
	const int choices = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			state.PauseTiming();
			GUI::OptionBox *box = memnew(GUI::OptionBox("choose"));
			g.root->add(box);
			state.ResumeTiming();
			for (int i = 0; i < choices; i++) {
				box->add_item(item_text(i), i);
			}
			for (int i = 0; i < choices; i++) {
				box->select(i);
			}
			benchmark::DoNotOptimize(box->get_selected());
			state.PauseTiming();
			memdelete(box);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * choices * rounds);
}
BENCHMARK(BM_OptionBoxFillSelect)->Args({ 250, 1 })->Args({ 1000, 1 })->Args({ 5000, 6 })->Args({ 20000, 6 })->Unit(benchmark::kMillisecond);

// Option boxes before they have a window: their entries wait in the box's own
// list, which select and get_text search.
void BM_OptionBoxWaitingSelect(benchmark::State &state) {
	const int choices = (int)state.range(0);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::OptionBox *box = memnew(GUI::OptionBox("choose"));
			long long length = 0;
			for (int i = 0; i < choices; i++) {
				box->add_item(item_text(i), i);
				box->select(i);
				length += box->get_text(i).length();
			}
			benchmark::DoNotOptimize(length);
			state.PauseTiming();
			memdelete(box);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * choices * rounds);
}
BENCHMARK(BM_OptionBoxWaitingSelect)->Args({ 5000, 15 })->Args({ 20000, 15 })->Unit(benchmark::kMillisecond);

GUI::List *filled_list(ItemsGui &r_gui, int p_lines) {
	GUI::List *list = memnew(GUI::List);
	r_gui.root->add(list);
	for (int i = 0; i < p_lines; i++) {
		list->add_string(item_text(i));
	}
	return list;
}

// Lines appended to lists in a window (timed from the making of each list).
void BM_ListFill(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::List *list = filled_list(g, lines);
			benchmark::DoNotOptimize(list->get_size());
			state.PauseTiming();
			memdelete(list);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_ListFill)->Args({ 10000, 10 })->Args({ 40000, 10 })->Unit(benchmark::kMillisecond);

// Every line of a filled multi-selection list read, selected, tested and renamed, rounds times.
void BM_ListReadSelect(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		state.PauseTiming();
		GUI::List *list = filled_list(g, lines);
		list->set_multi_mode(true);
		state.ResumeTiming();
		long long seen = 0;
		for (int r = 0; r < rounds; r++) {
			for (int i = 0; i < lines; i++) {
				seen += list->get_string(i).length();
				list->select(i);
				seen += list->is_selected(i) ? 1 : 0;
				list->set_string(item_text(lines - i + r), i);
			}
			seen += list->get_selected(lines / 2);
			list->unselect(-1);
		}
		benchmark::DoNotOptimize(seen);
		state.PauseTiming();
		memdelete(list);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_ListReadSelect)->Args({ 10000, 8 })->Args({ 40000, 8 })->Unit(benchmark::kMillisecond);

// Single selection moved over every line, rounds times: each select drops the one before.
void BM_ListSelectSingle(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		state.PauseTiming();
		GUI::List *list = filled_list(g, lines);
		state.ResumeTiming();
		long long seen = 0;
		for (int r = 0; r < rounds; r++) {
			for (int i = 0; i < lines; i++) {
				list->select(i);
				seen += list->get_selected(0);
			}
		}
		benchmark::DoNotOptimize(seen);
		state.PauseTiming();
		memdelete(list);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_ListSelectSingle)->Args({ 10000, 25 })->Args({ 40000, 25 })->Unit(benchmark::kMillisecond);

// Lists filled by sorted inserts of scattered texts.
void BM_ListSorted(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::List *list = memnew(GUI::List);
			g.root->add(list);
			for (int i = 0; i < lines; i++) {
				list->add_sorted_string(scattered_text(i, lines));
			}
			benchmark::DoNotOptimize(list->get_size());
			state.PauseTiming();
			memdelete(list);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_ListSorted)->Args({ 10000, 4 })->Args({ 40000, 4 })->Unit(benchmark::kMillisecond);

// Every line of a filled list found by its text, rounds times.
void BM_ListFind(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		state.PauseTiming();
		GUI::List *list = filled_list(g, lines);
		state.ResumeTiming();
		long long sum = 0;
		for (int r = 0; r < rounds; r++) {
			for (int i = 0; i < lines; i++) {
				sum += list->find_string_index(item_text(i));
			}
		}
		benchmark::DoNotOptimize(sum);
		state.PauseTiming();
		memdelete(list);
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_ListFind)->Args({ 10000, 12 })->Args({ 40000, 12 })->Unit(benchmark::kMillisecond);

// Filled lists emptied from their middle.
void BM_ListEraseMiddle(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			state.PauseTiming();
			GUI::List *list = filled_list(g, lines);
			state.ResumeTiming();
			while (list->get_size() > 0) {
				list->erase(list->get_size() / 2);
			}
			benchmark::DoNotOptimize(list->get_size());
			state.PauseTiming();
			memdelete(list);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_ListEraseMiddle)->Args({ 10000, 24 })->Args({ 40000, 24 })->Unit(benchmark::kMillisecond);

void BM_ComboBoxFill(benchmark::State &state) {
	const int strings = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::ComboBox *combo = memnew(GUI::ComboBox);
			g.root->add(combo);
			for (int i = 0; i < strings; i++) {
				combo->add_string(item_text(i));
			}
			benchmark::DoNotOptimize(combo->get_size());
			state.PauseTiming();
			memdelete(combo);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * strings * rounds);
}
BENCHMARK(BM_ComboBoxFill)->Args({ 10000, 8 })->Args({ 40000, 8 })->Unit(benchmark::kMillisecond);

// Tab bars in a window filled at the end and, every third tab, at the front, each add read back by index.
void BM_TabBarAddTab(benchmark::State &state) {
	const int tabs = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::TabBar *bar = memnew(GUI::TabBar);
			g.root->add(bar);
			long long visible = 0;
			for (int i = 0; i < tabs; i++) {
				bar->add_tab(item_text(i), i % 3 == 0);
				visible += bar->is_tab_visible(i / 2) ? 1 : 0;
			}
			visible += bar->get_tab_count();
			benchmark::DoNotOptimize(visible);
			state.PauseTiming();
			memdelete(bar);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * tabs * rounds);
}
BENCHMARK(BM_TabBarAddTab)->Args({ 16000, 5 })->Args({ 64000, 5 })->Unit(benchmark::kMillisecond);

// Fields in a window typed into at their end one character at a time, as a script appends them.
void BM_LineEditAppend(benchmark::State &state) {
	const int chars = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	String one("a");
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::LineEdit *edit = memnew(GUI::LineEdit(""));
			g.root->add(edit);
			for (int i = 0; i < chars; i++) {
				edit->append_at_cursor(one);
			}
			benchmark::DoNotOptimize(edit->get_text().length());
			state.PauseTiming();
			memdelete(edit);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * chars * rounds);
}
BENCHMARK(BM_LineEditAppend)->Args({ 20000, 70 })->Args({ 80000, 70 })->Unit(benchmark::kMillisecond);

// Multi-line editors filled a line at a time through append_at_cursor, each append keeping the undo copy.
void BM_TextEditAppendLines(benchmark::State &state) {
	const int lines = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	String line("a line of the log\n");
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			GUI::TextEdit *edit = memnew(GUI::TextEdit);
			g.root->add(edit);
			for (int i = 0; i < lines; i++) {
				edit->append_at_cursor(line);
			}
			benchmark::DoNotOptimize(edit->get_row_count());
			state.PauseTiming();
			memdelete(edit);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * lines * rounds);
}
BENCHMARK(BM_TextEditAppendLines)->Args({ 5000, 8 })->Args({ 20000, 8 })->Unit(benchmark::kMillisecond);

// Radio groups of many buttons, each button added to the group as it is made.
void BM_ButtonGroupAdd(benchmark::State &state) {
	const int buttons = (int)state.range(0);
	const int rounds = (int)state.range(1);
	ItemsGui g;
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			state.PauseTiming();
			GUI::VBoxContainer *box = memnew(GUI::VBoxContainer);
			g.root->add(box);
			state.ResumeTiming();
			GUI::ButtonGroup *group = memnew(GUI::ButtonGroup);
			for (int i = 0; i < buttons; i++) {
				GUI::Button *b = memnew(GUI::Button(item_text(i)));
				box->add_new_frame(b, 0);
				group->add_button(b);
			}
			benchmark::DoNotOptimize(group->get_current());
			state.PauseTiming();
			memdelete(group);
			memdelete(box);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * buttons * rounds);
}
BENCHMARK(BM_ButtonGroupAdd)->Args({ 5000, 4 })->Args({ 20000, 4 })->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		// Four times the things: linear is about 4x; the target is at most 5x.
		// The lists are measured at the sizes a game's long lists reach, 10000 and
		// 40000 rows, where both sizes have left the processor's nearer caches.
		struct Pair {
			const char *label;
			const char *small;
			const char *large;
		};
		const Pair pairs[] = {
			{ "popup menu, every lookup of every id, 250 -> 1000", "BM_PopUpMenuLookups/250/1", "BM_PopUpMenuLookups/1000/1" },
			{ "popup menu, every lookup of every id, 5000 -> 20000", "BM_PopUpMenuLookups/5000/200", "BM_PopUpMenuLookups/20000/200" },
			{ "option box, fill and select, 250 -> 1000", "BM_OptionBoxFillSelect/250/1", "BM_OptionBoxFillSelect/1000/1" },
			{ "option box, fill and select, 5000 -> 20000", "BM_OptionBoxFillSelect/5000/6", "BM_OptionBoxFillSelect/20000/6" },
			{ "option box without a window, select, 5000 -> 20000", "BM_OptionBoxWaitingSelect/5000/15", "BM_OptionBoxWaitingSelect/20000/15" },
			{ "list, fill, 10000 -> 40000", "BM_ListFill/10000/10", "BM_ListFill/40000/10" },
			{ "list, read and select, 10000 -> 40000", "BM_ListReadSelect/10000/8", "BM_ListReadSelect/40000/8" },
			{ "list, single selection, 10000 -> 40000", "BM_ListSelectSingle/10000/25", "BM_ListSelectSingle/40000/25" },
			{ "list, sorted fill, 10000 -> 40000", "BM_ListSorted/10000/4", "BM_ListSorted/40000/4" },
			{ "list, find each, 10000 -> 40000", "BM_ListFind/10000/12", "BM_ListFind/40000/12" },
			{ "list, erase from the middle, 10000 -> 40000", "BM_ListEraseMiddle/10000/24", "BM_ListEraseMiddle/40000/24" },
			{ "combo box, fill, 10000 -> 40000", "BM_ComboBoxFill/10000/8", "BM_ComboBoxFill/40000/8" },
			{ "tab bar, add_tab, 16000 -> 64000", "BM_TabBarAddTab/16000/5", "BM_TabBarAddTab/64000/5" },
			{ "line edit, append, 20000 -> 80000", "BM_LineEditAppend/20000/70", "BM_LineEditAppend/80000/70" },
			{ "button group, add_button, 5000 -> 20000", "BM_ButtonGroupAdd/5000/4", "BM_ButtonGroupAdd/20000/4" },
			{ "text edit, append a line, 5000 -> 20000", "BM_TextEditAppendLines/5000/8", "BM_TextEditAppendLines/20000/8" },
		};
		for (const Pair &p : pairs) {
			p_checks.growth(p.label, p.small, p.large, 4.0, 1.25);
		}
	});
	return 0;
}
