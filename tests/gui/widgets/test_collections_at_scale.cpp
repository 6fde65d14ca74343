// Widget collections driven by long random runs and checked at every step against plain models that walk as the widgets once did: list lines, popup menu ids, an option box's waiting entries, tab bar sizes and the editors' undo.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/containers/box_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/edit_script.h"
#include "gui/widgets/list.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/option_box.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/tab_bar.h"
#include "gui/widgets/text_edit.h"
#include "os/keyboard.h"
#include "os/memory.h"

using namespace widget_test;

namespace {

// ---- lists ----

// A list as a plain vector, every operation a walk as the widget's contract describes it.
struct ListModel {
	struct Line {
		std::string text;
		bool selected = false;
	};
	std::vector<Line> lines;
	bool multi = false;

	// Index 0 inserts at the front and 1 to size inserts before that line. Anything else, negative
	// or past the end, appends: with three lines, -1, 3 and 8 all put the text last.
	void add(const std::string &p_text, int p_at) {
		size_t at = lines.size();
		if (lines.empty() || p_at == 0) {
			at = 0;
		} else if (p_at >= 1 && p_at <= (int)lines.size()) {
			at = (size_t)p_at;
		}
		lines.insert(lines.begin() + (long)at, Line{ p_text, false });
	}
	// Before the first line that sorts after the text, a-z without case: after the equal ones.
	static int nocase(const std::string &p_a, const std::string &p_b) {
		// The result is -1, 0 or 1. When one text is the start of the other, the shorter sorts
		// first, so "ap" comes before "apple".
		size_t n = std::min(p_a.size(), p_b.size());
		for (size_t i = 0; i < n; i++) {
			// The casts matter because toupper is undefined for negative values other than EOF,
			// which a signed char could give.
			int a = toupper((unsigned char)p_a[i]), b = toupper((unsigned char)p_b[i]);
			if (a != b) {
				return a < b ? -1 : 1;
			}
		}
		return p_a.size() == p_b.size() ? 0 : (p_a.size() < p_b.size() ? -1 : 1);
	}
	// The walk stops at the first greater line even when the lines are not in order: with m, c, x,
	// a present, "b" goes to the very front because m already sorts after it.
	void add_sorted(const std::string &p_text) {
		size_t at = 0;
		while (at < lines.size() && nocase(lines[at].text, p_text) <= 0) {
			at++;
		}
		lines.insert(lines.begin() + (long)at, Line{ p_text, false });
	}
	// An index outside the list is ignored. Later lines move down by one and take their selection
	// with them.
	void erase(int p_index) {
		if (p_index >= 0 && p_index < (int)lines.size()) {
			lines.erase(lines.begin() + p_index);
		}
	}
	// An index outside the list selects nothing, yet in single mode or with p_exclusive it still
	// releases every line, since the loop visits them all.
	void select(int p_index, bool p_exclusive) {
		for (int i = 0; i < (int)lines.size(); i++) {
			if (i == p_index) {
				lines[(size_t)i].selected = true;
			} else if (p_exclusive || !multi) {
				lines[(size_t)i].selected = false;
			}
		}
	}
	// Only -1 means every line; other indices outside the list change nothing.
	void unselect(int p_index) {
		for (int i = 0; i < (int)lines.size(); i++) {
			if (p_index == -1 || i == p_index) {
				lines[(size_t)i].selected = false;
			}
		}
	}
	int selected(int p_which) const {
		int seen = 0;
		for (int i = 0; i < (int)lines.size(); i++) {
			if (lines[(size_t)i].selected && seen++ == p_which) {
				return i;
			}
		}
		return -1;
	}
	// Unlike the sorting, this match is exact in case, and the first of several equal lines wins.
	int find(const std::string &p_text) const {
		for (int i = 0; i < (int)lines.size(); i++) {
			if (lines[(size_t)i].text == p_text) {
				return i;
			}
		}
		return -1;
	}
};

// A failed ASSERT only leaves this helper, so a caller has to look at HasFatalFailure if it is to
// stop its own loop.
void expect_list_as_model(GUI::List &p_list, const ListModel &p_model, const std::string &p_step) {
	ASSERT_EQ(p_list.get_size(), (int)p_model.lines.size()) << p_step;
	int selected = 0;
	for (int i = 0; i < (int)p_model.lines.size(); i++) {
		ASSERT_EQ(str(p_list.get_string(i)), p_model.lines[(size_t)i].text) << p_step << ", line " << i;
		ASSERT_EQ(p_list.is_selected(i), p_model.lines[(size_t)i].selected) << p_step << ", line " << i;
		selected += p_model.lines[(size_t)i].selected ? 1 : 0;
	}
	ASSERT_EQ(p_list.get_selection_size(), selected) << p_step;
	// The range reaches one step past each end, so the answers for a position before the first
	// selected line and after the last one are checked as well.
	for (int k = -1; k <= selected; k++) {
		ASSERT_EQ(p_list.get_selected(k), p_model.selected(k)) << p_step << ", selected " << k;
	}
	ASSERT_EQ(str(p_list.get_string(-1)), "") << p_step;
	ASSERT_EQ(str(p_list.get_string((int)p_model.lines.size())), "") << p_step;
	ASSERT_FALSE(p_list.is_selected((int)p_model.lines.size())) << p_step;
}

// Few distinct texts, in both cases, so that equal and equal-but-for-case
// lines are common; some run past the first twelve characters that lines
// compare packed, alike up to there or beyond.
std::string random_text(std::mt19937 &r_rng) {
	// "applesauce j" is exactly twelve characters long, while the "jar" and "jam" texts first
	// differ at the fourteenth, so ordering them needs more than the packed part.
	static const char *const words[] = { "apple", "Apple", "APPLE", "b", "B", "", "beta", "Beta", "c", "apples", "ap",
		"applesauce jar", "APPLESAUCE JAR", "applesauce jam", "applesauce ja", "applesauce j", "applesauce jarz" };
	return words[r_rng() % (sizeof(words) / sizeof(words[0]))];
}

// A list in a window beside its model, both in one selection mode.
struct ListAndModel {
	Gui g;
	GUI::List *list = memnew(GUI::List);
	ListModel model;
	explicit ListAndModel(bool p_multi) {
		g.root->add(list);
		list->set_multi_mode(p_multi);
		model.multi = p_multi;
	}
	// The destructor body runs before the members are destroyed, so the list goes while its window
	// still exists.
	~ListAndModel() { memdelete(list); }
};

TEST(ListAtScale, EveryOperationAnswersAsTheWalkingModelInBothModes) {
	for (bool multi : { false, true }) {
		// The seeds are fixed and the engine's number sequence is set by the C++ standard, so a
		// failing step can be repeated.
		std::mt19937 rng(multi ? 7 : 3);
		ListAndModel both(multi);
		GUI::List *list = both.list;
		ListModel &model = both.model;
		for (int step = 0; step < 1500; step++) {
			int n = (int)model.lines.size();
			int op = (int)(rng() % 10);
			// Both values just outside the list, -1 and n, are drawn too, so ignored and appending
			// calls mix with ordinary ones.
			int index = n == 0 ? 0 : (int)(rng() % (unsigned)(n + 2)) - 1; // -1 .. n
			std::string text = random_text(rng);
			std::string what = std::string(multi ? "multi" : "single") + " step " + std::to_string(step) + " op " + std::to_string(op);
			switch (op) {
				case 0:
				case 1:
					list->add_string(text.c_str(), index);
					model.add(text, index);
					break;
				case 2:
					list->add_string(text.c_str(), n + 5);
					model.add(text, n + 5);
					break;
				case 3:
				case 4:
					list->add_sorted_string(text.c_str());
					model.add_sorted(text);
					break;
				case 5:
					list->erase(index);
					model.erase(index);
					break;
				case 6: {
					bool exclusive = rng() % 2 == 0;
					list->select(index, exclusive);
					model.select(index, exclusive);
				} break;
				case 7: {
					// One time in four, -1 is passed on purpose, to release every line at once.
					int which = rng() % 4 == 0 ? -1 : index;
					list->unselect(which);
					model.unselect(which);
				} break;
				case 8:
					// Only an existing line gets a new text. The model leaves its selected flag
					// alone, so the widget must keep the selection across the change.
					if (index >= 0 && index < n) {
						list->set_string(text.c_str(), index);
						model.lines[(size_t)index].text = text;
					}
					break;
				default:
					ASSERT_EQ(list->find_string_index(text.c_str()), model.find(text)) << what << " find " << text;
					break;
			}
			expect_list_as_model(*list, model, what);
			if (HasFatalFailure()) {
				return;
			}
		}
		list->clear();
		model.lines.clear();
		expect_list_as_model(*list, model, "after clear");
		// Sorted inserts into the emptied list show that nothing of the earlier lines still steers
		// the search for a place or for a text.
		list->add_sorted_string("b");
		list->add_sorted_string("a");
		EXPECT_EQ(str(list->get_string(0)), "a");
		EXPECT_EQ(list->find_string_index("b"), 1);
	}
}

TEST(ListAtScale, SortedInsertsLandAfterEqualTextsWhateverTheirCase) {
	const struct {
		const char *name;
		std::vector<std::string> inserted;
	} cases[] = {
		{ "equal texts keep their adding order", { "b", "b", "a", "b" } },
		{ "texts equal but for case count as equal", { "Beta", "beta", "BETA", "alpha", "beta" } },
		{ "a prefix sorts first", { "apples", "ap", "apple", "a", "" } },
		{ "unsorted lines before the sorted inserts", {} },
	};
	// The model gives the expected order: the second case must end as alpha, Beta, beta, BETA,
	// beta, with the four equal texts in the order they were added.
	for (const auto &c : cases) {
		Gui g;
		GUI::List *list = memnew(GUI::List);
		g.root->add(list);
		ListModel model;
		std::vector<std::string> texts = c.inserted;
		// The empty case starts from m, c, x, a. Adding b, n, z and c in turn must give b, c, m,
		// c, n, x, a, z: b stops before m, n before x, z finds nothing greater, and c stops before
		// m.
		if (texts.empty()) {
			// Lines added anywhere first: the insert still goes before the first line that sorts after it.
			for (const char *t : { "m", "c", "x", "a" }) {
				list->add_string(t);
				model.add(t, -1);
			}
			texts = { "b", "n", "z", "c" };
		}
		for (const std::string &t : texts) {
			list->add_sorted_string(t.c_str());
			model.add_sorted(t);
		}
		expect_list_as_model(*list, model, c.name);
		memdelete(list);
	}
}

// Characters past what a packed comparison holds are compared as the texts' own comparison does.
TEST(ListAtScale, SortedInsertsOfCharactersBeyondSixteenBitsFollowTheTextComparison) {
	const wchar_t *const texts[] = { L"b\U0001F600", L"b", L"B\U0001F600a", L"\U0001F600", L"b\uFFFF", L"bz", L"a\U0001F601", L"A\U0001F600" };
	auto nocase = [](const std::wstring &p_a, const std::wstring &p_b) {
		size_t n = std::min(p_a.size(), p_b.size());
		for (size_t i = 0; i < n; i++) {
			// Only a to z are folded, by subtracting 32, so 97 for 'a' becomes 65 for 'A'; other
			// characters compare by their own value.
			wchar_t a = p_a[i] >= L'a' && p_a[i] <= L'z' ? p_a[i] - 32 : p_a[i];
			wchar_t b = p_b[i] >= L'a' && p_b[i] <= L'z' ? p_b[i] - 32 : p_b[i];
			if (a != b) {
				return a < b ? -1 : 1;
			}
		}
		return p_a.size() == p_b.size() ? 0 : (p_a.size() < p_b.size() ? -1 : 1);
	};
	Gui g;
	GUI::List *list = memnew(GUI::List);
	g.root->add(list);
	std::vector<std::wstring> model;
	for (const wchar_t *t : texts) {
		list->add_sorted_string(String(t));
		size_t at = 0;
		// Equal texts are passed over, as in ListModel::add_sorted, so a later equal text lands
		// behind the earlier one.
		while (at < model.size() && nocase(model[at], t) <= 0) {
			at++;
		}
		model.insert(model.begin() + (long)at, t);
	}
	ASSERT_EQ(list->get_size(), (int)model.size());
	for (size_t i = 0; i < model.size(); i++) {
		EXPECT_TRUE(list->get_string((int)i) == String(model[i].c_str())) << "line " << i;
	}
	memdelete(list);
}

TEST(ListAtScale, ErasingFromTheMiddleKeepsEveryLaterLineAtItsNewIndex) {
	ListAndModel both(true);
	GUI::List *list = both.list;
	ListModel &model = both.model;
	for (int i = 0; i < 600; i++) {
		std::string t = "line " + std::to_string(i);
		list->add_string(t.c_str());
		model.add(t, -1);
		if (i % 7 == 0) {
			list->select(i);
			model.select(i, false);
		}
	}
	int round = 0;
	while (!model.lines.empty()) {
		int at = (int)model.lines.size() / 2 - (round % 3);
		list->erase(at);
		model.erase(at);
		// Comparing walks the whole list, so it is done only at every 25th round.
		if (round % 25 == 0) {
			expect_list_as_model(*list, model, "erase round " + std::to_string(round));
			if (HasFatalFailure()) {
				return;
			}
			if (!model.lines.empty()) {
				// The texts are all different, so finding the last one proves that its index
				// followed the erasures before it.
				const std::string &last = model.lines.back().text;
				EXPECT_EQ(list->find_string_index(last.c_str()), model.find(last));
			}
		}
		round++;
	}
	expect_list_as_model(*list, model, "emptied");
}

// ---- popup menus ----

// A menu as its adding order; a lookup walks from the newest entry, as the box lists them.
struct MenuModel {
	// The button is the widget behind the entry, kept so that a test can delete that very frame;
	// separators leave it null.
	struct Entry {
		bool separator = false;
		int id = 0;
		std::string text;
		int icon = -1;
		bool checked = false;
		void *userdata = nullptr;
		GUI::MenuButton *button = nullptr;
	};
	std::vector<Entry> entries;
	// The id an item added without one will get. Adding an item with an id sets this to that id
	// plus one.
	int next_id = 0;

