// Parents of many children and deep trees: positions and names after long runs of adds and takes, the cycle refusal in trees of every shape, and children that outlive their parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "scene/nodes/node.h"
#include "scene/nodes/node_test_support.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using node_test::AnsweringNode;
using node_test::make;
using node_test::NodeRef;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

class NodeManyChildren : public StoreTest {};

// Every position and every name of the parent against the test's list of
// its children (in order, by the names they answer).
void check_children(const NodeRef &p_parent, const std::vector<NodeRef> &p_model, const std::string &p_at) {
	ASSERT_EQ(p_parent->get_child_count(), (int)p_model.size()) << p_at;
	for (size_t i = 0; i < p_model.size(); i++) {
		ASSERT_EQ(p_parent->get_child_by_index((int)i), p_model[i]) << p_at << " position " << i;
		String name = p_model[i]->get_name();
		// The first in order that answers the name.
		NodeRef first;
		for (const NodeRef &c : p_model) {
			if (c->get_name() == name) {
				first = c;
				break;
			}
		}
		ASSERT_EQ(p_parent->get_child(name), first) << p_at << " name " << str(name);
		ASSERT_TRUE(p_parent->has_child(name)) << p_at;
		ASSERT_EQ(p_parent->get_node(name), first) << p_at;
	}
	ASSERT_TRUE(p_parent->get_child_by_index(-1).is_null()) << p_at;
	ASSERT_TRUE(p_parent->get_child_by_index((int)p_model.size()).is_null()) << p_at;
	ASSERT_FALSE(p_parent->has_child("never")) << p_at;
}

// The n-th free name of the sibling rule, worked out from the names held.
std::string first_free(const std::vector<NodeRef> &p_model, const std::string &p_base) {
	auto taken = [&](const std::string &p_name) {
		for (const NodeRef &c : p_model) {
			if (str(c->get_name()) == p_name) {
				return true;
			}
		}
		return false;
	};
	if (!taken(p_base)) {
		return p_base;
	}
	for (int n = 0;; n++) {
		std::string candidate = p_base + "." + std::to_string(n);
		if (!taken(candidate)) {
			return candidate;
		}
	}
}

} // namespace

// Runs of takes from the front, the back, the middle and at random, with
// adds of clashing names between them: the holes that takes leave are
// squeezed out along the way, and every position, name and suffix stays as
// the list kept here says.
TEST_F(NodeManyChildren, PositionsAndNamesFollowLongRunsOfAddsAndTakes) {
	struct Pattern {
		const char *what;
		int (*pick)(int p_count, std::mt19937 &p_rng);
	} patterns[] = {
		{ "front", [](int, std::mt19937 &) { return 0; } },
		{ "back", [](int p_count, std::mt19937 &) { return p_count - 1; } },
		{ "middle", [](int p_count, std::mt19937 &) { return p_count / 2; } },
		{ "random", [](int p_count, std::mt19937 &p_rng) { return (int)(p_rng() % (unsigned)p_count); } },
	};
	const char *bases[] = { "a", "b", "crate", "crate.1", "Node" };
	for (const Pattern &pattern : patterns) {
		std::mt19937 rng(7 + (unsigned)(pattern.what[0]));
		NodeRef parent = make("parent");
		std::vector<NodeRef> model;
		for (int round = 0; round < 6; round++) {
			int adds = 150 + (int)(rng() % 150);
			for (int i = 0; i < adds; i++) {
				std::string base = bases[rng() % 5];
				NodeRef n = make(base);
				std::string expected = first_free(model, base);
				ASSERT_FALSE(parent->add_child(n)) << pattern.what;
				ASSERT_EQ(str(n->get_name()), expected) << pattern.what << " round " << round;
				model.push_back(n);
			}
			std::string at = std::string(pattern.what) + " round " + std::to_string(round);
			check_children(parent, model, at + " filled");
			int takes = (int)model.size() - (int)(rng() % 40);
			for (int i = 0; i < takes && !model.empty(); i++) {
				int p = pattern.pick((int)model.size(), rng);
				NodeRef taken = parent->get_child_by_index(p);
				ASSERT_EQ(taken, model[p]) << at << " take " << i;
				parent->remove_child(taken);
				ASSERT_TRUE(taken->get_parent().is_null()) << at;
				model.erase(model.begin() + p);
				if (i % 37 == 0) {
					check_children(parent, model, at + " take " + std::to_string(i));
				}
			}
			check_children(parent, model, at + " taken");
			if (HasFatalFailure()) {
				return;
			}
		}
	}
}

