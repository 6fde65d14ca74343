// Which lists hold a frame, over long random runs of adds, removals, parents set by hand, clears, deletes, shows and hides, against a model of the containers' lists walked; and the parents and windows frames name by hand as those go.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"

namespace {

struct Gui {
	ImagePainter painter{ 200, 150 };
	GUI::Skin skin;
	GUI::Window window{ &painter, nullptr, &skin };
	ColumnContainer *root = memnew(ColumnContainer);
	Gui() { window.set_root_frame(root); }
};

// The containers' lists as plain vectors in list order, and each frame's
// parent and shown flag: what a walk of each list answers.
struct ListsModel {
	std::vector<std::vector<GUI::Frame *> > lists;
	std::vector<GUI::Container *> parent; // by frame number
	std::vector<bool> shown;

	bool holds(int p_c, GUI::Frame *p_f) const {
		return std::find(lists[p_c].begin(), lists[p_c].end(), p_f) != lists[p_c].end();
	}
	void drop(int p_c, GUI::Frame *p_f) {
		std::vector<GUI::Frame *> &l = lists[p_c];
		l.erase(std::remove(l.begin(), l.end(), p_f), l.end());
	}
};

} // namespace

// A frame whose parent a script cleared while a list still held it, and
// which another container then took, is held by both lists: each answers
// for it as its own walk does, as it is shown, hidden, removed, cleared
// away and deleted (which takes it out of every list that holds it).
TEST(ContainerListings, EveryListAnswersForItsFramesAsItsWalkDoes) {
	for (unsigned seed : { 1u, 96u, 4242u }) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		std::mt19937 rng(seed);
		Gui g;
		const int C = 3, F = 8;
		std::vector<ColumnContainer *> boxes;
		for (int c = 0; c < C; c++) {
			boxes.push_back(memnew(ColumnContainer));
			g.root->add(boxes.back());
		}
		std::vector<BlockWidget *> frames;
		ListsModel model;
		model.lists.resize(C);
		for (int f = 0; f < F; f++) {
			frames.push_back(memnew(BlockWidget(GUI::Point(4, 3))));
			model.parent.push_back(nullptr);
			model.shown.push_back(true);
		}
		test_support::ReportCapture reports;
		for (int step = 0; step < 4000; step++) {
			int c = (int)(rng() % C);
			int f = (int)(rng() % F);
			BlockWidget *w = frames[f];
			std::string what;
			switch (rng() % 10) {
				case 0:
				case 1:
				case 2: {
					bool append = rng() % 2;
					what = "add";
					boxes[c]->add(w, append);
					// Refused with a parent, or when this list holds it already.
					if (!model.parent[f] && !model.holds(c, w)) {
						std::vector<GUI::Frame *> &l = model.lists[c];
						if (append) {
							l.push_back(w);
						} else {
							l.insert(l.begin(), w);
						}
						model.parent[f] = boxes[c];
					}
					break;
				}
				case 3:
					what = "remove_frame";
					// The frame is not told: its parent stays.
					boxes[c]->remove_frame(w);
					model.drop(c, w);
					break;
				case 4:
					what = "set_parent(null)";
					w->set_parent(nullptr);
					model.parent[f] = nullptr;
					break;
				case 5:
					what = "set_parent(other)";
					w->set_parent(boxes[c]);
					model.parent[f] = boxes[c];
					break;
				case 6:
					what = "show/hide";
					if (model.shown[f]) {
						w->hide();
					} else {
						w->show();
					}
					model.shown[f] = !model.shown[f];
					break;
				case 7:
					if (rng() % 4 == 0) {
						what = "clear";
						boxes[c]->clear();
						for (GUI::Frame *x : model.lists[c]) {
							model.parent[std::find(frames.begin(), frames.end(), x) - frames.begin()] = nullptr;
						}
						model.lists[c].clear();
						break;
					}
					what = "show/hide again";
					w->show();
					model.shown[f] = true;
					break;
				default: {
					if (rng() % 3) {
						what = "nothing";
						break;
					}
					what = "delete";
					memdelete(w);
					for (int k = 0; k < C; k++) {
						model.drop(k, w);
					}
					frames[f] = memnew(BlockWidget(GUI::Point(4, 3)));
					model.parent[f] = nullptr;
					model.shown[f] = true;
					break;
				}
			}
			std::string at = "step " + std::to_string(step) + " " + what;
			for (int k = 0; k < C; k++) {
				// The list walked from its head.
				std::vector<GUI::Frame *> walked;
				for (GUI::ChildIterator it = boxes[k]->first_child(); !it.end(); it = boxes[k]->next_child(it)) {
					walked.push_back(it.get());
					ASSERT_LE(walked.size(), (size_t)F) << at;
				}
				ASSERT_EQ(walked, model.lists[k]) << at << " box " << k;
				int shown = 0;
				GUI::Frame *only = nullptr;
				for (GUI::Frame *x : model.lists[k]) {
					if (model.shown[std::find(frames.begin(), frames.end(), x) - frames.begin()]) {
						shown++;
						only = x;
					}
				}
				ASSERT_EQ(boxes[k]->visible_child_count(), shown) << at << " box " << k;
				GUI::Frame *sole = boxes[k]->sole_visible_child();
				ASSERT_TRUE(sole == nullptr || (shown == 1 && sole == only)) << at << " box " << k;
				for (int x = 0; x < F; x++) {
					ASSERT_EQ(boxes[k]->is_child(frames[x]), model.holds(k, frames[x])) << at << " box " << k << " frame " << x;
				}
			}
			for (int x = 0; x < F; x++) {
				ASSERT_EQ(frames[x]->get_parent(), model.parent[x]) << at << " frame " << x;
				ASSERT_EQ(frames[x]->is_visible(), model.shown[x]) << at;
			}
			// Laid out: every list's frames are live ones.
			if (step % 50 == 0) {
				g.window.set_size(GUI::Point(200, 150 + step % 7));
				g.window.check_for_updates();
			}
		}
		for (BlockWidget *w : frames) {
			memdelete(w);
		}
	}
}