	const Entry *find(int p_id) const {
		// The index is unsigned, so it is tested before being lowered; the loop runs from the last
		// entry down to 0 and does nothing on an empty list. Ids may repeat, and the newest entry
		// wins.
		for (size_t i = entries.size(); i-- > 0;) {
			if (!entries[i].separator && entries[i].id == p_id) {
				return &entries[i];
			}
		}
		return nullptr;
	}
};

// Gives null when the menu has no root frame or when the first child of that frame is not a box.
GUI::BoxContainer *item_box(GUI::PopUpMenu &p_menu) {
	GUI::Container *root = p_menu.get_root_frame();
	return root ? dynamic_cast<GUI::BoxContainer *>(root->first_child().get()) : nullptr;
}

// The newest frame of the item box, the entry just added.
GUI::MenuButton *newest_entry(GUI::PopUpMenu &p_menu) {
	GUI::BoxContainer *box = item_box(p_menu);
	// The box keeps its newest frame first. If that frame is a separator the cast should not be
	// relied on, so the random test asks only after adding an item.
	return box ? dynamic_cast<GUI::MenuButton *>(box->first_child().get()) : nullptr;
}

// An id the model lacks must answer with an empty text, icon -1, unchecked and null user data, so
// the range should reach past the ids in use.
void expect_menu_as_model(GUI::PopUpMenu &p_menu, const MenuModel &p_model, int p_low, int p_high, const std::string &p_step) {
	for (int id = p_low; id <= p_high; id++) {
		const MenuModel::Entry *e = p_model.find(id);
		ASSERT_EQ(p_menu.has_ID(id), e != nullptr) << p_step << ", id " << id;
		ASSERT_EQ(str(p_menu.get_item_text(id)), e ? e->text : "") << p_step << ", id " << id;
		ASSERT_EQ(p_menu.get_item_icon(id), e ? e->icon : -1) << p_step << ", id " << id;
		ASSERT_EQ(p_menu.is_item_checked(id), e ? e->checked : false) << p_step << ", id " << id;
		ASSERT_EQ(p_menu.get_item_userdata(id), e ? e->userdata : nullptr) << p_step << ", id " << id;
	}
}

struct MenuWindow {
	Gui g{ 300, 200 };
	// The skin is set before a test makes its menu, so the menu's frames find their entries from
	// the start.
	MenuWindow() { menu_test::set_menu_skin(g.skin); }
};

TEST(PopUpMenuAtScale, LookupsAnswerAsTheWalkFromTheNewestEntry) {
	MenuWindow w;
	GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&w.g.window));
	MenuModel model;
	std::mt19937 rng(11);
	// Only the addresses of these four integers matter; comparing them shows which entry's user
	// data came back.
	static int data[4];
	for (int step = 0; step < 1200; step++) {
		int op = (int)(rng() % 12);
		std::string text = "e" + std::to_string(step);
		// Ids run from -5 to 34, few enough for many duplicates, and the checks from -6 to 40 go
		// past both ends.
		int id = (int)(rng() % 40) - 5;
		void *ud = &data[rng() % 4];
		int icon = rng() % 3 == 0 ? -1 : (int)(rng() % 5);
		MenuModel::Entry e;
		e.text = text;
		e.icon = icon;
		if (op <= 3) {
			menu->add_item(icon, text.c_str(), id, ud);
			e.id = id;
			e.userdata = ud;
			// The sum is taken unsigned, where overflow is defined to wrap. After id 34 the next
			// unnumbered item gets 35; after -5 it gets -4 and may repeat an id already in use.
			model.next_id = (int)((unsigned)id + 1u);
		} else if (op <= 6) {
			menu->add_item(icon, text.c_str(), ud);
			e.id = model.next_id++;
			e.userdata = ud;
		} else if (op == 7) {
			bool checked = rng() % 2 == 0;
			menu->add_check_item(icon, text.c_str(), id, checked, ud);
			e.id = id;
			e.checked = checked;
			e.userdata = ud;
			model.next_id = (int)((unsigned)id + 1u);
		} else if (op == 8) {
			// A separator uses up no number, so next_id stays as it is.
			menu->add_separator();
			e.separator = true;
		} else if (op <= 10) {
			// A script may delete an entry it reached through the menu's frames: the next older entry of its id answers.
			std::vector<size_t> live;
			for (size_t i = 0; i < model.entries.size(); i++) {
				if (!model.entries[i].separator) {
					live.push_back(i);
				}
			}
			if (!live.empty()) {
				size_t k = live[rng() % live.size()];
				// The frame is deleted directly, not through the menu, so the menu has to stop
				// answering for it by itself. The numbering does not go back.
				memdelete(model.entries[k].button);
				model.entries.erase(model.entries.begin() + (long)k);
			}
			expect_menu_as_model(*menu, model, -6, 40, "after a delete at step " + std::to_string(step));
			continue;
		} else {
			if (rng() % 6 == 0) {
				// Clearing also starts the numbering again at 0.
				menu->clear();
				model.entries.clear();
				model.next_id = 0;
			}
			expect_menu_as_model(*menu, model, -6, 40, "step " + std::to_string(step));
			if (HasFatalFailure()) {
				return;
			}
			continue;
		}
		if (!e.separator) {
			// Read right after the add, while the new item is still the first frame of the box.
			e.button = newest_entry(*menu);
			ASSERT_NE(e.button, nullptr);
		}
		model.entries.push_back(e);
	}
	// Numbering starts at 35 at most and rises by one for each unnumbered item, over 1200 steps,
	// so 2000 lies beyond every id in use.
	expect_menu_as_model(*menu, model, -6, 2000, "at the end");
	memdelete(menu);
}

