// The dialog body and the message box: the title row, spacer and content column laid out in a window, and a message box shown, drawn and closed by a click on its OK button through the window's input routing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/containers/box_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/button.h"
#include "gui/widgets/label.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/window_box.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"
#include "os/keyboard.h"

using GUI::Point;
using GUI::WindowBox;
using namespace widget_test;

namespace {

// Checks the dialog body first on its own and inside a window, then the message box built on it.
// Expected places are worked out from the separation set here and from the frames' own minimum
// sizes, so no font or icon size is fixed in the tests. The message box tests share one helper
// that shows the box, lays it out and draws it. Painted text is then found by its colour, and
// clicks and keys enter at the root window. Showing has to come before any click, because the
// click point is read from the laid-out button.
const int SEPARATION = 4; // C_BOX_CONTAINER_DEFAULT_SEPARATION in these tests
const GUI::Color LABEL_FONT(1, 2, 250);
const GUI::Color BUTTON_FONT(250, 2, 1);

// Default style boxes and a known separation keep the expected positions down to plain sums. The
// label and button fonts differ in colour so a search of the painted pixels can tell them apart,
// and the hover colour equals the normal one so the button's text is found in either state.
void plain_skin(GUI::Skin &r_skin) {
	r_skin.set_stylebox(GUI::SB_CONTAINER, GUI::StyleBox());
	r_skin.set_stylebox(GUI::SB_ROOT_CONTAINER, GUI::StyleBox());
	r_skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, SEPARATION);
	r_skin.set_color(GUI::COLOR_LABEL_FONT, LABEL_FONT);
	r_skin.set_color(GUI::COLOR_BUTTON_FONT, BUTTON_FONT);
	r_skin.set_color(GUI::COLOR_BUTTON_FONT_HOVER, BUTTON_FONT);
}

TEST(WindowBox, TheTitleRowHoldsTheTitleBarAndTheCloseButtonLastOnRequest) {
	const struct {
		bool close;
		bool extra;
	} cases[] = { { false, false }, { false, true }, { true, false }, { true, true } };
	for (const auto &c : cases) {
		WindowBox *box = memnew(WindowBox("title", c.close, c.extra));
		std::vector<GUI::Frame *> row = children_of(box->get_top_hb());
		// Only the close flag changes the length of the row; the extra flag must leave it alone,
		// so both of its values are tried with each.
		ASSERT_EQ(row.size(), c.close ? 2u : 1u) << "close " << c.close << " extra " << c.extra;
		EXPECT_EQ(row[0], (GUI::Frame *)box->get_window_top());
		EXPECT_EQ(str(box->get_window_top()->get_text()), "title");
		if (c.close) {
			EXPECT_NE(dynamic_cast<GUI::WindowButton *>(row[1]), nullptr);
		}
		std::vector<GUI::Frame *> column = children_of(box);
		ASSERT_EQ(column.size(), 3u);
		EXPECT_EQ(column[0], (GUI::Frame *)box->get_top_hb());
		EXPECT_NE(dynamic_cast<GUI::VBoxContainer *>(column[2]), nullptr);
		// This box was never given to a window, so the test frees it itself.
		memdelete(box);
	}
}

