// Tab bars: measuring, the raised tab and the titles where the strip's rules put them, selection by pointer and arrow keys, and the reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/tab_bar.h"

using GUI::Point;
using GUI::StyleBox;
using GUI::TabBar;
using namespace widget_test;

namespace {

// The boxes and the titles all differ in colour, so a single pixel tells which part of the strip
// was drawn there.
const GUI::Color LEFT(200, 0, 0), RIGHT(0, 0, 200), TAB(90, 90, 90), RAISED(0, 200, 0), FOCUS(255, 255, 255);
const GUI::Color TAB_FONT(10, 20, 30), RAISED_FONT(250, 240, 0), ROOT_BG(0, 0, 0);

// Margins of the boxes: each box's minimum size is twice its margin.
enum {
	LEFT_M = 2,
	RIGHT_M = 1,
	TAB_M = 3,
	// One more than the other tabs' margin, so raising a tab makes it 2 pixels wider and 2 higher;
	// the model must know the selection before it can place the tabs.
	RAISED_M = 4,
	SEPARATOR = 5,
	WIDTH = 200,
};

struct Bar {
	Gui g{ WIDTH, 60 };
	TabBar *bar = memnew(TabBar);
	// The model's copy of the tabs. A tab added to the bar after construction must be inserted
	// here too, or the indices no longer match.
	std::vector<std::string> titles;
	std::vector<std::string> signals;

	struct Log : SignalTarget {
		std::vector<std::string> *out = nullptr;
		void pre(int p_old) { out->push_back("pre " + std::to_string(p_old)); }
		void changed(int p_new) { out->push_back("changed " + std::to_string(p_new)); }
	} log;

	explicit Bar(std::vector<std::string> p_titles, int p_centered = 0) :
			titles(p_titles) {
		GUI::Skin &s = g.skin;
		s.set_stylebox(GUI::SB_ROOT_CONTAINER, StyleBox(0, ROOT_BG, ROOT_BG, ROOT_BG, false));
		s.set_stylebox(GUI::SB_TABBAR_LEFT, StyleBox(LEFT_M, LEFT, LEFT, LEFT, false));
		s.set_stylebox(GUI::SB_TABBAR_RIGHT, StyleBox(RIGHT_M, RIGHT, RIGHT, RIGHT, false));
		s.set_stylebox(GUI::SB_TABBAR_TAB, StyleBox(TAB_M, TAB, TAB, TAB, false));
		s.set_stylebox(GUI::SB_TABBAR_RAISED, StyleBox(RAISED_M, RAISED, RAISED, RAISED, false));
		s.set_stylebox(GUI::SB_TABBAR_FOCUS, StyleBox(1, FOCUS, FOCUS));
		s.set_color(GUI::COLOR_TABBAR_FONT, TAB_FONT);
		s.set_color(GUI::COLOR_TABBAR_FONT_RAISED, RAISED_FONT);
		s.set_constant(GUI::C_TABBAR_CENTERED, p_centered);
		s.set_constant(GUI::C_TABBAR_TAB_SEPARATOR, SEPARATOR);
		for (const std::string &t : titles) {
			bar->add_tab(t.c_str());
		}
		// Set before the signals are connected, as the log starts with a null pointer. Connecting
		// comes after the tabs are added, so the list holds only what happens from then on.
		log.out = &signals;
		bar->pre_tab_changed_signal.connect(Method1<int>(&log, &Log::pre));
		bar->tab_changed_signal.connect(Method1<int>(&log, &Log::changed));
		g.root->add(bar);
		g.layout();
	}

	int text_width(const std::string &p_text) const {
		int w = 0;
		for (char c : p_text) {
			w += advance((unsigned char)c);
		}
		return w;
	}
	int box_margin(int p_index) const { return p_index == bar->get_selected_tab() ? RAISED_M : TAB_M; }
	int tab_width(int p_index) const { return 2 * box_margin(p_index) + text_width(titles[p_index]); }
	int tab_height(int p_index) const { return 2 * box_margin(p_index) + FONT_HEIGHT; }
	// The raised height counts even when no tab is raised or all are hidden, so selecting and
	// hiding leave the bar's height alone; only a bar with no tabs at all is 0 high.
	int height() const { return titles.empty() ? 0 : 2 * RAISED_M + FONT_HEIGHT; }