TEST(PopUpMenuAtScale, AnEntryAScriptLinksIntoTheBoxIsFoundAsTheWalkFindsIt) {
	MenuWindow w;
	GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&w.g.window));
	menu->add_item("seven", 7);
	// Added without an id, this takes the one after 7, which is why 8 is looked up below.
	menu->add_item("eight");
	EXPECT_FALSE(menu->has_ID(-1));
	// A menu button made by hand has id -1 until the menu numbers it; the walk finds it as one of the entries.
	GUI::MenuButton *own = memnew(GUI::MenuButton("own"));
	item_box(*menu)->add_frame(own, 0);
	EXPECT_TRUE(menu->has_ID(-1));
	EXPECT_EQ(str(menu->get_item_text(-1)), "own");
	EXPECT_EQ(str(menu->get_item_text(8)), "eight");
	// Now two entries have id -1 and the newer one answers; deleting the handmade one afterwards
	// must leave that answer unchanged.
	menu->add_item("minus one", -1);
	EXPECT_EQ(str(menu->get_item_text(-1)), "minus one");
	memdelete(own);
	EXPECT_EQ(str(menu->get_item_text(-1)), "minus one");
	// A rebuild gives the menu a box of its own again.
	menu->clear();
	EXPECT_FALSE(menu->has_ID(-1));
	menu->add_item("zero");
	EXPECT_EQ(str(menu->get_item_text(0)), "zero");
	memdelete(menu);
}

