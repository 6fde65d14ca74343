// PrimitiveListNode: the list, its box, the "material" property and drawing the list in the node's space.
#include "scene/nodes/primitive_list_node.h"

#include "render/renderer.h"

typedef IAPI::PropertyInfo PI;

namespace {

// Grows the box (position and end) to take in the point.
void grow(Vector3 &r_min, Vector3 &r_max, const Vector3 &p_point) {
	r_min.x = p_point.x < r_min.x ? p_point.x : r_min.x;
	r_min.y = p_point.y < r_min.y ? p_point.y : r_min.y;
	r_min.z = p_point.z < r_min.z ? p_point.z : r_min.z;
	r_max.x = p_point.x > r_max.x ? p_point.x : r_max.x;
	r_max.y = p_point.y > r_max.y ? p_point.y : r_max.y;
	r_max.z = p_point.z > r_max.z ? p_point.z : r_max.z;
}

} // namespace

// _set, _get and the two property methods are not virtual; they are reached through these signals,
// so a handler that is not connected here is never called for this layer.
PrimitiveListNode::PrimitiveListNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &PrimitiveListNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &PrimitiveListNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &PrimitiveListNode::_get_property_list));
	layer_get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &PrimitiveListNode::_get_property_hint));
}

PrimitiveListNode::~PrimitiveListNode() {
	primitives.clear();
	material = IRef<Material>();
}

void PrimitiveListNode::add_primitive(const Primitive &p_primitive) {
	// A failed push leaves the list as it was. The box is then refitted from the listed
	// primitives, so it never covers one that was not taken.
	if (!primitives.push_back(p_primitive)) {
		regenerate_static_volume(); // not listed (the list has reported)
		return;
	}
	// A count of 1 after the push means the list was empty, so the box starts afresh. This also
	// discards the old corners that clear_primitive_list leaves in volume_min and volume_max.
	grow_volume(p_primitive, primitives.size() == 1);
	// The box is given as position and size: x from -1 to 3 becomes position -1 and size 4.
	set_AABB(Rect3(volume_min, volume_max - volume_min));
}

void PrimitiveListNode::grow_volume(const Primitive &p_primitive, bool p_first) {
	// The first primitive's first vertex starts the box, whatever its count.
	if (p_first) {
		volume_min = p_primitive.vertices[0];
		volume_max = volume_min;
	}
	// The arrays hold four vertices, so the count is limited before it is used as a loop bound: 7
	// reads four vertices and -2 reads none.
	int n = p_primitive.points < 0 ? 0 : (p_primitive.points > 4 ? 4 : p_primitive.points);
	for (int i = 0; i < n; i++) {
		grow(volume_min, volume_max, p_primitive.vertices[i]);
	}
}

void PrimitiveListNode::clear_primitive_list() {
	primitives.clear();
	regenerate_static_volume();
}

void PrimitiveListNode::regenerate_static_volume() {
	const List<Primitive>::Iterator *it = primitives.begin();
	// An empty list gives a box of no size at the origin.
	if (!it) {
		set_AABB(Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0)));
		return;
	}
	// Only the first pass has "first" set, which restarts the box from that primitive. Later
	// passes can only enlarge it.
	for (bool first = true; it; it = it->next(), first = false) {
		grow_volume(it->get(), first);
	}
	set_AABB(Rect3(volume_min, volume_max - volume_min));
}

void PrimitiveListNode::draw(const SpatialRenderData &) {
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	// The matrix and the material hold for the whole list, so they are set once. The texture
	// belongs to a primitive and is changed inside the loop.
	r->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	r->render_primitive_set_material(material);
	for (const List<Primitive>::Iterator *it = primitives.begin(); it; it = it->next()) {
		const Primitive &p = it->get();
		bool textured = !p.texture.is_null();
		if (textured) {
			r->render_primitive_change_texture(p.texture);
		}
		// A null array tells the renderer that the primitive lacks that attribute, so the record's
		// unused normals, colours and uvs are not passed on.
		r->render_primitive(p.points, p.vertices, p.use_normals ? p.normals : nullptr, nullptr,
				p.use_colors ? p.colors : nullptr, textured ? p.uvs : nullptr);
	}
}

void PrimitiveListNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path != "material") {
		return;
	}
	IObjRef object = p_value.get_IOBJ();
	if (object.is_null()) {
		material = IRef<Material>();
		return;
	}
	// Another kind of object is reported by the checked conversion and changes nothing.
	IRef<Material> m = object;
	// Null was already handled above, so a null here can only come from a failed conversion, and
	// the current material stays.
	if (!m.is_null()) {
		material = m;
	}
}

void PrimitiveListNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "material") {
		r_value = Variant(IObjRef(material));
	}
}

void PrimitiveListNode::_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::IOBJ, "material", PI::USAGE_DEFAULT));
}

void PrimitiveListNode::_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
	if (p_path == "material") {
		r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_IOBJ_TYPE, "Material");
	}
}