// Frames that name a container as their parent, or a window as theirs, by
// hand (no list holds them): as each container or window goes, every frame
// naming it names nothing, as a walk of all frames clearing that link would
// leave them, and the others keep what they named.
TEST(ContainerListings, FramesNamingAContainerOrWindowThatGoesNameNothing) {
	std::mt19937 rng(960);
	ImagePainter painter{ 100, 80 };
	GUI::Skin skin;
	const int C = 3, W = 3, F = 12;
	std::vector<ColumnContainer *> boxes;
	std::vector<GUI::Window *> windows;
	for (int i = 0; i < C; i++) {
		boxes.push_back(memnew(ColumnContainer));
	}
	for (int i = 0; i < W; i++) {
		windows.push_back(memnew(GUI::Window(&painter, nullptr, &skin)));
	}
	std::vector<BlockWidget *> frames;
	std::vector<GUI::Container *> parent(F, nullptr);
	std::vector<GUI::Window *> window(F, nullptr);
	for (int f = 0; f < F; f++) {
		frames.push_back(memnew(BlockWidget));
	}
	for (int step = 0; step < 3000; step++) {
		int f = (int)(rng() % F);
		std::string what;
		switch (rng() % 6) {
			case 0: {
				int c = (int)(rng() % (C + 1));
				what = "set_parent";
				GUI::Container *to = c == C ? nullptr : boxes[c];
				frames[f]->set_parent(to);
				parent[f] = to;
				break;
			}
			case 1: {
				int w = (int)(rng() % (W + 1));
				what = "set_window";
				GUI::Window *to = w == W ? nullptr : windows[w];
				frames[f]->set_window(to);
				// A frame in a window keeps it until it is taken out.
				window[f] = to && window[f] ? window[f] : to;
				break;
			}
			case 2: {
				int c = (int)(rng() % C);
				what = "delete a container";
				GUI::Container *gone = boxes[c];
				memdelete(boxes[c]);
				boxes[c] = memnew(ColumnContainer);
				for (GUI::Container *&p : parent) {
					p = p == gone ? nullptr : p;
				}
				break;
			}
			case 3: {
				int w = (int)(rng() % W);
				what = "delete a window";
				GUI::Window *gone = windows[w];
				memdelete(windows[w]);
				windows[w] = memnew(GUI::Window(&painter, nullptr, &skin));
				for (GUI::Window *&x : window) {
					x = x == gone ? nullptr : x;
				}
				break;
			}
			case 4:
				what = "delete a frame";
				memdelete(frames[f]);
				frames[f] = memnew(BlockWidget);
				parent[f] = nullptr;
				window[f] = nullptr;
				break;
			default:
				what = "nothing";
				break;
		}
		for (int x = 0; x < F; x++) {
			ASSERT_EQ(frames[x]->get_parent(), parent[x]) << "step " << step << " " << what << " frame " << x;
			ASSERT_EQ(frames[x]->get_window(), window[x]) << "step " << step << " " << what << " frame " << x;
		}
	}
	for (BlockWidget *w : frames) {
		memdelete(w);
	}
	for (ColumnContainer *c : boxes) {
		memdelete(c);
	}
	for (GUI::Window *w : windows) {
		memdelete(w);
	}
}