TEST(PopUpMenuAtScale, EntriesOutliveNeitherTheirMenuNorItsClear) {
	MenuWindow w;
	GUI::PopUpMenu *menu = memnew(GUI::PopUpMenu(&w.g.window));
	for (int i = 0; i < 300; i++) {
		menu->add_item(("x" + std::to_string(i)).c_str(), i % 10);
	}
	// Thirty items share each id, and the newest with id 3 is the one numbered 293.
	EXPECT_EQ(str(menu->get_item_text(3)), "x293");
	menu->clear();
	for (int i = 0; i < 10; i++) {
		EXPECT_FALSE(menu->has_ID(i)) << i;
	}
	menu->add_item("again", 3);
	EXPECT_EQ(str(menu->get_item_text(3)), "again");
	memdelete(menu);
}

// ---- option boxes ----

// The entries an option box keeps until it is in a window: select finds the
// first with the given id, get_text the newest the popup will number so.
TEST(OptionBoxAtScale, WaitingEntriesAnswerAsTheirListWalked) {
	struct Record {
		std::string text;
		int id;
		int icon;
		bool separator;
	};
	std::mt19937 rng(5);
	GUI::OptionBox *box = memnew(GUI::OptionBox("face"));
	std::vector<Record> records;
	int selected = 0;
	std::string face = "face";
	for (int step = 0; step < 800; step++) {
		int op = (int)(rng() % 6);
		int id = (int)(rng() % 30) - 2;
		if (op <= 2) {
			std::string text = "r" + std::to_string(step);
			int icon = (int)(rng() % 4) - 1;
			box->add_item(icon, text.c_str(), id);
			records.push_back({ text, id, icon < 0 ? -1 : icon, false });
		} else if (op == 3) {
			box->add_separator();
			records.push_back({ "", -1, -1, true });
		} else if (op == 4) {
			// The first record with this id decides the face, by the id it was added with. An
			// unknown id leaves both selection and face as they were, even after a clear, since
			// the model resets neither of them there.
			box->select(id);
			for (const Record &r : records) {
				if (!r.separator && r.id == id) {
					selected = id;
					face = r.text;
					break;
				}
			}
			ASSERT_EQ(box->get_selected(), selected) << "step " << step;
			// The qualified call reads the text the button itself shows; the option box's own
			// get_text takes an id.
			ASSERT_EQ(str(box->Button::get_text()), face) << "step " << step;
		} else {
			if (rng() % 10 == 0) {
				box->clear();
				records.clear();
			}
			for (int want = -2; want < 40; want++) {
				std::string text;
				int next = 0;
				for (const Record &r : records) {
					if (r.separator) {
						continue;
					}
					// A record with id -1 takes the number after the previous item, so ids 4, -1,
					// -1 answer as 4, 5 and 6. Separators are skipped and do not break the count.
					int n = r.id == -1 ? next : r.id;
					next = n + 1;
					// There is no break, so a later record with the same number replaces the
					// earlier one and the newest answers.
					if (n == want) {
						text = r.text;
					}
				}
				ASSERT_EQ(str(box->get_text(want)), text) << "step " << step << ", id " << want;
			}
		}
	}
	memdelete(box);
}

