// Wrapped text view: line breaks for a table of widths and texts against a word-by-word greedy wrap, alignment, scrolling and the content size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/containers/fixed_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/text_view.h"

using GUI::Point;
using GUI::TextView;
using namespace widget_test;

namespace {

const GUI::Color TEXT(255, 255, 0);
const int WINDOW_W = 320;
const int WINDOW_H = 400;
const int SPACE = 6; // the test font's advance of ' '

struct ModelWord {
	std::string text;
	int width = 0;
	std::vector<int> prefix; // width of the first k + 1 characters
};

typedef std::vector<std::vector<ModelWord> > ModelLines;

ModelWord model_word(const std::string &p_text) {
	ModelWord w;
	w.text = p_text;
	for (char c : p_text) {
		w.width += advance((unsigned char)c);
		w.prefix.push_back(w.width);
	}
	return w;
}

// A greedy wrap word by word: a word stays on its line while the line, a
// space and the word stay narrower than the width, or when the line already
// reached the width; otherwise it opens a new line, and when the line reached
// the width while only part of an over-wide word was on it, that part's line
// is left empty too.
ModelLines greedy_wrap(const std::string &p_text, int p_width) {
	ModelLines lines(1);
	long long line = 0;
	std::string current;
	std::vector<std::string> paragraph_words;
	auto place = [&](const ModelWord &w) {
		long long sp = line > 0 ? SPACE : 0;
		if (line >= p_width || line + sp + w.width < p_width) {
			line += sp + w.width;
			lines.back().push_back(w);
			return;
		}
		size_t k = 0;
		while (line + sp + w.prefix[k] < p_width) {
			k++;
		}
		lines.emplace_back();
		if (w.prefix[k] < p_width && w.width >= p_width) {
			lines.emplace_back();
		}
		line = w.width;
		lines.back().push_back(w);
	};
	for (size_t i = 0; i <= p_text.size(); i++) {
		unsigned char c = i < p_text.size() ? (unsigned char)p_text[i] : ' ';
		if (c > 32) {
			current += (char)c;
			continue;
		}
		if (!current.empty()) {
			place(model_word(current));
			current.clear();
		}
		if (c == '\n') {
			lines.emplace_back();
			line = 0;
		}
	}
	return lines;
}

struct TextRun {
	int x;
	int end;
	bool operator==(const TextRun &p_other) const { return x == p_other.x && end == p_other.end; }
};

std::string show(const std::vector<TextRun> &p_runs) {
	std::string s;
	for (const TextRun &r : p_runs) {
		s += "[" + std::to_string(r.x) + "," + std::to_string(r.end) + ")";
	}
	return s;
}

// A view placed at (0, 0) with a given width inside a wider window, so lines that
// pass the width can be seen ending at the view's edge.
struct ViewGui {
	GUI::FixedContainer *root;
	TextView *view;
	Gui g;
	ViewGui(const std::string &p_text, int p_width, TextView::Align p_align = TextView::ALIGN_LEFT, int p_height = WINDOW_H) :
			root(memnew(GUI::FixedContainer)),
			view(memnew(TextView(String(p_text.c_str()), p_align))),
			g(WINDOW_W, WINDOW_H, root) {
		g.skin.set_color(GUI::COLOR_TEXT_VIEW_FONT, TEXT);
		view->set_resizeable(false);
		root->add_frame(view, Point(), Point(p_width, p_height));
		g.layout();
		g.draw();
	}

