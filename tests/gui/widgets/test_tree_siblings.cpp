// Tree items under one parent: children added at the end and taken from the front, the middle and the end, by deletion and by removal, checked against a plain list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gui/widgets/tree_test_fixture.h"
#include "support/test_support.h"

using GUI::Tree;
using GUI::TreeItem;

namespace {

// The children of p_parent, first to last, as its links give them.
std::vector<TreeItem *> children_of(TreeItem *p_parent) {
	std::vector<TreeItem *> out;
	for (TreeItem *c = p_parent->get_childs(); c; c = c->get_next()) {
		out.push_back(c);
		if (out.size() > 10000) {
			break; // a loop in the links
		}
	}
	return out;
}

// Checks the links against the expected children, and that each names its parent.
void expect_children(TreeItem *p_parent, const std::vector<TreeItem *> &p_expected, const std::string &p_where) {
	EXPECT_EQ(children_of(p_parent), p_expected) << p_where;
	for (TreeItem *c : p_expected) {
		EXPECT_EQ(c->get_parent(), p_parent) << p_where;
	}
}

} // namespace

// One child taken from each place, then two more added: the rest keep their
// order and the new ones come last.
TEST(TreeSiblings, AChildTakenFromAnyPlaceLeavesTheOthersAndTheEndInOrder) {
	const int COUNT = 5;
	const struct {
		const char *place;
		int index;
	} places[] = { { "first", 0 }, { "middle", COUNT / 2 }, { "last", COUNT - 1 } };
	const char *ways[] = { "deleted", "removed" };
	for (const auto &p : places) {
		for (const char *way : ways) {
			std::string where = std::string(p.place) + " " + way;
			Tree *t = memnew(Tree);
			TreeItem *root = t->create_item(nullptr);
			std::vector<TreeItem *> kids;
			for (int i = 0; i < COUNT; i++) {
				kids.push_back(t->create_item(root));
			}
			expect_children(root, kids, where + ", filled");
			TreeItem *gone = kids[p.index];
			kids.erase(kids.begin() + p.index);
			if (std::string(way) == "deleted") {
				memdelete(gone);
			} else {
				root->remove_child(gone);
				EXPECT_EQ(gone->get_parent(), nullptr) << where;
				EXPECT_EQ(gone->get_next(), nullptr) << where;
			}
			expect_children(root, kids, where + ", taken");
			for (int i = 0; i < 2; i++) {
				kids.push_back(t->create_item(root));
			}
			expect_children(root, kids, where + ", added after");
			if (std::string(way) == "removed") {
				// It is no child any more: removing it again is reported and changes nothing.
				test_support::ReportCapture capture;
				root->remove_child(gone);
				EXPECT_NE(capture.single().find("Unable to delete child (unexistent)"), std::string::npos) << where;
				expect_children(root, kids, where + ", removed again");
				memdelete(gone);
			}
			memdelete(t);
		}
	}
}

// A parent emptied one child at a time, from either end, then filled again.
TEST(TreeSiblings, EmptiedFromEitherEndThenFilledAgain) {
	for (bool from_last : { false, true }) {
		SCOPED_TRACE(from_last ? "last first" : "first first");
		Tree *t = memnew(Tree);
		TreeItem *root = t->create_item(nullptr);
		std::vector<TreeItem *> kids;
		for (int i = 0; i < 6; i++) {
			kids.push_back(t->create_item(root));
		}
		while (!kids.empty()) {
			TreeItem *gone = from_last ? kids.back() : kids.front();
			kids.erase(from_last ? kids.end() - 1 : kids.begin());
			memdelete(gone);
			expect_children(root, kids, "after one went");
		}
		EXPECT_EQ(root->get_childs(), nullptr);
		for (int i = 0; i < 3; i++) {
			kids.push_back(t->create_item(root));
		}
		expect_children(root, kids, "filled again");
		memdelete(t);
	}
}

// Random adds, deletions and removals over a few parents, each parent's
// children compared with a plain list after every change.
TEST(TreeSiblings, RandomChangesAgreeWithAListPerParent) {
	Tree *t = memnew(Tree);
	TreeItem *root = t->create_item(nullptr);
	const int PARENTS = 3;
	std::vector<TreeItem *> parents;
	std::vector<std::vector<TreeItem *> > model(PARENTS + 1);
	parents.push_back(root);
	for (int i = 0; i < PARENTS; i++) {
		parents.push_back(t->create_item(root));
		model[0].push_back(parents.back());
	}
	std::mt19937 rng(99);
	for (int step = 0; step < 3000; step++) {
		int p = 1 + (int)(rng() % PARENTS);
		std::vector<TreeItem *> &held = model[p];
		int op = (int)(rng() % 4);
		if (op < 2 || held.empty()) {
			held.push_back(t->create_item(parents[p]));
		} else {
			size_t pick = rng() % held.size();
			TreeItem *gone = held[pick];
			held.erase(held.begin() + (long)pick);
			if (op == 2) {
				memdelete(gone);
			} else {
				parents[p]->remove_child(gone);
				memdelete(gone);
			}
		}
		for (int q = 0; q <= PARENTS; q++) {
			ASSERT_EQ(children_of(parents[q]), model[q]) << "step " << step << " parent " << q;
		}
	}
	memdelete(t);
}