// ---- tab bars ----

TEST(TabBarAtScale, TheMinimumSizeIsTheSumOfTheVisibleTabsAtEveryStep) {
	// Raised and ordinary tabs have different margins, so a size that treats the selected tab like
	// the others comes out wrong.
	enum { TAB_M = 3, RAISED_M = 5, END_M = 2, SEPARATOR = 4 };
	Gui g(400, 80);
	GUI::StyleBox tab(TAB_M, GUI::Color(1, 1, 1), GUI::Color(1, 1, 1), GUI::Color(1, 1, 1), false);
	g.skin.set_stylebox(GUI::SB_TABBAR_TAB, tab);
	g.skin.set_stylebox(GUI::SB_TABBAR_RAISED, GUI::StyleBox(RAISED_M, GUI::Color(2, 2, 2), GUI::Color(2, 2, 2), GUI::Color(2, 2, 2), false));
	g.skin.set_stylebox(GUI::SB_TABBAR_LEFT, GUI::StyleBox(END_M, GUI::Color(3, 3, 3), GUI::Color(3, 3, 3), GUI::Color(3, 3, 3), false));
	g.skin.set_stylebox(GUI::SB_TABBAR_RIGHT, GUI::StyleBox(END_M, GUI::Color(3, 3, 3), GUI::Color(3, 3, 3), GUI::Color(3, 3, 3), false));
	g.skin.set_constant(GUI::C_TABBAR_TAB_SEPARATOR, SEPARATOR);
	GUI::TabBar *bar = memnew(GUI::TabBar);
	g.root->add(bar);
	struct Tab {
		std::string text;
		bool visible;
	};
	std::vector<Tab> tabs;
	std::mt19937 rng(9);
	for (int step = 0; step < 700; step++) {
		int op = (int)(rng() % 5);
		if (op <= 1) {
			std::string text(1 + rng() % 6, (char)('a' + rng() % 26));
			bool front = op == 1;
			bar->add_tab(text.c_str(), front);
			tabs.insert(front ? tabs.begin() : tabs.end(), Tab{ text, true });
		} else if (op == 2 && !tabs.empty()) {
			int i = (int)(rng() % tabs.size());
			bool visible = rng() % 2 == 0;
			bar->set_tab_visible(i, visible);
			tabs[(size_t)i].visible = visible;
		} else if (op == 3) {
			// The index runs from -1 to one past the tab count, so selections outside the bar are
			// tried as well.
			bar->set_tab((int)(rng() % (tabs.size() + 3)) - 1);
		}
		ASSERT_EQ(bar->get_tab_count(), (int)tabs.size()) << "step " << step;
		// The left and right end boxes have two margins each, 8 pixels in all. With two visible
		// tabs, the first raised, the sum is 8 + 10 + 4 + 6 = 28 plus both text widths.
		int x = 4 * END_M;
		bool first = true;
		for (size_t i = 0; i < tabs.size(); i++) {
			if (!tabs[i].visible) {
				continue;
			}
			// A hidden tab adds neither its width nor a separator, so the gap is counted only
			// before a visible tab that follows another visible one.
			x += first ? 0 : SEPARATOR;
			first = false;
			// The selected tab is asked of the bar and not modelled; this test is about the size
			// that follows from it.
			bool raised = (int)i == bar->get_selected_tab();
			x += 2 * (raised ? RAISED_M : TAB_M) + g.painter.get_font_string_width(g.font, tabs[i].text.c_str());
			ASSERT_TRUE(bar->is_tab_visible((int)i)) << "step " << step << ", tab " << i;
		}
		ASSERT_EQ(bar->get_minimum_size().x, x) << "step " << step;
	}
	memdelete(bar);
}