	// The strip's model: each visible tab's left edge, -1 for hidden ones; r_end is where the right box starts.
	std::vector<int> model_x(int *r_end = nullptr) const {
		int run = 0;
		bool first = true;
		for (int i = 0; i < (int)titles.size(); i++) {
			if (bar->is_tab_visible(i)) {
				run += (first ? 0 : SEPARATOR) + tab_width(i);
				first = false;
			}
		}
		// With the titles ab, cde and f and the first raised, the run is 20 + 5 + 24 + 5 + 12 =
		// 66. From the left the tabs start at 4, 29 and 58 and the right box at 70; centred, the
		// first starts at (200 - 66) / 2 = 67. The end boxes' minimum sizes do not enter the
		// centring.
		int x = g.skin.get_constant(GUI::C_TABBAR_CENTERED) ? (WIDTH - run) / 2 : 2 * LEFT_M;
		std::vector<int> out;
		first = true;
		for (int i = 0; i < (int)titles.size(); i++) {
			if (!bar->is_tab_visible(i)) {
				out.push_back(-1);
				continue;
			}
			// The gap comes before each visible tab but the first, so a hidden tab gives up its
			// width and one gap, wherever it stands.
			x += first ? 0 : SEPARATOR;
			first = false;
			out.push_back(x);
			x += tab_width(i);
		}
		if (r_end) {
			*r_end = x;
		}
		return out;
	}

