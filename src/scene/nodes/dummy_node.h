// DummyNode: a node with nothing of its own, used to group other nodes.
#ifndef DUMMY_NODE_H
#define DUMMY_NODE_H

#include "scene/nodes/node.h"

class DummyNode : public Node {
	IOBJ_TYPE(DummyNode, Node);

public:
	DummyNode() {}
};

#endif
