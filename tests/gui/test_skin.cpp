// Skin tables: sizes, names, bounds, lookups by name (against a walk, through renames) and the default theme's values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/skin.h"
#include "gui/gui_test_support.h"

using GColor = GUI::Color;
using GUI::Skin;
using GUI::StyleBox;

namespace {

// Asking for fewer entries than the built-in ones has no effect: 10 for each table still gives 80,
// 56, 26, 17 and 43. A new built-in entry changes the number here and the out-of-range indices
// used below.
TEST(Skin, CountsAreRaisedToTheBuiltInEntries) {
	Skin small(10, 10, 10, 10, 10);
	EXPECT_EQ(small.get_stylebox_count(), 80);
	EXPECT_EQ(small.get_constant_count(), 56);
	EXPECT_EQ(small.get_bitmap_count(), 26);
	EXPECT_EQ(small.get_font_count(), 17);
	EXPECT_EQ(small.get_color_count(), 43);
	Skin big(100);
	EXPECT_EQ(big.get_stylebox_count(), 100);
	EXPECT_EQ(big.get_stylebox(90).mode, StyleBox::MODE_NONE);
	EXPECT_EQ(big.find_stylebox(""), 80);
}

TEST(Skin, FindersIgnoreCaseAndNeedThePrefix) {
	Skin s;
	EXPECT_EQ(s.find_stylebox("sb_button_normal"), 8);
	EXPECT_EQ(s.find_color("COLOR_KNOB_HANDLE"), 42);
	EXPECT_EQ(s.find_font("TOOLTIP"), -1);
	EXPECT_EQ(s.find_bitmap("BITMAP_BUTTON_DISABLED"), 22);
	EXPECT_EQ(s.find_constant("C_SPINBOX_LINE_EDIT_MIN_WIDTH"), 55);
}

// Each index read is one past the last built-in entry, such as 17 for fonts numbered 0 to 16. The
// fallback differs by table: 0 for a font or constant, -1 for a bitmap, MODE_NONE for a style box
// and opaque black for a colour.
TEST(Skin, OutOfRangeReadsGiveFixedFallbacksAndWritesAreIgnored) {
	Skin s;
	EXPECT_EQ(s.get_font(17), 0);
	EXPECT_EQ(s.get_bitmap(26), -1);
	EXPECT_EQ(s.get_constant(56), 0);
	EXPECT_EQ(s.get_stylebox(80).mode, StyleBox::MODE_NONE);
	EXPECT_EQ(s.get_color(43), GColor(0, 0, 0, 255));
	s.set_constant(56, 7);
	s.set_constant(-1, 7);
	s.set_color_name(-1, "x");
	EXPECT_EQ(s.find_color("x"), -1);
	EXPECT_EQ(s.get_constant(56), 0);
}

// Index 8 is built in and index 80 is the first extra one. Both have their name and contents
// changed, so the test tells a reset of the built-in range from a reset of the whole table.
TEST(Skin, SetDefaultRestoresBuiltInEntriesAndKeepsExtraOnes) {
	Skin s(100);
	s.set_constant(GUI::C_LABEL_MARGIN, 7);
	s.set_stylebox_name(8, "renamed");
	s.set_stylebox(8, StyleBox(9, GColor(1, 2, 3), GColor(4, 5, 6), GColor(7, 8, 9)));
	StyleBox extra(4, GColor(1, 1, 1), GColor(2, 2, 2), GColor(3, 3, 3));
	s.set_stylebox(80, extra);
	s.set_stylebox_name(80, "mine");
	s.set_default();
	EXPECT_EQ(s.get_constant(GUI::C_LABEL_MARGIN), 3);
	EXPECT_EQ(s.find_stylebox("SB_BUTTON_NORMAL"), 8);
	EXPECT_EQ(s.get_stylebox(8).flat.margin, 2);
	EXPECT_EQ(s.get_stylebox(8).flat.center, GColor(150, 150, 150));
	EXPECT_EQ(s.get_stylebox(80).flat.margin, 4);
	EXPECT_EQ(s.find_stylebox("mine"), 80);
}

TEST(DefaultTheme, ValuesOfTheBuiltInEntries) {
	Skin s;
	EXPECT_EQ(s.get_constant(GUI::C_COMBOBOX_POPUP_MAX_HEIGHT), 200);
	EXPECT_EQ(s.get_constant(GUI::C_LINE_EDIT_MIN_WIDTH), 70);
	EXPECT_EQ(s.get_constant(GUI::C_KNOB_SIZE), 48);
	EXPECT_EQ(s.get_color(GUI::COLOR_LINE_EDIT_SELECTION), GColor(70, 100, 255, 255));
	EXPECT_EQ(s.get_color(GUI::COLOR_WINDOWTOP_FONT), GColor(255, 255, 255));
	EXPECT_EQ(s.get_color(GUI::COLOR_LABEL_FONT_SHADOW), GColor(170, 170, 170));
	EXPECT_EQ(s.get_color(GUI::COLOR_KNOB_BG), GColor(110, 110, 110));
	EXPECT_EQ(s.get_color(GUI::COLOR_TREE_GRID), GColor(200, 200, 200));
	EXPECT_EQ(s.get_bitmap(GUI::BITMAP_UPDOWN), 0);
	EXPECT_EQ(s.get_bitmap(GUI::BITMAP_BUTTON_DISABLED), -1);
	for (int f = 0; f < GUI::FONT_MAX; f++) {
		EXPECT_EQ(s.get_font(f), 0) << f;
	}
	// This box keeps its blend flag although it draws no centre. With a margin of 1 the flag never
	// shows in the pixels, so it is read here directly.
	const StyleBox &tree_focus = s.get_stylebox(GUI::SB_TREE_FOCUS);
	EXPECT_EQ(tree_focus.mode, StyleBox::MODE_FLAT);
	EXPECT_TRUE(tree_focus.flat.blend);
	EXPECT_FALSE(tree_focus.draw_center);
	const StyleBox &popup = s.get_stylebox(GUI::SB_POPUP_BG);
	EXPECT_EQ(popup.flat.margin, 2);
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(popup.margins[m], 10);
	}
	for (int i = 0; i < GUI::SB_MAX; i++) {
		EXPECT_EQ(s.get_stylebox(i).bitmap, -1) << i;
	}
}