	void press(int p_x) {
		g.window.mouse_button(Point(p_x, height() - 1), GUI::BUTTON_LEFT, true, 0);
		g.window.mouse_button(Point(p_x, height() - 1), GUI::BUTTON_LEFT, false, 0);
	}
	void key(unsigned long p_code) {
		g.window.key(0, p_code, true, false, 0);
		g.window.key(0, p_code, false, false, 0);
	}
	void draw() {
		g.layout();
		g.draw();
	}
};

TEST(TabBar, MinimumSizeCountsTheEndBoxesAndTheVisibleTabs) {
	Bar empty({});
	EXPECT_EQ(empty.bar->get_minimum_size(), Point(2 * LEFT_M + 2 * RIGHT_M, 0));
	Bar b({ "ab", "cde", "f" });
	EXPECT_EQ(b.bar->get_minimum_size(), Point(2 * LEFT_M + 2 * RIGHT_M + 20 + SEPARATOR + 24 + SEPARATOR + 12, 2 * RAISED_M + FONT_HEIGHT));
	// Takes away the tab's 24 and one gap of 5, from 72 to 43.
	b.bar->set_tab_visible(1, false);
	EXPECT_EQ(b.bar->get_minimum_size().x, 2 * LEFT_M + 2 * RIGHT_M + 20 + SEPARATOR + 12);
	for (int i = 0; i < 3; i++) {
		b.bar->set_tab_visible(i, false);
	}
	EXPECT_EQ(b.bar->get_minimum_size(), Point(2 * LEFT_M + 2 * RIGHT_M, 2 * RAISED_M + FONT_HEIGHT));
}

// Checks every tab of the strip against the model: box colour, bottom edge, title colour and place.
void expect_strip(Bar &p_bar, const char *p_case) {
	p_bar.draw();
	const ImagePainter &p = p_bar.g.painter;
	int end = 0;
	std::vector<int> xs = p_bar.model_x(&end);
	int h = p_bar.height();
	for (int i = 0; i < (int)xs.size(); i++) {
		if (xs[i] < 0) {
			continue;
		}
		bool raised = i == p_bar.bar->get_selected_tab();
		// The tabs share the bottom edge: the raised one starts at row 0, the others 2 pixels
		// lower. That is why the pixel above a tab is looked at only when y is positive.
		int x = xs[i], w = p_bar.tab_width(i), th = p_bar.tab_height(i), y = h - th;
		GUI::Color box = raised ? RAISED : TAB;
		std::string what = std::string(p_case) + " tab " + std::to_string(i);
		EXPECT_EQ(p.pixel(x, y), box) << what;
		EXPECT_EQ(p.pixel(x + w - 1, h - 1), box) << what;
		if (y > 0) {
			EXPECT_NE(p.pixel(x, y - 1), box) << what;
		}
		int m = p_bar.box_margin(i);
		int glyph_y = y + m + GLYPH_TOP;
		// Four pixels fix the title's place: its first and last columns carry the font colour, the
		// columns just outside them the box colour. A title shifted sideways by one pixel fails at
		// least one of them.
		EXPECT_EQ(p.pixel(x + m, glyph_y), raised ? RAISED_FONT : TAB_FONT) << what;
		EXPECT_EQ(p.pixel(x + m - 1, glyph_y), box) << what;
		EXPECT_EQ(p.pixel(x + m + p_bar.text_width(p_bar.titles[i]) - 1, glyph_y + GLYPH_ROWS - 1), raised ? RAISED_FONT : TAB_FONT) << what;
		EXPECT_EQ(p.pixel(x + m + p_bar.text_width(p_bar.titles[i]), glyph_y), box) << what;
	}
	int first = -1;
	for (int x : xs) {
		if (x >= 0) {
			first = x;
			break;
		}
	}
	if (first > 0) {
		EXPECT_EQ(p.pixel(first - 1, h - 1), LEFT) << p_case;
	}
	EXPECT_EQ(p.pixel(end, 0), RIGHT) << p_case;
	EXPECT_EQ(p.pixel(WIDTH - 1, h - 1), RIGHT) << p_case;
}

TEST(TabBar, TheSelectedTabIsRaisedAndEveryTabStandsOnTheBottomEdge) {
	for (int centered = 0; centered < 2; centered++) {
		Bar b({ "ab", "cde", "f", "WW" }, centered);
		expect_strip(b, centered ? "centred" : "left");
		b.bar->set_tab(2);
		expect_strip(b, centered ? "centred, third raised" : "third raised");
		b.bar->set_tab_visible(1, false);
		expect_strip(b, centered ? "centred, second hidden" : "second hidden");
		b.bar->set_tab(9); // no tab raised
		expect_strip(b, centered ? "centred, none raised" : "none raised");
	}
}

TEST(TabBar, AnEmptyCentredBarSplitsIntoItsEndBoxes) {
	Bar b({}, 1);
	// Without tabs the bar would be 0 high and have no pixels to look at. The run is 0, so the two
	// boxes meet at 200 / 2 = 100.
	b.bar->set_minimum_size(Point(0, 10));
	b.bar->check_minimum_size();
	b.draw();
	int start = (WIDTH - 0) / 2;
	EXPECT_EQ(b.g.painter.pixel(start - 1, 5), LEFT);
	EXPECT_EQ(b.g.painter.pixel(start, 5), RIGHT);
}

TEST(TabBar, TheFocusBoxIsDrawnOverTheRaisedTabOnly) {
	Bar b({ "ab", "cde" });
	b.bar->get_focus();
	b.draw();
	std::vector<int> xs = b.model_x();
	EXPECT_EQ(b.g.painter.pixel(xs[0], 0), FOCUS);
	// The focus box is a frame one pixel thick, so just inside it the raised tab's own colour
	// remains.
	EXPECT_EQ(b.g.painter.pixel(xs[0] + 1, 1), RAISED);
	EXPECT_EQ(b.g.painter.pixel(xs[1], b.height() - b.tab_height(1)), TAB);
}

TEST(TabBar, PressesSelectTheTabUnderThePointerAsLastDrawn) {
	Bar b({ "ab", "cde", "f" });
	b.draw();
	// Taken once, with the first tab raised: 4, 29 and 58, the right box at 70. Each new selection
	// moves 2 pixels of width between tabs: with the second raised it starts at 27, with the third
	// raised that one starts at 56, while the right box stays at 70.
	std::vector<int> xs = b.model_x();
	const struct {
		int x;
		int selects; // -1: nothing
	} cases[] = {
		{ xs[0] - 1, -1 }, // the left box
		{ xs[1] + 2, 1 },
		{ xs[1] - 1, -1 }, // the gap before the second tab
		{ xs[2], 2 },
		{ xs[2] + b.tab_width(2) - 1, 2 }, // the selection is already there
		{ xs[2] + b.tab_width(2), -1 }, // the right box
		{ xs[0], 0 },
	};
	int selected = 0;
	std::vector<std::string> expect;
	for (const auto &c : cases) {
		// Presses are matched against the edges kept from the last drawing, so the strip is drawn
		// again after each possible change of selection.
		b.draw();
		b.press(c.x);
		if (c.selects >= 0 && c.selects != selected) {
			expect.push_back("pre " + std::to_string(selected));
			expect.push_back("changed " + std::to_string(c.selects));
			selected = c.selects;
		}
		EXPECT_EQ(b.bar->get_selected_tab(), selected) << c.x;
	}
	EXPECT_EQ(b.signals, expect);
	// Any button counts, and only presses.
	b.draw();
	// Row 1 lies above the second tab, which starts at row 2 while the first is raised, and still
	// that tab is selected: only x counts.
	b.g.window.mouse_button(Point(b.model_x()[1] + 1, 1), GUI::BUTTON_RIGHT, true, 0);
	EXPECT_EQ(b.bar->get_selected_tab(), 1);
}

TEST(TabBar, BeforeTheFirstDrawingEveryTabSpansFromTheLeftEdge) {
	Gui g;
	// Not a Bar, whose constructor lays the window out. In a drawn strip x = 3 belongs to the left
	// box.
	TabBar *b = memnew(TabBar);
	b->add_tab("ab");
	b->add_tab("cde");
	b->set_tab_visible(0, false);
	g.root->add(b);
	// Not laid out or drawn: the recorded edges are all 0, and the first visible tab holds x = 3.
	b->mouse_button(Point(3, 0), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(b->get_selected_tab(), 1);
}

TEST(TabBar, ArrowKeysStepOverHiddenTabsAndAreAlwaysConsumed) {
	// Steps: 'l' Left, 'r' Right; every tab but those listed as hidden is visible.
	const struct {
		int start;
		std::vector<int> hidden;
		const char *keys;
		int selected;
	} cases[] = {
		{ 0, {}, "r", 1 },
		{ 0, {}, "rrrr", 3 },
		{ 3, {}, "r", 3 },
		{ 0, {}, "l", 0 },
		{ 3, { 1, 2 }, "l", 0 },
		{ 0, { 1, 2 }, "r", 3 },
		{ 2, { 3 }, "r", 2 },
		{ 1, { 0 }, "l", 1 },
		{ 0, {}, "rrl", 1 },
	};
	for (const auto &c : cases) {
		Bar b({ "a", "b", "c", "d" });
		b.bar->set_tab(c.start);
		for (int h : c.hidden) {
			b.bar->set_tab_visible(h, false);
		}
		for (const char *k = c.keys; *k; k++) {
			// Consumed even when the selection cannot move, as at either end or with nothing
			// visible beyond.
			EXPECT_TRUE(b.bar->key(0, *k == 'l' ? GUI::KEY_LEFT : GUI::KEY_RIGHT, true, false, 0)) << c.keys;
		}
		EXPECT_EQ(b.bar->get_selected_tab(), c.selected) << c.start << " " << c.keys;
	}
	Bar b({ "a", "b" });
	EXPECT_FALSE(b.bar->key(0, GUI::KEY_LEFT, false, false, 0));
	EXPECT_FALSE(b.bar->key(0, GUI::KEY_UP, true, false, 0));
	// Through the window, with the focus on the bar.
	b.bar->get_focus();
	b.key(GUI::KEY_RIGHT);
	EXPECT_EQ(b.bar->get_selected_tab(), 1);
	EXPECT_EQ(b.signals, (std::vector<std::string>{ "pre 0", "changed 1" }));
}

TEST(TabBar, SelectionIsOnlyAnIndex) {
	Bar b({ "a", "b" });
	b.bar->select_tab(0);
	EXPECT_TRUE(b.signals.empty());
	// No tab has index 5, yet it is taken and announced. set_tab stores an index too, but
	// announces nothing.
	b.bar->select_tab(5);
	EXPECT_EQ(b.signals, (std::vector<std::string>{ "pre 0", "changed 5" }));
	b.signals.clear();
	b.bar->set_tab(0);
	EXPECT_TRUE(b.signals.empty());
	EXPECT_EQ(b.bar->get_selected_tab(), 0);
	// A tab added at the front takes the raised place of index 0.
	b.bar->add_tab("new", true);
	EXPECT_EQ(b.bar->get_tab_count(), 3);
	// The selection stays at 0, so the new tab is the raised one and the former first becomes an
	// ordinary tab; the model follows once its titles do.
	b.titles.insert(b.titles.begin(), "new");
	expect_strip(b, "front");
	EXPECT_EQ(str(b.bar->get_type()), "TabBar");
}

TEST(TabBar, IndicesWithoutATabAreReported) {
	Bar b({ "a", "b" });
	test_support::ReportCapture capture;
	b.bar->set_tab_visible(2, false);
	b.bar->set_tab_visible(-1, false);
	EXPECT_FALSE(b.bar->is_tab_visible(7));
	EXPECT_TRUE(b.bar->is_tab_visible(1));
	// One report for each of the indices 2, -1 and 7; the query for tab 1 adds none.
	ASSERT_EQ(capture.reports().size(), 3u);
	for (const test_support::Report &r : capture.reports()) {
		EXPECT_NE(r.text.find("INVALID TAB"), std::string::npos) << r.text;
		EXPECT_NE(r.text.find("gui/widgets/tab_bar"), std::string::npos) << r.text;
	}
	EXPECT_TRUE(b.bar->is_tab_visible(0));
}

TEST(TabBar, ArrowKeysFromAFarIndexReportAndEndAtOnce) {
	// From 2 Left reaches 1 and from -1 Right reaches 0 in one step, without a report. From
	// farther off the key lands on the nearest tab in its direction, with a report: 2147483647 and
	// Left give 1. With no tab in that direction the index stays, and from 2147483647 adding 1 for
	// Right would overflow an int.
	const struct {
		int start;
		GUI::KeyCode key;
		int selected;
		bool reported;
	} cases[] = {
		{ 2147483647, GUI::KEY_LEFT, 1, true },
		{ 2, GUI::KEY_LEFT, 1, false },
		{ 2147483647, GUI::KEY_RIGHT, 2147483647, true },
		{ -2147483647 - 1, GUI::KEY_RIGHT, 0, true },
		{ -1, GUI::KEY_RIGHT, 0, false },
		{ -5, GUI::KEY_LEFT, -5, true },
	};
	for (const auto &c : cases) {
		Bar b({ "a", "b" });
		b.bar->set_tab(c.start);
		test_support::ReportCapture capture;
		// Stepping one index at a time from 2147483647 down to 1 would take some two billion
		// rounds, so the key has to get there without walking.
		EXPECT_TRUE(b.bar->key(0, c.key, true, false, 0));
		EXPECT_EQ(b.bar->get_selected_tab(), c.selected) << c.start;
		EXPECT_EQ(!capture.reports().empty(), c.reported) << c.start;
	}
}

} // namespace