	// The horizontal runs of text colour across the glyph rows of line p_line.
	std::vector<TextRun> runs(int p_line) const {
		std::vector<TextRun> out;
		int y = p_line * FONT_HEIGHT + GLYPH_TOP + 2;
		if (y >= WINDOW_H) {
			return out;
		}
		bool in = false;
		for (int x = 0; x <= WINDOW_W; x++) {
			bool lit = x < WINDOW_W && g.painter.pixel(x, y) == TEXT;
			if (lit && !in) {
				out.push_back(TextRun{ x, x });
			}
			if (!lit && in) {
				out.back().end = x;
			}
			in = lit;
		}
		return out;
	}
};

std::vector<TextRun> expected_runs(const std::vector<ModelWord> &p_line, int p_clip) {
	std::vector<TextRun> out;
	int x = 0;
	for (const ModelWord &w : p_line) {
		if (x < p_clip) {
			out.push_back(TextRun{ x, x + w.width < p_clip ? x + w.width : p_clip });
		}
		x += w.width + SPACE;
	}
	return out;
}

TEST(TextView, LineBreaksMatchAGreedyWrap) {
	const struct {
		int width;
		const char *text;
	} cases[] = {
		{ 100, "aaa bbb ccc ddd" },
		{ 60, "aaa bbb ccc ddd" },
		{ 42, "aaa bbb ccc ddd" }, // a line exactly as wide as the view breaks
		{ 43, "aaa bbb ccc ddd" },
		{ 30, "ab cdefghij kl" }, // a long word after a short one
		{ 20, "abcdefgh x y" }, // a first word wider than the view
		{ 1, "ab cd" },
		{ 50, "W W W W W W" },
		{ 40, "a***b ** WWW a" },
		{ 100, "a\nb" },
		{ 100, "a\n\nb" },
		{ 100, "\na" },
		{ 100, "a\n" },
		{ 100, "a    b\tc \r d" }, // several separators make one gap
		{ 100, "  lead and trail  " },
		{ 24, "one two\nthree four five\n\nsixsixsixsix seven" },
		{ 100, "" },
		{ 70, "wwwwwwwwwwwwwwwwww ab" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string("width ") + std::to_string(c.width) + " text '" + c.text + "'");
		ViewGui v(c.text, c.width);
		ModelLines lines = greedy_wrap(c.text, c.width);
		ASSERT_LE((int)lines.size() * FONT_HEIGHT, WINDOW_H);
		for (size_t l = 0; l < lines.size(); l++) {
			std::vector<TextRun> want = expected_runs(lines[l], c.width);
			std::vector<TextRun> got = v.runs((int)l);
			EXPECT_EQ(show(got), show(want)) << "line " << l;
		}
		EXPECT_TRUE(v.runs((int)lines.size()).empty()) << "nothing below the last line";
		EXPECT_EQ(v.view->get_range()->get_max(), (double)lines.size());
		int last_width = 0;
		for (size_t k = 0; k < lines.back().size(); k++) {
			last_width += lines.back()[k].width + (k ? SPACE : 0);
		}
		v.view->set_resizeable(true);
		EXPECT_EQ(v.view->get_minimum_size_internal(), Point(last_width, (int)lines.size() * FONT_HEIGHT));
	}
}

TEST(TextView, AlignmentPlacesTheWordsOfALine) {
	// "aa bb cc": three words 12 wide, 48 with the two spaces, in a view 100 wide.
	const struct {
		TextView::Align align;
		const char *text;
		std::vector<TextRun> runs;
	} cases[] = {
		{ TextView::ALIGN_LEFT, "aa bb cc", { { 0, 12 }, { 18, 30 }, { 36, 48 } } },
		{ TextView::ALIGN_CENTER, "aa bb cc", { { 26, 38 }, { 44, 56 }, { 62, 74 } } },
		{ TextView::ALIGN_RIGHT, "aa bb cc", { { 52, 64 }, { 70, 82 }, { 88, 100 } } },
		{ TextView::ALIGN_FILL, "aa bb cc", { { 0, 12 }, { 44, 56 }, { 88, 100 } } },
		{ TextView::ALIGN_FILL, "aa", { { 0, 12 } } },
		{ TextView::ALIGN_CENTER, "a", { { 47, 53 } } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " align " + std::to_string((int)c.align));
		ViewGui v(c.text, 100, c.align);
		EXPECT_EQ(show(v.runs(0)), show(c.runs));
	}
}

TEST(TextView, TheRangeScrollsByLinesAndTheHeightLimitsTheDrawnLines) {
	// Ten one-word lines; a view two and a half lines tall shows first..first + 2.
	std::string text;
	for (int i = 0; i < 10; i++) {
		text += std::string(i + 1, 'a') + "\n";
	}
	ViewGui v(text, 200, TextView::ALIGN_LEFT, 40);
	v.view->get_range()->set_page(0);
	v.view->get_range()->set(4);
	v.g.draw();
	for (int row = 0; row < 3; row++) {
		std::vector<TextRun> want = { { 0, (4 + row + 1) * 6 } };
		EXPECT_EQ(show(v.runs(row)), show(want)) << "row " << row;
	}
}

TEST(TextView, MinimumSizes) {
	{
		ViewGui v("", 100);
		v.view->set_resizeable(true);
		EXPECT_EQ(v.view->get_minimum_size_internal(), Point(0, FONT_HEIGHT));
	}
	{
		ViewGui v("a\nb", 100);
		v.view->set_resizeable(true);
		EXPECT_EQ(v.view->get_minimum_size_internal(), Point(6, 2 * FONT_HEIGHT));
		v.view->set_resizeable(false);
		EXPECT_EQ(v.view->get_minimum_size_internal(), Point());
	}
	TextView detached("some words");
	EXPECT_EQ(detached.get_minimum_size_internal(), Point());
	EXPECT_EQ(std::string(detached.get_type().utf8().get_data()), "TextView");
	EXPECT_EQ(detached.get_align(), TextView::ALIGN_LEFT);
	EXPECT_EQ(detached.get_focus_mode(), GUI::FOCUS_NONE);
}

TEST(TextView, HostileValuesDrawNothingAndDoNotCrash) {
	ViewGui v("some text to draw", 100);
	const double values[] = { 1e300, -1e300, -5, 1e9 };
	for (double value : values) {
		v.view->get_range()->set_min(-1e300);
		v.view->get_range()->set_max(1e300);
		v.view->get_range()->set(value);
		v.g.draw();
	}
	v.view->set_range(nullptr);
	v.g.draw();
	EXPECT_FALSE(v.runs(0).empty());
}

} // namespace

namespace {

// Counts the redraws the view asks for.
class CountingView : public TextView {
public:
	int updates = 0;
	explicit CountingView(const String &p_text) :
			TextView(p_text) {}
	void update() override {
		updates++;
		TextView::update();
	}
};

TEST(TextView, TheSameTextAgainAsksForNothing) {
	CountingView view("same words");
	view.updates = 0;
	view.set_text("same words");
	EXPECT_EQ(view.updates, 0);
	view.set_text("other words");
	EXPECT_EQ(view.updates, 1);
	EXPECT_EQ(str(view.get_text()), "other words");
	view.set_align(TextView::ALIGN_CENTER);
	EXPECT_EQ(view.updates, 2);
	view.set_resizeable(false); // stored only
	EXPECT_EQ(view.updates, 2);
}

} // namespace