TEST(WindowBox, InAWindowTheRowsStackAsTheBoxRulesAndTheContentTakesTheRest) {
	// The spacer's height: the skin's constant, or an override on the box.
	const struct {
		int skin_spacer;
		int override_spacer; // -1: none
		int expected;
	} cases[] = { { 7, -1, 7 }, { 0, -1, 0 }, { 7, 12, 12 } };
	for (const auto &c : cases) {
		WindowBox *box = memnew(WindowBox("t", true, false));
		if (c.override_spacer >= 0) {
			// Read through the box's own lookup: a spare constant stands in.
			box->add_constant_override(GUI::C_WINDOWBOX_SPACER, GUI::C_MARGIN_GROUP_SPACER_SIZE);
		}
		GUI::Widget *inner = memnew(GUI::Widget);
		// Smaller than the content area on both axes, so the size check further down passes only
		// if the frame was really stretched.
		inner->set_minimum_size(Point(30, 10));
		box->add_frame(inner, 1);
		Gui g{ 200, 150 };
		plain_skin(g.skin);
		g.skin.set_constant(GUI::C_WINDOWBOX_SPACER, c.skin_spacer);
		// Supplies the overriding height, 12 in the last case. In the other cases it is -1, but no
		// override points to it, so the skin's spacer constant decides.
		g.skin.set_constant(GUI::C_MARGIN_GROUP_SPACER_SIZE, c.override_spacer);
		// A dialog window of its own: the box reads the skin when it is attached.
		GUI::Window *dialog = memnew(GUI::Window(&g.window, GUI::Window::MODE_NORMAL, GUI::Window::SIZE_NORMAL));
		dialog->set_root_frame(box);
		dialog->set_size(Point(200, 150));
		dialog->show();
		g.layout();

		std::vector<GUI::Frame *> column = children_of(box);
		ASSERT_EQ(column.size(), 3u);
		GUI::Frame *top = column[0], *spacer = column[1], *content = column[2];
		// Taken from the row itself, since it depends on the title bar and the button; every lower
		// position is built on it.
		int top_h = top->get_minimum_size().y;
		EXPECT_GT(top_h, 0);
		EXPECT_EQ(top->get_global_pos(), Point(0, 0));
		EXPECT_EQ(top->get_size_cache(), Point(200, top_h));
		EXPECT_EQ(spacer->get_minimum_size(), Point(0, c.expected)) << c.skin_spacer << " " << c.override_spacer;
		EXPECT_EQ(spacer->get_global_pos(), Point(0, top_h + SEPARATION));
		EXPECT_EQ(spacer->get_size_cache().y, c.expected);
		// The separation counts on both sides of the spacer: a spacer of 7 puts the content at
		// top_h + 15, and a spacer of 0 still leaves top_h + 8.
		int content_y = top_h + SEPARATION + c.expected + SEPARATION;
		EXPECT_EQ(content->get_global_pos(), Point(0, content_y));
		EXPECT_EQ(content->get_size_cache(), Point(200, 150 - content_y));
		// The only frame of the column stretches over all of it.
		EXPECT_EQ(inner->get_global_pos(), Point(0, content_y));
		EXPECT_EQ(inner->get_size_cache(), Point(200, 150 - content_y));

		// The title bar takes the row beside the close button, which keeps its width.
		std::vector<GUI::Frame *> row = children_of(box->get_top_hb());
		ASSERT_EQ(row.size(), 2u);
		int button_w = row[1]->get_minimum_size().x;
		EXPECT_EQ(row[1]->get_global_pos().x, 200 - button_w);
		EXPECT_EQ(row[0]->get_size_cache().x, 200 - button_w - SEPARATION);
	}
}

struct Shown {
	Gui g{ 200, 150 };
	GUI::MessageBox *mb = nullptr;

	Shown() {
		plain_skin(g.skin);
		mb = memnew(GUI::MessageBox(&g.window));
	}
	// Lays out before drawing, so that both the frame positions and the painted pixels are current
	// when a test reads them.
	void show(const char *p_text) {
		mb->show(p_text);
		g.layout();
		g.draw();
	}
	// The OK button's middle in the root window's coordinates.
	Point ok_middle() {
		GUI::Button *ok = mb->get_ok_button();
		// The button's position is relative to the dialog window, so the dialog's own position is
		// added to reach root coordinates.
		return mb->get_global_pos() + ok->get_global_pos() + Point(ok->get_size_cache().x / 2, ok->get_size_cache().y / 2);
	}
	// Sends the events to the root window rather than to the dialog, so its routing has to find
	// the button under the point.
	void click(const Point &p_at) {
		g.window.mouse_motion(p_at, Point(), 0);
		g.window.mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		g.window.mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
		g.layout();
	}
};

TEST(MessageBox, ANewBoxIsHiddenAndHoldsItsFramesInTheOrderGiven) {
	Shown s;
	EXPECT_FALSE(s.mb->is_visible());
	EXPECT_EQ((GUI::Frame *)s.mb->get_root_frame(), (GUI::Frame *)s.mb->get_window_box());
	// Nothing has been set on the box yet, so the title, the button text and the icon are the ones
	// it is built with.
	EXPECT_EQ(str(s.mb->get_window_box()->get_window_top()->get_text()), "!!");
	EXPECT_EQ(str(s.mb->get_ok_button()->get_text()), "OK");
	EXPECT_EQ(s.mb->get_ok_button()->get_icon(), -1);
	EXPECT_TRUE(children_of(s.mb->get_custom_vb()).empty());
}