// The painter's glyphs replaced, added and its font made anew between the
// adds: each minimum size is what the tabs measure with the glyphs of then.
TEST(TabBarAtScale, TheMinimumSizeFollowsThePainterFontsChangedUnderIt) {
	struct Change {
		const char *what;
		void (*apply)(Gui &p_g, std::mt19937 &p_rng);
	} changes[] = {
		{ "a glyph replaced", [](Gui &p_g, std::mt19937 &p_rng) {
			 int atlas = p_g.painter.create_bitmap(GUI::Point(20, 4), GUI::MODE_ALPHA_MASK);
			 unsigned int c = 'a' + p_rng() % 26;
			 // The new width, 1 to 19, fits the atlas of 20. Titles already in the bar may hold
			 // this letter, so their widths change after they were added.
			 p_g.painter.font_add_char(p_g.font, c, atlas, GUI::Rect(GUI::Point(), GUI::Point(1 + (int)(p_rng() % 19), 4)));
		 } },
		{ "a glyph the font lacked", [](Gui &p_g, std::mt19937 &p_rng) {
			 int atlas = p_g.painter.create_bitmap(GUI::Point(20, 4), GUI::MODE_ALPHA_MASK);
			 // These four characters also turn up in the titles below, so a title may be added
			 // before the font has a glyph for it.
			 p_g.painter.font_add_char(p_g.font, 0x100 + p_rng() % 4, atlas, GUI::Rect(GUI::Point(), GUI::Point(7, 4)));
		 } },
		{ "the font erased and made again", [](Gui &p_g, std::mt19937 &) {
			 p_g.painter.erase_font(p_g.font);
			 // The lowest free id: the same one, with the glyphs made anew.
			 ASSERT_EQ(make_block_font(p_g.painter), p_g.font);
		 } },
	};
	for (const Change &change : changes) {
		SCOPED_TRACE(change.what);
		Gui g(400, 80);
		GUI::TabBar *bar = memnew(GUI::TabBar);
		g.root->add(bar);
		std::vector<String> tabs;
		std::mt19937 rng(96);
		for (int step = 0; step < 300; step++) {
			// About one step in four changes the font before the add, so a width kept from an
			// earlier step would make the sum wrong.
			if (rng() % 4 == 0) {
				change.apply(g, rng);
			}
			String title;
			for (int n = 1 + (int)(rng() % 5); n > 0; n--) {
				title += (String::CharType)('a' + rng() % 26);
			}
			if (rng() % 3 == 0) {
				title += (String::CharType)(0x100 + rng() % 4);
			}
			bar->add_tab(title);
			tabs.push_back(title);
			// As the walk adds them up: each tab's box and title, the first
			// (selected) one raised, and a separator between neighbours.
			GUI::Painter &p = g.painter;
			int x = p.get_stylebox_min_size(bar->stylebox(GUI::SB_TABBAR_LEFT), false).x +
					p.get_stylebox_min_size(bar->stylebox(GUI::SB_TABBAR_RIGHT), false).x;
			// Every title is measured again with the painter's present glyphs, so nothing from an
			// earlier step enters the expected size.
			for (int i = 0; i < (int)tabs.size(); i++) {
				x += i ? bar->constant(GUI::C_TABBAR_TAB_SEPARATOR) : 0;
				x += p.get_stylebox_min_size(bar->stylebox(i == bar->get_selected_tab() ? GUI::SB_TABBAR_RAISED : GUI::SB_TABBAR_TAB), false).x;
				x += p.get_font_string_width(g.font, tabs[(size_t)i]);
			}
			ASSERT_EQ(bar->get_minimum_size().x, x) << "step " << step;
		}
		memdelete(bar);
	}
}

