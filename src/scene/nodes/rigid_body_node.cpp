// RigidBodyNode: building the body, keeping it in the physics world, and copying its transform onto the node once per frame.
#include "scene/nodes/rigid_body_node.h"

#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "scene/main/scene_main_loop.h"

typedef IAPI::PropertyInfo PI;

namespace {

// Answers null while there is no main loop, so each caller tests the result before using it.
Physics *scene_physics() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? loop->get_physics() : nullptr;
}

} // namespace

RigidBodyNode::RigidBodyNode() {
	// process writes the global matrix straight from the body, so the node is kept in global mode.
	set_matrix_mode(MATRIX_MODE_GLOBAL);
	set_process_flags(MODE_FLAG_GAME | CALLBACK_FLAG_POST);
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &RigidBodyNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &RigidBodyNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &RigidBodyNode::_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &RigidBodyNode::_get_property_hint));
	layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &RigidBodyNode::_get_method_list));
	event_signal.connect(Method1<Node::EventType>(this, &RigidBodyNode::event));
	process_signal.connect(Method2<unsigned int, float>(this, &RigidBodyNode::process));
}

RigidBodyNode::~RigidBodyNode() {
	// The body was built on the volume, so it is deleted before the node lets go of its reference.
	destroy_body();
	volume = IRef<Volume>();
}

void RigidBodyNode::destroy_body() {
	if (rigid_body) {
		// Its own end takes it out of whatever world holds it.
		memdelete(rigid_body);
		// The null is what the setters, event and process test to know that there is no body.
		rigid_body = nullptr;
	}
}

void RigidBodyNode::set_volume(IRef<Volume> p_volume) {
	if (p_volume.is_null()) {
		return;
	}
	// The order matters: the old body goes before its pointer is overwritten, and the new one has
	// its friction and bounce before it joins the world.
	destroy_body();
	rigid_body = memnew(RigidBody(p_volume, mass));
	rigid_body->set_friction(friction);
	rigid_body->set_bounce(bounce);
	volume = p_volume;
	Physics *physics = scene_physics();
	if (physics) {
		physics->register_body(rigid_body);
	}
	// The owner is read only at this moment; with no owner yet, the body is left without one.
	IRef<Node> owner = get_owner();
	if (!owner.is_null()) {
		rigid_body->set_owner(IRef<IAPI>(owner));
	}
}

// The value is kept even without a body, so a mass set before the volume is used when set_volume
// builds the body. Friction and bounce work the same way.
void RigidBodyNode::set_mass(float p_mass) {
	if (rigid_body) {
		rigid_body->set_mass(p_mass);
	}
	mass = p_mass;
}

void RigidBodyNode::set_friction(float p_friction) {
	friction = p_friction;
	if (rigid_body) {
		rigid_body->set_friction(p_friction);
	}
}

void RigidBodyNode::set_bounce(float p_bounce) {
	bounce = p_bounce;
	if (rigid_body) {
		rigid_body->set_bounce(p_bounce);
	}
}

// Does nothing without a body or a physics world. A body that set_volume registered outside the
// scene is registered again on entering.
void RigidBodyNode::event(Node::EventType p_type) {
	if (!rigid_body) {
		return;
	}
	Physics *physics = scene_physics();
	if (!physics) {
		return;
	}
	if (p_type == EVENT_ENTER_SCENE) {
		physics->register_body(rigid_body);
	} else if (p_type == EVENT_EXIT_SCENE) {
		physics->remove_body(rigid_body);
	}
}

void RigidBodyNode::process(unsigned int, float) {
	if (rigid_body) {
		// Overwrites the node's global matrix at each call, so a move made on the node itself is
		// lost here.
		set_global_matrix(rigid_body->get_transform());
	}
}

void RigidBodyNode::_set(const String &p_path, const Variant &p_value) {
	// Values that are not objects are ignored. An object that is not a Volume converts to a null
	// reference, which set_volume ignores too, so the current body stays.
	if (p_path == "volume" && p_value.get_type() == Variant::IOBJ) {
		set_volume(IRef<Volume>(p_value.get_IOBJ()));
	}
}

void RigidBodyNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "volume") {
		r_value = Variant(IObjRef(volume));
	}
}

void RigidBodyNode::_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::IOBJ, "volume", PI::USAGE_DEFAULT));
}

void RigidBodyNode::_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "volume") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Volume");
	}
}

void RigidBodyNode::_get_method_list(List<IAPI::MethodInfo> *p_list) {
	p_list->push_back(IAPI::MethodInfo("show_collision"));
}
