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
// iteration, so that the run at the smaller N takes 50 ms or more.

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

// Runs a scenario rounds times per iteration: p_make makes the widget for N
// things (timed only with p_time_making), p_work works on it, and the widget
// is deleted untimed.
template <class Make, class Work>
void run_rounds(benchmark::State &state, bool p_time_making, Make p_make, Work p_work) {
	const int n = (int)state.range(0);
	const int rounds = (int)state.range(1);
	for (auto _ : state) {
		for (int r = 0; r < rounds; r++) {
			if (!p_time_making) {
				state.PauseTiming();
			}
			auto *widget = p_make(n);
			if (!p_time_making) {
				state.ResumeTiming();
			}
			benchmark::DoNotOptimize(p_work(widget, n));
			state.PauseTiming();
			memdelete(widget);
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * n * rounds);
}

// The new widget, added to the window empty.
template <class T>
T *added(ItemsGui &r_gui, T *p_widget) {
	r_gui.root->add(p_widget);
	return p_widget;
}

GUI::List *filled_list(ItemsGui &r_gui, int p_lines) {
	GUI::List *list = added(r_gui, memnew(GUI::List));
	for (int i = 0; i < p_lines; i++) {
		list->add_string(item_text(i));
	}
	return list;
}

// A menu filled with explicit ids (timed), then every lookup of every id, LOOKUP_ROUNDS times.
void BM_PopUpMenuLookups(benchmark::State &state) {
	const int LOOKUP_ROUNDS = 200;
	ItemsGui g;
	run_rounds(state, true, [&](int p_n) {
		GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&g.window));
		for (int i = 0; i < p_n; i++) {
			menu->add_item(item_text(i), i);
		}
		return menu; }, [&](GUI::PopUpMenu *p_menu, int p_n) {
		long long found = 0;
		for (int r = 0; r < LOOKUP_ROUNDS; r++) {
			for (int i = 0; i < p_n; i++) {
				found += p_menu->has_ID(i) ? 1 : 0;
				found += p_menu->get_item_text(i).length();
				found += p_menu->is_item_checked(i) ? 1 : 0;
				found += p_menu->get_item_icon(i);
				found += p_menu->get_item_userdata(i) ? 1 : 0;
			}
		}
		return found; });
}
BENCHMARK(BM_PopUpMenuLookups)->Args({ 250, 1 })->Args({ 1000, 1 })->Args({ 5000, 1 })->Args({ 20000, 1 })->Unit(benchmark::kMillisecond);

// Option boxes in a window filled, then each choice selected from the first
// added on (the popup lists the newest entry first).
void BM_OptionBoxFillSelect(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, false, [&](int) {
		GUI::OptionBox *box = memnew(GUI::OptionBox("choose"));
		g.root->add(box);
		return box; }, [](GUI::OptionBox *p_box, int p_n) {
		for (int i = 0; i < p_n; i++) {
			p_box->add_item(item_text(i), i);
		}
		for (int i = 0; i < p_n; i++) {
			p_box->select(i);
		}
		return p_box->get_selected(); });
}
BENCHMARK(BM_OptionBoxFillSelect)->Args({ 250, 1 })->Args({ 1000, 1 })->Args({ 5000, 6 })->Args({ 20000, 6 })->Unit(benchmark::kMillisecond);

// Option boxes before they have a window: their entries wait in the box's own
// list, which select and get_text search.
void BM_OptionBoxWaitingSelect(benchmark::State &state) {
	run_rounds(state, true, [](int) { return memnew(GUI::OptionBox("choose")); }, [](GUI::OptionBox *p_box, int p_n) {
		long long length = 0;
		for (int i = 0; i < p_n; i++) {
			p_box->add_item(item_text(i), i);
			p_box->select(i);
			length += p_box->get_text(i).length();
		}
		return length; });
}
BENCHMARK(BM_OptionBoxWaitingSelect)->Args({ 5000, 15 })->Args({ 20000, 15 })->Unit(benchmark::kMillisecond);

// Lines appended to lists in a window (timed from the making of each list).
void BM_ListFill(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, true, [&](int p_n) { return filled_list(g, p_n); }, [](GUI::List *p_list, int) { return p_list->get_size(); });
}
BENCHMARK(BM_ListFill)->Args({ 10000, 10 })->Args({ 40000, 10 })->Unit(benchmark::kMillisecond);

