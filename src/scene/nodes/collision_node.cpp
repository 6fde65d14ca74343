// CollisionNode: the body built on the volume, kept in the physics world and on the node's placement, the stored form and the debug display.
#include "scene/nodes/collision_node.h"

#include "collision/convex_polygon_volume.h"
#include "physics/physics.h"
#include "physics/static_body.h"
#include "render/renderer.h"
#include "scene/main/scene_main_loop.h"

// Keeps a static body in step with a node: the volume decides whether there is a body, scene
// events register and unregister it, and matrix events move it. The settings live in the node and
// are copied to the body, so they outlast any one body and can be given before there is a volume.
// The debug display is a separate spatial object whose draw callback leads back to this node and
// whose box is refreshed on the same events. Property handlers feed the same members and setters
// when a node is loaded or edited.
typedef IAPI::PropertyInfo PI;

namespace {

// Gives null when no scene loop exists, so callers test the result before use.
Physics *scene_physics() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? loop->get_physics() : nullptr;
}

const Color DISPLAY_COLOR(60, 100, 150, 100);

} // namespace

CollisionNode::CollisionNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &CollisionNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &CollisionNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &CollisionNode::_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &CollisionNode::_get_property_hint));
	event_signal.connect(Method1<Node::EventType>(this, &CollisionNode::event));
}

CollisionNode::~CollisionNode() {
	// The body was built on the volume, so it goes before the volume handle is released. The
	// display goes too, because its callback points at this node.
	destroy_body();
	set_display(false);
	user_data = Variant();
	volume = IRef<Volume>();
}

void CollisionNode::destroy_body() {
	if (static_body) {
		// Its own end takes it out of the physics world.
		memdelete(static_body);
		// The other methods take a non-null pointer as proof of a live body, and set_volume may
		// return without making a new one.
		static_body = nullptr;
	}
}

void CollisionNode::set_volume(IRef<Volume> p_volume) {
	destroy_body();
	volume = p_volume;
	if (volume.is_null()) {
		return;
	}
	// A new body knows nothing of what was set on the node earlier, so each stored setting is
	// copied over here and in the lines below.
	static_body = memnew(StaticBody(volume));
	static_body->set_friction(friction);
	static_body->set_bounce(bounce);
	static_body->set_collidable(collidable);
	static_body->set_user_data(user_data);
	Physics *physics = scene_physics();
	// Outside the tree the body stays unregistered; the enter event registers it later.
	if (is_inside_scene_tree() && physics) {
		physics->register_body(static_body);
	}
	IRef<Node> owner = get_owner();
	// The owner is read at this moment only. A caller that wants the body to have an owner sets it
	// on the node before the volume.
	if (!owner.is_null()) {
		static_body->set_owner(IRef<IAPI>(owner));
	}
	if (visual_debug) {
		update_display_bounds(false);
	}
	static_body->set_extra_flags(flags);
}

void CollisionNode::set_friction(float p_friction) {
	// The value is kept even without a body, for the next set_volume to apply.
	friction = p_friction;
	if (static_body) {
		static_body->set_friction(p_friction);
	}
}

void CollisionNode::set_bounce(float p_bounce) {
	bounce = p_bounce;
	if (static_body) {
		static_body->set_bounce(p_bounce);
	}
}

void CollisionNode::update_display_bounds(bool p_empty) {
	if (!visual_debug) {
		return;
	}
	// A box of no size at the origin stands for nothing to show; it is used when the node leaves
	// the scene or has no volume.
	if (p_empty || volume.is_null()) {
		visual_debug->set_AABB(Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0)));
	} else {
		visual_debug->set_AABB(volume->compute_AABB(get_global_matrix()));
	}
}

// The visual_debug pointer is itself the on/off state, so asking for the state already in force
// does nothing. Turning the display on needs a renderer with an indexer; turning it off always
// clears both pointers.
void CollisionNode::set_display(bool p_display) {
	if (p_display && !visual_debug) {
		// Without a renderer there is nothing to display through: the display
		// stays off, as when the indexer makes no object.
		Renderer *r = Renderer::get_singleton();
		SpatialIndexer *indexer = r ? r->get_spatial_indexer() : nullptr;
		visual_debug = indexer ? indexer->create_spatial_object() : nullptr;
		ERR_FAIL_COND(!visual_debug);
		debug_indexer = indexer;
		visual_debug->set_draw_callback(Method1<const SpatialRenderData &>(this, &CollisionNode::draw));
		visual_debug->set_owner(IRef<IAPI>(this));
	} else if (!p_display && visual_debug) {
		Renderer *r = Renderer::get_singleton();
		// An indexer that is gone with its renderer took its objects along.
		if (r && r->get_spatial_indexer() == debug_indexer) {
			debug_indexer->remove_spatial_object(visual_debug);
		}
		visual_debug = nullptr;
		debug_indexer = nullptr;
	}
}

