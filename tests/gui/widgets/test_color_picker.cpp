// The colour picker: its rows, set_color's quiet update of the sliders, slider moves that report once, and the swatch drawn with the colour.
#include <gtest/gtest.h>

#include <vector>

#include "gui/base/range.h"
#include "gui/containers/grid_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/label.h"
#include "gui/widgets/slider.h"

using RGBA = GUI::Color;
using GUI::ColorPicker;
using GUI::Point;
using namespace widget_test;

namespace {

// A picker in a 300 by 120 window, with its parts reached through child order: swatch first, then
// the grid of rows. names and sliders run in parallel, so index i is row i, and index 3 exists
// only when the picker was built with alpha.
struct Picker : public SignalTarget {
	Gui g{ 300, 120 };
	ColorPicker *picker;
	ColorPicker::ColorShow *swatch = nullptr;
	std::vector<std::string> names;
	std::vector<GUI::Slider *> sliders;
	int reports = 0;

	explicit Picker(bool p_alpha) {
		picker = memnew(ColorPicker(p_alpha));
		g.root->add(picker);
		g.layout();
		std::vector<GUI::Frame *> parts = children_of(picker);
		EXPECT_EQ(parts.size(), 2u);
		swatch = dynamic_cast<ColorPicker::ColorShow *>(parts[0]);
		GUI::GridContainer *grid = dynamic_cast<GUI::GridContainer *>(parts[1]);
		EXPECT_TRUE(swatch && grid);
		if (grid) {
			std::vector<GUI::Frame *> cells = children_of(grid);
			// Cells alternate label and slider, so eight cells give rows at i = 0, 2, 4 and 6.
			// Writing i + 1 < size() rather than i < size() - 1 matters for an empty grid, where
			// the unsigned subtraction would wrap.
			for (size_t i = 0; i + 1 < cells.size(); i += 2) {
				GUI::Label *l = dynamic_cast<GUI::Label *>(cells[i]);
				// A cell of the wrong type still takes a place, as "?" or a null slider, so later
				// rows keep their index and the comparison of names fails.
				names.push_back(l ? str(l->get_text()) : "?");
				sliders.push_back(dynamic_cast<GUI::Slider *>(cells[i + 1]));
			}
		}
		// Connected last, so reports counts nothing that was signalled while the picker was being
		// built and laid out.
		picker->color_changed_signal.connect(Method(this, &Picker::reported));
	}
	void reported() { reports++; }
	double value(int p_row) { return sliders[p_row]->get_range()->get(); }
	// What the slider does when the user moves it: sets its range.
	void move(int p_row, double p_to) { sliders[p_row]->get_range()->set(p_to); }
};

bool same(const RGBA &p_a, const RGBA &p_b) {
	return p_a.r == p_b.r && p_a.g == p_b.g && p_a.b == p_b.b && p_a.a == p_b.a;
}

TEST(ColorPicker, ANewPickerHasOneRowPerChannelAndShowsOpaqueBlack) {
	for (bool alpha : { false, true }) {
		Picker p(alpha);
		std::vector<std::string> expected = { "R", "G", "B" };
		if (alpha) {
			expected.push_back("A");
		}
		EXPECT_EQ(p.names, expected);
		for (size_t i = 0; i < p.sliders.size(); i++) {
			ASSERT_NE(p.sliders[i], nullptr);
			GUI::RangeBase *r = p.sliders[i]->get_range();
			EXPECT_EQ(r->get_min(), 0);
			EXPECT_EQ(r->get_max(), 255);
			EXPECT_EQ(r->get_step(), 1);
			// Row 3 is the alpha row and the only one that starts at 255; the loop never reaches
			// it without alpha.
			EXPECT_EQ(r->get(), i == 3 ? 255 : 0);
		}
		EXPECT_TRUE(same(p.picker->get_color(), RGBA(0, 0, 0, 255)));
		EXPECT_EQ(p.picker->get_alpha(), 255);
		EXPECT_TRUE(same(p.swatch->color, RGBA(0, 0, 0, 255)));
		EXPECT_EQ(p.swatch->get_minimum_size().x >= 50, true);
		EXPECT_EQ(p.sliders[0]->get_minimum_size().x >= 100, true);
		EXPECT_EQ(p.reports, 0);
	}
}

// The stored alpha is the argument modulo 256: 300 - 256 leaves 44, 256 leaves 0, and -1 has all
// its low bits set, which gives 255. It is kept apart from the colour's own fourth byte, which
// stays 40 in every case.
TEST(ColorPicker, SetColorKeepsTheLowByteOfTheAlphaAndMovesTheSlidersQuietly) {
	const struct {
		int alpha;
		int stored;
	} cases[] = { { -1, 255 }, { 300, 44 }, { 0, 0 }, { 128, 128 }, { 256, 0 } };
	for (const auto &c : cases) {
		Picker p(true);
		p.picker->set_color(RGBA(10, 20, 30, 40), c.alpha);
		EXPECT_TRUE(same(p.picker->get_color(), RGBA(10, 20, 30, 40)));
		EXPECT_EQ(p.picker->get_alpha(), c.stored) << c.alpha;
		EXPECT_EQ(p.value(0), 10);
		EXPECT_EQ(p.value(1), 20);
		EXPECT_EQ(p.value(2), 30);
		EXPECT_EQ(p.value(3), c.stored);
		EXPECT_TRUE(same(p.swatch->color, RGBA(10, 20, 30, 40)));
		EXPECT_EQ(p.reports, 0);
	}
}

TEST(ColorPicker, MovingAChannelSliderChangesThatByteAndReportsOnce) {
	for (bool alpha : { false, true }) {
		Picker p(alpha);
		// The colour's own fourth byte (77) and the separate alpha (99) differ on purpose, so a
		// mix-up of the two would show below.
		p.picker->set_color(RGBA(1, 2, 3, 77), 99);
		p.move(1, 128);
		EXPECT_TRUE(same(p.picker->get_color(), RGBA(1, 128, 3, 77)));
		EXPECT_TRUE(same(p.swatch->color, RGBA(1, 128, 3, 77)));
		EXPECT_EQ(p.reports, 1);
		// Without an alpha slider the alpha goes back to opaque.
		EXPECT_EQ(p.picker->get_alpha(), alpha ? 99 : 255);
	}
}

TEST(ColorPicker, TheAlphaSliderChangesOnlyTheAlpha) {
	Picker p(true);
	p.picker->set_color(RGBA(5, 6, 7, 200), 10);
	p.move(3, 60);
	EXPECT_EQ(p.picker->get_alpha(), 60);
	// The 200 inside the colour survives, because the alpha row writes only the separate value.
	EXPECT_TRUE(same(p.picker->get_color(), RGBA(5, 6, 7, 200)));
	EXPECT_TRUE(same(p.swatch->color, RGBA(5, 6, 7, 200)));
	EXPECT_EQ(p.reports, 1);
}

TEST(ColorPicker, TheSwatchIsFilledWithTheColour) {
	Picker p(false);
	p.picker->set_color(RGBA(200, 100, 50), -1);
	p.g.layout();
	p.g.draw();
	Point at = p.swatch->get_global_pos();
	Point size = p.swatch->get_size_cache();
	// A swatch without an area would leave nothing to find in the painted picture.
	ASSERT_GT(size.x, 0);
	ASSERT_GT(size.y, 0);
	// The search covers the whole window, not just the swatch, so the colour has to fill the
	// swatch and appear nowhere outside it.
	GUI::Rect filled = bounds_of(p.g.painter, RGBA(200, 100, 50), GUI::Rect(Point(), Point(300, 120)));
	EXPECT_EQ(filled.pos, at);
	EXPECT_EQ(filled.size, size);
}

} // namespace