TEST(MessageBox, TheShownTextAndOKAreDrawnAndAClickOnOKHidesTheBox) {
	// The empty text checks that the button is still drawn, centred and clickable when the label
	// paints nothing.
	const char *texts[] = { "Saved", "", "File written" };
	for (const char *text : texts) {
		Shown s;
		s.show(text);
		ASSERT_TRUE(s.mb->is_visible());
		GUI::Rect window_rect(s.mb->get_global_pos(), s.mb->get_size());
		GUI::Rect whole(Point(), Point(200, 150));

		// Searches the whole display, not just the dialog, so label text painted outside the
		// dialog would widen the result and fail the test.
		GUI::Rect drawn_text = bounds_of(s.g.painter, LABEL_FONT, whole);
		int width = 0;
		for (const char *p = text; *p; p++) {
			// The cast keeps character codes non-negative where char is signed.
			width += advance((unsigned char)*p);
		}
		EXPECT_EQ(drawn_text.size.x, width) << text;
		GUI::Rect drawn_ok = bounds_of(s.g.painter, BUTTON_FONT, whole);
		EXPECT_EQ(drawn_ok.size.x, advance('O') + advance('K'));
		EXPECT_EQ(drawn_ok.size.y, GLYPH_ROWS);
		// Inside the dialog, the button centred below the text.
		EXPECT_GE(drawn_ok.pos.x, window_rect.pos.x);
		EXPECT_LE(drawn_ok.pos.x + drawn_ok.size.x, window_rect.pos.x + window_rect.size.x);
		// Both middles are kept doubled to avoid rounding halves, so the tolerance of 2 means one
		// pixel. A text at 91 that is 18 wide gives 200; a window at 0 that is 199 wide gives 199,
		// half a pixel apart.
		int ok_mid = drawn_ok.pos.x * 2 + drawn_ok.size.x;
		int win_mid = window_rect.pos.x * 2 + window_rect.size.x;
		EXPECT_LE(std::abs(ok_mid - win_mid), 2) << text;
		if (width > 0) {
			// Compares with the text's last row: text on rows 40 to 49 allows the button's text
			// from row 50 on.
			EXPECT_GT(drawn_ok.pos.y, drawn_text.pos.y + drawn_text.size.y - 1);
		}

		s.click(s.ok_middle());
		EXPECT_FALSE(s.mb->is_visible()) << text;
	}
}

TEST(MessageBox, ShowingAgainWhileShownOnlyReplacesTheTextAndHidingKeepsIt) {
	Shown s;
	s.show("one");
	Point pos = s.mb->get_global_pos();
	s.show("two");
	EXPECT_TRUE(s.mb->is_visible());
	EXPECT_EQ(s.mb->get_global_pos(), pos);
	s.click(s.ok_middle());
	ASSERT_FALSE(s.mb->is_visible());
	// The text and the frames stay for the next showing.
	GUI::Label *label = nullptr;
	// Index 2 is the content column, after the title row and the spacer. The loop keeps the first
	// label it meets there.
	for (GUI::Frame *f : children_of((GUI::Container *)children_of(s.mb->get_window_box())[2])) {
		label = label ? label : dynamic_cast<GUI::Label *>(f);
	}
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(str(label->get_text()), "two");
	// The qualified call reaches the window's own show, which is given no text, so the box reopens
	// without a new message.
	s.mb->GUI::Window::show();
	s.g.layout();
	EXPECT_TRUE(s.mb->is_visible());
}

TEST(MessageBox, EscapeCancelsTheShownBox) {
	Shown s;
	int cancelled = 0;
	struct Counter : public SignalTarget {
		int *n;
		void hit() { (*n)++; }
	} counter;
	counter.n = &cancelled;
	s.mb->popup_cancel_signal.connect(Method(&counter, &Counter::hit));
	s.show("x");
	// The key goes to the root window, as real input would. The count of exactly 1 covers press
	// and release together, so the release must not cancel a second time.
	s.g.window.key(0, KEY_ESCAPE, true, false, 0);
	s.g.window.key(0, KEY_ESCAPE, false, false, 0);
	EXPECT_FALSE(s.mb->is_visible());
	EXPECT_EQ(cancelled, 1);
}

} // namespace
