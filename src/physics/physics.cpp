// Physics: registration of bodies with the world and the world's life.
#include "physics/physics.h"
#include "physics/physics_body.h"

Physics *Physics::singleton = nullptr;

Physics::Physics(int p_iterations) :
		iterations(p_iterations) {
	singleton = this;
}

Physics::~Physics() {
	for (List<PhysicsBody *>::Iterator *it = body_list.begin(); it; it = it->next()) {
		it->get()->_ps = nullptr;
	}
	body_list.clear();
	// A destroyed world must not stay reachable as the current one.
	if (singleton == this) {
		singleton = nullptr;
	}
}

void Physics::register_body(PhysicsBody *p_body) {
	if (!p_body) {
		return;
	}
	ERR_FAIL_COND(p_body->_ps != __null && p_body->_ps != this);
	if (p_body->_ps == this) {
		return;
	}
	if (!body_list.push_back(p_body)) {
		return;
	}
	p_body->_ps = this;
}

void Physics::remove_body(PhysicsBody *p_body) {
	if (!p_body || !p_body->_ps) {
		return;
	}
	// Only the world that holds the body may let it go.
	ERR_FAIL_COND(p_body->_ps != this);
	for (List<PhysicsBody *>::Iterator *it = body_list.begin(); it; it = it->next()) {
		if (it->get() == p_body) {
			body_list.erase(it);
			break;
		}
	}
	p_body->_ps = nullptr;
}

int Physics::get_body_list_count() const {
	return body_list.size();
}