class CountingSkin : public Skin {
public:
	int extras = 0;
	void set_default_extra() override { extras++; }
};

TEST(Skin, SetDefaultEndsWithTheExtraHook) {
	CountingSkin s;
	EXPECT_EQ(s.extras, 0); // the constructor's call reaches the base
	s.set_default();
	EXPECT_EQ(s.extras, 1);
}

} // namespace

namespace {

// The first entry whose name equals the asked one with a to z taken as capitals, by a walk.
int walk_find(const std::vector<std::string> &p_names, const std::string &p_name) {
	// Folds bytes, not characters: both bytes of a UTF-8 é fall outside a to z and stay as they
	// are, so é and É remain different letters.
	auto fold = [](std::string s) {
		for (char &c : s) {
			if (c >= 'a' && c <= 'z') {
				c = (char)(c - 'a' + 'A');
			}
		}
		return s;
	};
	for (size_t i = 0; i < p_names.size(); i++) {
		if (fold(p_names[i]) == fold(p_name)) {
			return (int)i;
		}
	}
	return -1;
}

// Renames at random among a few names differing in case (and one outside a to z), then
// asks every name in every case of every table, against the walk.
TEST(Skin, LookupsByNameAfterRenamesFindTheFirstMatchAsAWalkDoes) {
	// Ten spellings that fold to seven names, so a table of 120 entries must hold duplicates and
	// the lowest index has to win. The hex escapes end where they do because t and T are not hex
	// digits.
	const char *const pool[] = { "alpha", "ALPHA", "Alpha", "beta", "b\xc3\xa9ta", "B\xc3\x89TA", "", "gamma_1", "GAMMA_1", "x" };
	const int pool_size = (int)(sizeof(pool) / sizeof(pool[0]));
	// 120 is above each built-in count, the largest being 80, so the five tables have the same
	// length and one count serves them all.
	Skin s(120, 120, 120, 120, 120);
	const int count = 120;
	unsigned seed = 12345;
	auto next = [&seed](int p_bound) {
		// The fixed seed repeats the same renames on each run. Unsigned arithmetic may wrap, and
		// the shift drops the low bits, which have short cycles in a generator of this kind. The
		// result is 0 to p_bound - 1.
		seed = seed * 1103515245u + 12345u;
		return (int)((seed >> 8) % (unsigned)p_bound);
	};
	std::vector<std::vector<std::string> > model(5, std::vector<std::string>(count));
	auto set_name = [&s](int p_table, int p_index, const String &p_name) {
		switch (p_table) {
			case 0: s.set_stylebox_name(p_index, p_name); break;
			case 1: s.set_constant_name(p_index, p_name); break;
			case 2: s.set_bitmap_name(p_index, p_name); break;
			case 3: s.set_font_name(p_index, p_name); break;
			default: s.set_color_name(p_index, p_name); break;
		}
	};
	auto find = [&s](int p_table, const String &p_name) {
		switch (p_table) {
			case 0: return s.find_stylebox(p_name);
			case 1: return s.find_constant(p_name);
			case 2: return s.find_bitmap(p_name);
			case 3: return s.find_font(p_name);
			default: return s.find_color(p_name);
		}
	};
	// Every entry renamed first, so that the model knows every name.
	for (int t = 0; t < 5; t++) {
		for (int i = 0; i < count; i++) {
			model[t][i] = pool[next(pool_size)];
			set_name(t, i, String::utf8(model[t][i].c_str()));
		}
	}
	for (int step = 0; step < 3000; step++) {
		int t = next(5);
		int i = next(count + 2) - 1; // -1 and count: outside the table, ignored
		std::string name = pool[next(pool_size)];
		set_name(t, i, String::utf8(name.c_str()));
		// The model leaves out the writes that the skin must ignore: next(122) - 1 runs from -1 to
		// 120.
		if (i >= 0 && i < count) {
			model[t][i] = name;
		}
		// Asking after every single rename catches a lookup left stale by it, for instance when
		// the first of two matches is renamed and the second must now be found.
		for (int k = 0; k < pool_size; k++) {
			ASSERT_EQ(find(t, String::utf8(pool[k])), walk_find(model[t], pool[k])) << "table " << t << " step " << step << " name " << pool[k];
		}
	}
}

} // namespace
