// Helpers of the node tree tests: a named node made, and a node that answers a name other than its stored one.
#ifndef NODE_TEST_SUPPORT_H
#define NODE_TEST_SUPPORT_H

#include <string>

#include "scene/nodes/node.h"

namespace node_test {

typedef IRef<Node> NodeRef;

inline NodeRef make(const std::string &p_name) {
	NodeRef n = iref_from_new<Node>(memnew(Node));
	n->set_name(String(p_name.c_str()));
	return n;
}

// A node that answers a name of its own rather than its stored one.
class AnsweringNode : public Node {
	IOBJ_TYPE_NAMED("Node", AnsweringNode, Node);

public:
	String answer;
	String get_name() const override { return answer; }
};

} // namespace node_test

#endif