void CollisionNode::event(Node::EventType p_type) {
	switch (p_type) {
		case EVENT_MATRIX_CHANGED:
			if (static_body) {
				// Both calls receive the full world matrix; the choice is only whether the body
				// sees the change as a jump or as motion.
				if (teleports) {
					static_body->teleport(get_global_matrix());
				} else {
					static_body->set_transform(get_global_matrix());
				}
				update_display_bounds(false);
			}
			break;
		case EVENT_ENTER_SCENE:
			if (static_body) {
				Physics *physics = scene_physics();
				if (physics) {
					physics->register_body(static_body);
				}
			}
			if (!volume.is_null()) {
				update_display_bounds(false);
			}
			break;
		// Leaving the scene only unregisters the body. It keeps its settings and is registered
		// again at the next entry, while the display's box is emptied until then.
		case EVENT_EXIT_SCENE:
			if (static_body) {
				Physics *physics = scene_physics();
				if (physics) {
					physics->remove_body(static_body);
				}
			}
			update_display_bounds(true);
			break;
		default:
			break;
	}
}

void CollisionNode::draw(const SpatialRenderData &) {
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	r->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	// Other kinds of volume have no display. The type name alone does not prove the C++ class, so
	// the cast below is tested as well.
	if (volume.is_null() || volume->get_type() != "ConvexPolygonVolume") {
		return;
	}
	const ConvexPolygonVolume *convex = dynamic_cast<const ConvexPolygonVolume *>(volume.ptr());
	if (!convex) {
		return;
	}
	r->render_primitive_set_material(r->get_indicator_material());
	const Color colors[3] = { DISPLAY_COLOR, DISPLAY_COLOR, DISPLAY_COLOR };
	for (int i = 0; i < convex->get_face_count(); i++) {
		int count = convex->get_face_index_count(i);
		// A face with fewer than three corners encloses no triangle.
		if (count < 3) {
			continue;
		}
		Vector3 n = convex->get_face_plane(i).normal;
		const Vector3 normals[3] = { n, n, n };
		// Each face is drawn as a fan around its first corner, which relies on the face being
		// convex. Five corners give j = 1 to 3 and the triangles (0,1,2), (0,2,3) and (0,3,4), all
		// sharing the plane's normal.
		for (int j = 1; j <= count - 2; j++) {
			const Vector3 points[3] = { convex->get_vertex(convex->get_face_index(i, 0)), convex->get_vertex(convex->get_face_index(i, j)),
				convex->get_vertex(convex->get_face_index(i, j + 1)) };
			r->render_primitive(3, points, normals, nullptr, colors, nullptr);
		}
	}
}

// The stored form -------------------------------------------------------------

void CollisionNode::_set(const String &p_path, const Variant &p_value) {
	// Most values are checked for type first, and one of the wrong type is ignored so that the old
	// setting stays.
	if (p_path == "volume") {
		if (p_value.get_type() == Variant::IOBJ) {
			set_volume(IRef<Volume>(p_value.get_IOBJ()));
		}
	} else if (p_path == "user_data") {
		user_data = p_value;
		if (static_body) {
			static_body->set_user_data(user_data);
		}
	} else if (p_path == "flags") {
		if (p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL) {
			// get_int truncates a real toward zero and keeps it in range.
			flags = (uint32_t)p_value.get_int();
			if (static_body) {
				static_body->set_extra_flags(flags);
			}
		}
	} else if (p_path == "friction") {
		// Only a real is accepted here, whereas flags takes an integer or a real.
		if (p_value.get_type() == Variant::REAL) {
			set_friction((float)p_value.get_real());
		}
	} else if (p_path == "collidable") {
		if (p_value.get_type() == Variant::BOOL) {
			collidable = p_value.get_bool();
			if (static_body) {
				static_body->set_collidable(collidable);
			}
		}
	} else if (p_path == "teleports") {
		if (p_value.get_type() == Variant::BOOL) {
			teleports = p_value.get_bool();
		}
	} else if (p_path == "display") {
		set_display(p_value.get_bool());
	}
}

void CollisionNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "volume") {
		r_value = Variant(IObjRef(volume));
	} else if (p_path == "user_data") {
		r_value = user_data;
	} else if (p_path == "flags") {
		// The bits go out as a signed integer. With all 32 set the value reads as -1, and the
		// unsigned cast in _set turns -1 back into the same bits.
		r_value = Variant((int)flags);
	} else if (p_path == "friction") {
		r_value = Variant(friction);
	} else if (p_path == "collidable") {
		r_value = collidable;
	} else if (p_path == "teleports") {
		r_value = teleports;
	} else if (p_path == "display") {
		r_value = visual_debug != nullptr;
	}
}

void CollisionNode::_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::IOBJ, "volume", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::STRING, "user_data", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::INT, "flags", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::REAL, "friction", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::BOOL, "collidable", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::BOOL, "teleports", PI::USAGE_DEFAULT));
	// Marked for editing only, unlike the properties above it.
	p_list->push_back(PI(Variant::BOOL, "display", PI::USAGE_EDITING));
}

void CollisionNode::_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "volume") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Volume");
	} else if (p_path == "flags") {
		// The empty entry holds a place in the list, so that Dynamic stays at position 2 and
		// Influence at 3.
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_FLAGS, "Static,,Dynamic,Influence");
	}
}