// ---- line editors ----

// Undo brings back the text before the last change that kept an undo text;
// a deleted character keeps the undo text it had.
TEST(LineEditAtScale, UndoAfterManyInsertionsGivesTheTextBeforeTheLastOne) {
	std::mt19937 rng(13);
	for (int round = 0; round < 60; round++) {
		Field f("");
		std::string text, undo;
		int cursor = 0;
		int steps = 1 + (int)(rng() % 300);
		for (int step = 0; step < steps; step++) {
			int op = (int)(rng() % 8);
			if (op <= 4) {
				std::string piece(1 + rng() % 3, (char)('a' + rng() % 26));
				f.edit->append_at_cursor(piece.c_str());
				// The undo text is the one before this insertion, so each insertion replaces the
				// copy made by the last one.
				undo = text;
				text.insert((size_t)cursor, piece);
				cursor += (int)piece.size();
			} else if (op == 5) {
				cursor = text.empty() ? 0 : (int)(rng() % (text.size() + 1));
				f.edit->set_cursor_pos(cursor);
			} else if (op == 6 && cursor > 0) {
				// Deletes the character before the cursor and leaves the undo text alone. After
				// "aa" then "b" are inserted and "b" is deleted, undo still gives "aa".
				f.edit->delete_char();
				text.erase((size_t)cursor - 1, 1);
				cursor--;
			} else if (op == 7 && rng() % 10 == 0) {
				f.edit->set_text("start");
				text = "start";
				// Setting the text makes the undo text empty whatever stood there before, and puts
				// the cursor at 0.
				undo = "";
				cursor = 0;
			}
			ASSERT_EQ(str(f.edit->get_text()), text) << "round " << round << " step " << step;
			ASSERT_EQ(f.edit->get_cursor_pos(), cursor) << "round " << round << " step " << step;
		}
		play(*f.edit, "C-z");
		ASSERT_EQ(str(f.edit->get_text()), undo) << "round " << round;
		// The cursor stays where it was unless the restored text is shorter, in which case it
		// moves to its end.
		ASSERT_EQ(f.edit->get_cursor_pos(), std::min(cursor, (int)undo.size())) << "round " << round;
		// A second undo brings back the same text: undo keeps no history.
		play(*f.edit, "C-z");
		ASSERT_EQ(str(f.edit->get_text()), undo) << "round " << round;
	}
}

