// Layout containers and labels given the extremes of the int range as sizes, separations, stretches, positions and shadows: every rectangle they give stays within the layout range and nothing overflows.
#include <gtest/gtest.h>

#include <limits.h>

#include <vector>

#include "gui/base/layout_math.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/containers/fixed_container.h"
#include "gui/containers/grid_container.h"
#include "gui/containers/layout_test_support.h"
#include "gui/containers/stack_container.h"
#include "gui/widgets/label.h"

using GUI::Point;
using GUI::Rect;
using namespace layout_test;

namespace {

// INT_MIN has no positive counterpart in int, so negating it overflows, while INT_MIN + 1 can
// still be negated. The values -1, 0 and 1 cover both sides of a sign change.
const int extremes[] = { INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX };

// The bounds are inclusive and apply to magnitude alone: a negative size down to -LAYOUT_LIMIT
// passes too.
bool in_range(const Rect &p_rect) {
	const int l = GUI::LAYOUT_LIMIT;
	return p_rect.pos.x >= -l && p_rect.pos.x <= l && p_rect.pos.y >= -l && p_rect.pos.y <= l && p_rect.size.x >= -l &&
			p_rect.size.x <= l && p_rect.size.y >= -l && p_rect.size.y <= l;
}

// Looks at the direct children of the container. p_value is there to name the failing extreme in
// the message.
void expect_children_in_range(GUI::Container *p_container, int p_value) {
	for (GUI::Container::Element *e = p_container->get_element_list(); e; e = e->next) {
		EXPECT_TRUE(in_range(e->rect)) << p_value << ": " << e->rect.pos.x << "," << e->rect.pos.y << " " << e->rect.size.x
									   << "x" << e->rect.size.y;
	}
}

// Children of hostile minimum sizes, and a container asked for hostile sizes.
void fill_and_lay_out(GUI::Container *p_root, Gui &p_gui, int p_value, void (*p_add)(GUI::Container *, GUI::Frame *, int)) {
	// The three blocks differ in their fill flags: the first fills vertically, the second both
	// ways, the third horizontally. The second also has another height, p_value / -2, which for
	// INT_MIN is 1073741824 and still fits an int.
	for (int i = 0; i < 3; i++) {
		BlockWidget *w = memnew(BlockWidget(Point(p_value, i == 1 ? p_value / -2 : p_value)));
		w->set_minimum_size(Point(p_value, p_value));
		w->set_fill_horizontal(i != 0);
		w->set_fill_vertical(i != 2);
		// p_add takes over the block and may free it at once, so w must not be used after this
		// call.
		p_add(p_root, w, p_value);
	}
	p_root->get_minimum_size();
	p_gui.window.set_size(Point(p_value, p_value));
	// Width and height get opposite signs here: INT_MIN gives a height of 715827882. The minimum
	// size is then asked for again, now with a layout behind it.
	p_root->resize_tree(Point(p_value, p_value / -3));
	p_root->get_minimum_size();
}

TEST(HostileLayouts, BoxesKeepEveryRectangleInRange) {
	for (int v : extremes) {
		for (bool vertical : { false, true }) {
			GUI::BoxContainer *box = memnew(GUI::BoxContainer(vertical));
			Gui g(box);
			box->set_separation(v);
			g.skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, v);
			// The lambda captures nothing, which lets it convert to the plain function pointer
			// p_add. The extreme therefore arrives as the argument s, used as the stretch.
			fill_and_lay_out(box, g, v, [](GUI::Container *c, GUI::Frame *f, int s) { ((GUI::BoxContainer *)c)->add_frame(f, s); });
			// The skin constant still holds v while the separation becomes -1, and the rectangles
			// checked are those left after this last sizing to 100 x 100.
			box->set_separation(-1);
			g.window.set_size(Point(100, 100));
			expect_children_in_range(box, v);
		}
	}
}

TEST(HostileLayouts, GridsKeepEveryRectangleInRange) {
	for (int v : extremes) {
		// The extreme serves as the column count as well, zero and negative counts included.
		GUI::GridContainer *grid = memnew(GUI::GridContainer(v));
		Gui g(grid);
		grid->set_separation(v);
		// A positive value expands the columns, a negative one the rows, and zero neither.
		fill_and_lay_out(grid, g, v, [](GUI::Container *c, GUI::Frame *f, int s) { ((GUI::GridContainer *)c)->add_frame(f, s > 0, s < 0); });
		expect_children_in_range(grid, v);
	}
}

TEST(HostileLayouts, CentreFixedAndStackKeepEveryRectangleInRange) {
	for (int v : extremes) {
		GUI::FixedContainer *fixed = memnew(GUI::FixedContainer);
		Gui g(fixed);
		fill_and_lay_out(fixed, g, v, [](GUI::Container *c, GUI::Frame *f, int s) {
			((GUI::FixedContainer *)c)->add_frame(f, Point(s, s / -2), Point(s, s));
		});
		expect_children_in_range(fixed, v);

		GUI::StackContainer *stack = memnew(GUI::StackContainer);
		Gui h(stack);
		fill_and_lay_out(stack, h, v, [](GUI::Container *c, GUI::Frame *f, int) { ((GUI::StackContainer *)c)->add_frame(f); });
		expect_children_in_range(stack, v);

		GUI::CenterContainer *center = memnew(GUI::CenterContainer);
		Gui k(center);
		center->set_expand_h(v > 0);
		fill_and_lay_out(center, k, v, [](GUI::Container *c, GUI::Frame *f, int) {
			GUI::CenterContainer *cc = (GUI::CenterContainer *)c;
			// The first block goes into the container. The other two are freed here, since nothing
			// else would own them.
			if (cc->get_element_list()) {
				memdelete(f);
			} else {
				cc->set_frame(f);
			}
		});
		expect_children_in_range(center, v);
	}
}

TEST(HostileLayouts, LabelsMeasureAndDrawWithExtremeShadowsMarginsAndFonts) {
	for (int v : extremes) {
		GUI::FixedContainer *root = memnew(GUI::FixedContainer);
		Gui g(root);
		g.painter.recording = false;
		g.skin.set_constant(GUI::C_LABEL_MARGIN, v);
		int wide = g.painter.create_bitmap(Point(4, 4));
		// A quarter of the extreme: the painter itself adds up the glyphs of a line in int.
		g.painter.font_add_char(g.skin.get_font(GUI::FONT_LABEL), 'W', wide, Rect(Point(), Point(v / 4, 3)));
		GUI::Label *label = memnew(GUI::Label("WWW\nW", GUI::Label::ALIGN_RIGHT));
		root->add_frame(label, Point(), Point(50, 30));
		label->set_shadow_size(v);
		label->set_shadow_offset(Point(v, v / -2));
		Point m = label->get_minimum_size();
		EXPECT_TRUE(in_range(Rect(Point(), m))) << v;
		g.window.set_size(Point(200, 120));
		// No pixels are compared: each alignment just has to get through a full draw, starting
		// from reset rectangle stacks.
		for (GUI::Label::Align a : { GUI::Label::ALIGN_LEFT, GUI::Label::ALIGN_CENTER, GUI::Label::ALIGN_RIGHT }) {
			label->set_align(a);
			g.painter.reset_local_rect_stack();
			g.painter.reset_clip_rect_stack();
			root->draw_tree(Point(), Point(200, 120), Rect(Point(), Point(200, 120)));
		}
	}
}

} // namespace