// Every line of a filled multi-selection list read, selected, tested and renamed.
void BM_ListReadSelect(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, false, [&](int p_n) {
		GUI::List *list = filled_list(g, p_n);
		list->set_multi_mode(true);
		return list; }, [](GUI::List *p_list, int p_n) {
		long long seen = 0;
		for (int i = 0; i < p_n; i++) {
			seen += p_list->get_string(i).length();
			p_list->select(i);
			seen += p_list->is_selected(i) ? 1 : 0;
			p_list->set_string(item_text(p_n - i), i);
		}
		return seen + p_list->get_selected(p_n / 2); });
}
BENCHMARK(BM_ListReadSelect)->Args({ 10000, 8 })->Args({ 40000, 8 })->Unit(benchmark::kMillisecond);

// Single selection moved over every line: each select drops the one before.
void BM_ListSelectSingle(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, false, [&](int p_n) { return filled_list(g, p_n); }, [](GUI::List *p_list, int p_n) {
		long long seen = 0;
		for (int i = 0; i < p_n; i++) {
			p_list->select(i);
			seen += p_list->get_selected(0);
		}
		return seen; });
}
BENCHMARK(BM_ListSelectSingle)->Args({ 10000, 25 })->Args({ 40000, 25 })->Unit(benchmark::kMillisecond);

// Lists filled by sorted inserts of scattered texts.
void BM_ListSorted(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, true, [&](int) { return added(g, memnew(GUI::List)); }, [](GUI::List *p_list, int p_n) {
		for (int i = 0; i < p_n; i++) {
			p_list->add_sorted_string(scattered_text(i, p_n));
		}
		return p_list->get_size(); });
}
BENCHMARK(BM_ListSorted)->Args({ 5000, 12 })->Args({ 20000, 12 })->Unit(benchmark::kMillisecond);

// Every line of a filled list found by its text.
void BM_ListFind(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, false, [&](int p_n) { return filled_list(g, p_n); }, [](GUI::List *p_list, int p_n) {
		long long sum = 0;
		for (int i = 0; i < p_n; i++) {
			sum += p_list->find_string_index(item_text(i));
		}
		return sum; });
}
BENCHMARK(BM_ListFind)->Args({ 10000, 12 })->Args({ 40000, 12 })->Unit(benchmark::kMillisecond);

// Filled lists emptied from their middle.
void BM_ListEraseMiddle(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, false, [&](int p_n) { return filled_list(g, p_n); }, [](GUI::List *p_list, int) {
		while (p_list->get_size() > 0) {
			p_list->erase(p_list->get_size() / 2);
		}
		return p_list->get_size(); });
}
BENCHMARK(BM_ListEraseMiddle)->Args({ 5000, 56 })->Args({ 20000, 56 })->Unit(benchmark::kMillisecond);

void BM_ComboBoxFill(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, true, [&](int) { return added(g, memnew(GUI::ComboBox)); }, [](GUI::ComboBox *p_combo, int p_n) {
		for (int i = 0; i < p_n; i++) {
			p_combo->add_string(item_text(i));
		}
		return p_combo->get_size(); });
}
BENCHMARK(BM_ComboBoxFill)->Args({ 10000, 8 })->Args({ 40000, 8 })->Unit(benchmark::kMillisecond);

// Tab bars in a window filled at the end and, every third tab, at the front, each add read back by index.
void BM_TabBarAddTab(benchmark::State &state) {
	ItemsGui g;
	run_rounds(state, true, [&](int) { return added(g, memnew(GUI::TabBar)); }, [](GUI::TabBar *p_bar, int p_n) {
		long long visible = 0;
		for (int i = 0; i < p_n; i++) {
			p_bar->add_tab(item_text(i), i % 3 == 0);
			visible += p_bar->is_tab_visible(i / 2) ? 1 : 0;
		}
		return visible + p_bar->get_tab_count(); });
}
BENCHMARK(BM_TabBarAddTab)->Args({ 16000, 5 })->Args({ 64000, 5 })->Unit(benchmark::kMillisecond);

// Fields in a window typed into at their end one character at a time, as a script appends them.
void BM_LineEditAppend(benchmark::State &state) {
	ItemsGui g;
	String one("a");
	run_rounds(state, true, [&](int) { return added(g, memnew(GUI::LineEdit(""))); }, [&](GUI::LineEdit *p_edit, int p_n) {
		for (int i = 0; i < p_n; i++) {
			p_edit->append_at_cursor(one);
		}
		return p_edit->get_text().length(); });
}
BENCHMARK(BM_LineEditAppend)->Args({ 20000, 70 })->Args({ 80000, 70 })->Unit(benchmark::kMillisecond);