TEST(LineEditAtScale, AThousandCharactersTypedOneByOneUndoToTheTextBeforeTheLast) {
	Field f("");
	std::string want;
	for (int i = 0; i < 1000; i++) {
		// In the script a quote followed by a character types that character, so each turn is a
		// separate insertion with its own undo text.
		play(*f.edit, std::string("\"") + (char)('a' + i % 26));
		want += (char)('a' + i % 26);
	}
	EXPECT_EQ(str(f.edit->get_text()), want);
	play(*f.edit, "C-z");
	// Undo takes back one character and not the whole run, which leaves 999 with the cursor behind
	// the last.
	EXPECT_EQ(str(f.edit->get_text()), want.substr(0, 999));
	EXPECT_EQ(f.edit->get_cursor_pos(), 999);
}

// ---- multi-line editors ----

// Undo brings back the text as it was at the last change that kept a copy
// (an append that saves, set_text after it empties the editor), whatever
// appends without a copy, line breaks, erasures and wrapping came after it.
TEST(TextEditAtScale, UndoGivesTheTextOfTheLastSaveAfterAnyRunOfChanges) {
	std::mt19937 rng(17);
	for (int round = 0; round < 40; round++) {
		Gui g(300, 200);
		GUI::TextEdit *edit = memnew(GUI::TextEdit);
		g.root->add(edit);
		g.layout();
		// Every second round wraps its lines; where a line is broken for display must not show up
		// in the text.
		edit->set_wrap(round % 2 == 1);
		// Until some change has kept a copy, undo must leave the text as it is.
		bool saved = false;
		std::string at_save = str(edit->get_text());
		int steps = 1 + (int)(rng() % 400);
		for (int step = 0; step < steps; step++) {
			int op = (int)(rng() % 10);
			if (op <= 4) {
				std::string piece(1 + rng() % 4, (char)('a' + rng() % 26));
				if (rng() % 4 == 0) {
					piece += rng() % 2 ? "\n" : " ";
				}
				// Some rounds save seldom, so that many changes follow one copy.
				bool save = rng() % (round % 3 == 0 ? 60 : 5) == 0;
				// The copy is taken before the append, so undo removes the appended piece along
				// with everything that came after it.
				if (save) {
					at_save = str(edit->get_text());
					saved = true;
				}
				edit->append_at_cursor(piece.c_str(), save);
			} else if (op == 5) {
				edit->set_row((int)(rng() % (unsigned)edit->get_row_count()));
				edit->set_col((int)(rng() % 8));
			} else if (op == 6) {
				edit->backspace_at_cursor();
			} else if (op == 7) {
				edit->delete_at_cursor();
			} else if (op == 8) {
				edit->newline_at_cursor();
			} else if (rng() % 20 == 0) {
				// Emptied first, then the text appended with a copy of the empty text.
				edit->set_text("fresh\ntext");
				// An emptied editor reads back as a single line break, so that is the text undo
				// must restore here.
				at_save = "\n";
				saved = true;
			}
		}
		std::string before_undo = str(edit->get_text());
		edit->key(0, KEY_z, true, false, KEY_MASK_CTRL);
		ASSERT_EQ(str(edit->get_text()), saved ? at_save : before_undo) << "round " << round << ", " << steps << " steps";
		// Undoing again must give the same text, because the first undo neither uses up the copy
		// nor swaps it with the text it replaced.
		edit->key(0, KEY_z, true, false, KEY_MASK_CTRL);
		ASSERT_EQ(str(edit->get_text()), saved ? at_save : before_undo) << "round " << round << ", undo twice";
		memdelete(edit);
	}
}

} // namespace
