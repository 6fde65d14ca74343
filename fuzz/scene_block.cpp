// Fuzz target: a scene's stored property block (memory form), read into a scene node that stands inside another tree: owned children by path, instances of stored objects, scripts.
#include <limits.h>

#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "os/memory.h"
#include "scene/nodes/scene_node.h"
#include "types/iapi/iapi_persist.h"

namespace {

fuzz::Bytes block_form(const IAPIRef &p_object) {
	SerializerArray out;
	p_object->serialize(&out, IAPI::PropertyInfo::USAGE_DATABASE);
	return fuzz::bytes_of(out.get_array());
}

IRef<Node> named(Node *p_node, const char *p_name) {
	IRef<Node> n(p_node);
	n->set_name(p_name);
	return n;
}

// A root owning a/b, a/c/d (a/c of another scene), and an instance of the
// stored object, which is no scene.
IAPIRef sample_scene() {
	IRef<SceneNode> root = named(memnew(SceneNode), "root");
	IRef<SceneNode> other = named(memnew(SceneNode), "other");
	IRef<Node> a = named(memnew(Node), "a");
	IRef<Node> b = named(memnew(Node), "b");
	IRef<Node> c = named(memnew(Node), "c");
	IRef<Node> d = named(memnew(Node), "d");
	root->add_child(a);
	a->set_owner(root);
	a->add_child(b);
	b->set_owner(root);
	a->add_child(c);
	c->set_owner(other);
	c->add_child(d);
	d->set_owner(root);
	IRef<SceneNode> instance = named(memnew(SceneNode(true)), "instance");
	instance->set_ID(fuzz::STORED_ID);
	root->add_child(instance);
	instance->set_owner(root);
	return root;
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	IAPI_Persist::get_singleton()->register_type("Node", Node::_iapi_default_instance_func);
	IAPI_Persist::get_singleton()->register_type("SceneNode", SceneNode::_iapi_default_instance_func);
	fuzz::start_file_db();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("scene", block_form(sample_scene()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	int len = p_size > (size_t)INT_MAX ? INT_MAX : (int)p_size;
	IRef<SceneNode> outside(memnew(SceneNode));
	IRef<SceneNode> scene(memnew(SceneNode));
	outside->add_child(scene);
	scene->set_owner(outside);
	DeserializerBuffer in(p_data, len);
	scene->deserialize(&in);
	List<IAPI::PropertyInfo> list;
	scene->get_property_list(&list);
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next()) {
		scene->get(it->get().path);
	}
	return 0;
}
