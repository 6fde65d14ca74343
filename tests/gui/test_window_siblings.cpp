// A window's child windows in stacking order over long random runs of makes, raises and deletes, against a model list of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gui/gui_test_support.h"
#include "gui/window_test_support.h"

using GUI::Point;
using namespace window_test;

namespace {

// The stacking order as the hit test sees it, top first: each window found
// at the point is hidden in turn, then all are shown again (a window that
// is not modal keeps its place when shown).
std::vector<GUI::Window *> stacking_top_first(Gui &p_g, const Point &p_at) {
	std::vector<GUI::Window *> order;
	for (GUI::Window *w = p_g.root.find_window_at_pos(p_at); w && w != &p_g.root; w = p_g.root.find_window_at_pos(p_at)) {
		order.push_back(w);
		w->hide();
	}
	for (GUI::Window *w : order) {
		w->show();
	}
	return order;
}

} // namespace

// New children go to the bottom, a raise puts one on top (a raise of the top
// one, or of a window that is not a child, changes nothing) and a delete
// takes one out wherever it is: the order is the model's after every step.
TEST(WindowSiblings, TheStackingOrderFollowsAModelListThroughMakesRaisesAndDeletes) {
	for (unsigned seed : { 3u, 96u }) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		std::mt19937 rng(seed);
		Gui g;
		GUI::Window *stranger = g.child(GUI::Window::MODE_NORMAL, rect(150, 100, 20, 20));
		stranger->show();
		GUI::Window *nephew = g.child(GUI::Window::MODE_NORMAL, rect(0, 0, 10, 10), nullptr, stranger);
		// The children at the point, bottom first (the stranger, a sibling
		// too, sits apart from it).
		std::vector<GUI::Window *> model;
		const Point at(40, 30);
		for (int step = 0; step < 600; step++) {
			int op = (int)(rng() % 6);
			std::string what;
			if (op <= 1 || model.empty()) {
				what = "make";
				GUI::Window *w = g.child(GUI::Window::MODE_NORMAL, rect(10, 10, 80, 60));
				w->show();
				model.insert(model.begin(), w);
			} else if (op <= 3) {
				size_t i = rng() % model.size();
				what = "raise " + std::to_string(i);
				model[i]->raise();
				std::rotate(model.begin() + (long)i, model.begin() + (long)i + 1, model.end());
			} else if (op == 4) {
				what = "raise a stranger's child";
				g.root.raise_window(nephew);
				g.root.raise_window(nullptr);
			} else {
				size_t i = rng() % model.size();
				what = "delete " + std::to_string(i);
				GUI::Window::delete_when_idle(model[i]);
				model.erase(model.begin() + (long)i);
			}
			std::vector<GUI::Window *> expected(model.rbegin(), model.rend()); // top first
			GUI::Window *top = g.root.find_window_at_pos(at);
			ASSERT_EQ(top, expected.empty() ? &g.root : expected.front()) << "step " << step << " " << what;
			if (step % 20 == 0) {
				ASSERT_EQ(stacking_top_first(g, at), expected) << "step " << step << " " << what;
			}
			ASSERT_EQ(nephew->get_parent(), stranger);
		}
	}
}