// Multi-line editors filled a line at a time through append_at_cursor, each append keeping the undo copy.
void BM_TextEditAppendLines(benchmark::State &state) {
	ItemsGui g;
	String line("a line of the log\n");
	run_rounds(state, true, [&](int) { return added(g, memnew(GUI::TextEdit)); }, [&](GUI::TextEdit *p_edit, int p_n) {
		for (int i = 0; i < p_n; i++) {
			p_edit->append_at_cursor(line);
		}
		return p_edit->get_row_count(); });
}
BENCHMARK(BM_TextEditAppendLines)->Args({ 5000, 8 })->Args({ 20000, 8 })->Unit(benchmark::kMillisecond);

// Radio groups of many buttons, each button added to the group as it is made; the box holding the buttons outlives the group.
void BM_ButtonGroupAdd(benchmark::State &state) {
	ItemsGui g;
	GUI::VBoxContainer *box = nullptr;
	run_rounds(state, true, [&](int) {
		state.PauseTiming();
		box = memnew(GUI::VBoxContainer);
		g.root->add(box);
		state.ResumeTiming();
		return memnew(GUI::ButtonGroup); }, [&](GUI::ButtonGroup *p_group, int p_n) {
		for (int i = 0; i < p_n; i++) {
			GUI::Button *b = memnew(GUI::Button(item_text(i)));
			box->add_new_frame(b, 0);
			p_group->add_button(b);
		}
		int current = p_group->get_current();
		state.PauseTiming();
		memdelete(box);
		state.ResumeTiming();
		return current; });
}
BENCHMARK(BM_ButtonGroupAdd)->Args({ 5000, 10 })->Args({ 20000, 10 })->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		// Four times the things: linear is about 4x; the target is at most 5x.
		// The lists are measured at the sizes a game's long lists reach, 10000 and
		// 40000 rows, where both sizes have left the processor's nearer caches;
		// the sorted fill and the erases from the middle, O(log n) walks of a
		// tree each, at 5000 and 20000, where the tree's growing depth is the
		// only growth: at 40000 its 5 MB of lines add the misses of the
		// farthest cache to the logarithm (about 5.6x and 5x there).
		struct Pair {
			const char *label;
			const char *small;
			const char *large;
		};
		const Pair pairs[] = {
			{ "popup menu, every lookup of every id, 250 -> 1000", "BM_PopUpMenuLookups/250/1", "BM_PopUpMenuLookups/1000/1" },
			{ "popup menu, every lookup of every id, 5000 -> 20000", "BM_PopUpMenuLookups/5000/1", "BM_PopUpMenuLookups/20000/1" },
			{ "option box, fill and select, 250 -> 1000", "BM_OptionBoxFillSelect/250/1", "BM_OptionBoxFillSelect/1000/1" },
			{ "option box, fill and select, 5000 -> 20000", "BM_OptionBoxFillSelect/5000/6", "BM_OptionBoxFillSelect/20000/6" },
			{ "option box without a window, select, 5000 -> 20000", "BM_OptionBoxWaitingSelect/5000/15", "BM_OptionBoxWaitingSelect/20000/15" },
			{ "list, fill, 10000 -> 40000", "BM_ListFill/10000/10", "BM_ListFill/40000/10" },
			{ "list, read and select, 10000 -> 40000", "BM_ListReadSelect/10000/8", "BM_ListReadSelect/40000/8" },
			{ "list, single selection, 10000 -> 40000", "BM_ListSelectSingle/10000/25", "BM_ListSelectSingle/40000/25" },
			{ "list, sorted fill, 5000 -> 20000", "BM_ListSorted/5000/12", "BM_ListSorted/20000/12" },
			{ "list, find each, 10000 -> 40000", "BM_ListFind/10000/12", "BM_ListFind/40000/12" },
			{ "list, erase from the middle, 5000 -> 20000", "BM_ListEraseMiddle/5000/56", "BM_ListEraseMiddle/20000/56" },
			{ "combo box, fill, 10000 -> 40000", "BM_ComboBoxFill/10000/8", "BM_ComboBoxFill/40000/8" },
			{ "tab bar, add_tab, 16000 -> 64000", "BM_TabBarAddTab/16000/5", "BM_TabBarAddTab/64000/5" },
			{ "line edit, append, 20000 -> 80000", "BM_LineEditAppend/20000/70", "BM_LineEditAppend/80000/70" },
			{ "button group, add_button, 5000 -> 20000", "BM_ButtonGroupAdd/5000/10", "BM_ButtonGroupAdd/20000/10" },
			{ "text edit, append a line, 5000 -> 20000", "BM_TextEditAppendLines/5000/8", "BM_TextEditAppendLines/20000/8" },
		};
		for (const Pair &p : pairs) {
			p_checks.growth(p.label, p.small, p.large, 4.0, 1.25);
		}
	});
	return 0;
}