// Renames within a large parent keep the name index: a sibling's name is
// refused, a freed one is found again, and a suffix freed by a take is the
// next one given.
TEST_F(NodeManyChildren, RenamesAndTakesKeepTheNameIndex) {
	NodeRef parent = make("parent");
	std::vector<NodeRef> model;
	for (int i = 0; i < 500; i++) {
		NodeRef n = make("item");
		parent->add_child(n);
		model.push_back(n);
	}
	EXPECT_EQ(str(model[0]->get_name()), "item");
	EXPECT_EQ(str(model[499]->get_name()), "item.498");
	model[10]->set_name("item.300"); // held by a sibling: ignored
	EXPECT_EQ(str(model[10]->get_name()), "item.9");
	model[10]->set_name("lamp");
	EXPECT_EQ(parent->get_child("lamp"), model[10]);
	EXPECT_TRUE(parent->get_child("item.9").is_null());
	NodeRef again = make("item");
	parent->add_child(again);
	EXPECT_EQ(str(again->get_name()), "item.9");
	model.push_back(again);
	parent->remove_child(model[200]); // "item.199"
	model.erase(model.begin() + 200);
	NodeRef next = make("item");
	parent->add_child(next);
	EXPECT_EQ(str(next->get_name()), "item.199");
	model.push_back(next);
	check_children(parent, model, "renamed");
}

// Children that answer their own names are asked in order, before and after
// the ones the index knows, and the first that answers wins.
TEST_F(NodeManyChildren, ChildrenAnsweringTheirOwnNamesAreAskedInOrder) {
	NodeRef parent = make("parent");
	std::vector<NodeRef> model;
	for (int i = 0; i < 200; i++) {
		model.push_back(make("n" + std::to_string(i)));
		parent->add_child(model.back());
	}
	IRef<AnsweringNode> answering = iref_from_new<AnsweringNode>(memnew(AnsweringNode));
	answering->answer = "free";
	parent->add_child(NodeRef(answering));
	model.push_back(NodeRef(answering));
	// It now answers a name that an earlier sibling holds: the earlier one
	// is first, and once that one is taken, the answering one.
	answering->answer = "n150";
	EXPECT_EQ(parent->get_child("n150"), model[150]);
	parent->remove_child(model[150]);
	model.erase(model.begin() + 150);
	EXPECT_EQ(parent->get_child("n150"), NodeRef(answering));
	EXPECT_TRUE(parent->has_child("n150"));
	parent->remove_child(NodeRef(answering));
	model.pop_back();
	EXPECT_TRUE(parent->get_child("n150").is_null());
	check_children(parent, model, "answering taken");
}

// A node is refused as a child of itself or of any of its descendants, and
// taken as a child of any other node, whatever the shapes: a deep chain
// under a small subtree, a small chain under a bushy one, the descendant at
// the start, middle or end of the subtree's order.
TEST_F(NodeManyChildren, TheCycleRefusalHoldsInTreesOfEveryShape) {
	struct Shape {
		const char *what;
		int depth; // the chain that p_child's subtree holds above the target
		int bushes; // extra leaves beside each chain node
	} shapes[] = {
		{ "deep chain, no bushes", 400, 0 },
		{ "short chain, bushy", 3, 200 },
		{ "deep chain, bushy", 120, 4 },
		{ "leaf", 0, 0 },
	};
	for (const Shape &shape : shapes) {
		SCOPED_TRACE(shape.what);
		for (int bush_side = 0; bush_side < 2; bush_side++) {
			// The top of a tree; each chain node gets its bushes before or
			// after its chain child, so the descendant is early or late in order.
			NodeRef top = make("top");
			std::vector<NodeRef> chain{ top };
			for (int d = 0; d < shape.depth; d++) {
				NodeRef next = make("c" + std::to_string(d));
				if (bush_side == 0) {
					chain.back()->add_child(next);
				}
				for (int b = 0; b < shape.bushes; b++) {
					NodeRef leaf = make("b" + std::to_string(b));
					leaf->add_child(make("under"));
					chain.back()->add_child(leaf);
				}
				if (bush_side == 1) {
					chain.back()->add_child(next);
				}
				chain.push_back(next);
			}
			ReportCapture reports;
			for (size_t i = 0; i < chain.size(); i++) {
				reports.clear();
				EXPECT_TRUE(chain[i]->add_child(top)) << "below " << i;
				EXPECT_EQ(reports.texts().size(), 1u) << "below " << i;
			}
			EXPECT_TRUE(top->get_parent().is_null());
			// Another tree's nodes, deep or shallow, take the top.
			NodeRef other = make("other");
			NodeRef deep = other;
			for (int d = 0; d < 300; d++) {
				NodeRef next = make("o" + std::to_string(d));
				deep->add_child(next);
				deep = next;
			}
			reports.clear();
			EXPECT_FALSE(deep->add_child(top));
			EXPECT_TRUE(reports.texts().empty());
			EXPECT_EQ(top->get_parent(), deep);
			deep->remove_child(top);
			EXPECT_FALSE(other->add_child(top));
			EXPECT_EQ(top->get_parent(), other);
			other->remove_child(top);
			// A deep node of the top's own tree given a child from another tree.
			EXPECT_FALSE(chain.back()->add_child(other));
			EXPECT_EQ(other->get_parent(), chain.back());
			// And the other tree's deep node now lies below the top as well.
			reports.clear();
			EXPECT_TRUE(deep->add_child(top));
			EXPECT_EQ(reports.texts().size(), 1u);
			chain.back()->remove_child(other);
			// Let go from the bottom up: recursion over a deep chain's
			// destructors is not what is tested here.
			for (NodeRef n = deep; !n->get_parent().is_null();) {
				NodeRef up = n->get_parent();
				up->remove_child(n);
				n = up;
			}
			for (size_t i = chain.size() - 1; i > 0; i--) {
				chain[i - 1]->remove_child(chain[i]);
			}
		}
	}
}

// A parent that ends while another handle holds its children leaves them
// without a parent, and each can join another parent, where positions and
// names are its new parent's.
TEST_F(NodeManyChildren, ChildrenThatOutliveTheirParentJoinAnother) {
	std::vector<NodeRef> kept;
	{
		NodeRef parent = make("parent");
		for (int i = 0; i < 300; i++) {
			NodeRef n = make("k" + std::to_string(i % 100));
			parent->add_child(n);
			if (i % 3 == 0) {
				kept.push_back(n);
			}
		}
		// Holes before the end, so the positions have something to squeeze.
		for (int i = 0; i < 120; i++) {
			NodeRef c = parent->get_child_by_index(1);
			parent->remove_child(c);
		}
	}
	NodeRef other = make("other");
	std::vector<NodeRef> model;
	for (const NodeRef &n : kept) {
		EXPECT_TRUE(n->get_parent().is_null());
		std::string expected = first_free(model, str(n->get_name()));
		ASSERT_FALSE(other->add_child(n));
		EXPECT_EQ(str(n->get_name()), expected);
		model.push_back(n);
	}
	check_children(other, model, "joined");
}

// Paths of a chain far deeper than any name is long are built and followed
// whole.
TEST_F(NodeManyChildren, PathsOfADeepChainAreBuiltAndFollowed) {
	NodeRef top = make("top");
	NodeRef bottom = top;
	std::string expected = "/top";
	std::vector<NodeRef> chain{ top };
	for (int d = 0; d < 3000; d++) {
		NodeRef next = make("n" + std::to_string(d));
		bottom->add_child(next);
		bottom = next;
		chain.push_back(next);
		expected += "/n" + std::to_string(d);
	}
	EXPECT_EQ(str(Node::get_node_path(bottom)), expected);
	EXPECT_EQ(str(Node::get_node_path(bottom, chain[1000])), expected.substr(expected.find("/n1000")));
	EXPECT_EQ(top->get_node(String(expected.substr(5).c_str())), bottom);
	EXPECT_EQ(bottom->get_node(String(expected.substr(4).c_str())), bottom);
	EXPECT_EQ(bottom->get_node("/n0/n1"), chain[2]);
	std::string up;
	for (int d = 0; d < 2999; d++) {
		up += "../";
	}
	EXPECT_EQ(bottom->get_node(String((up + "n1").c_str())), chain[2]);
	for (size_t i = chain.size() - 1; i > 0; i--) {
		chain[i - 1]->remove_child(chain[i]);
	}
}
