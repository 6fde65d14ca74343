// PrimitiveListNode: a drawable node holding script-built points, lines, triangles and quads, drawn with one material.
#ifndef PRIMITIVE_LIST_NODE_H
#define PRIMITIVE_LIST_NODE_H

#include "render/material.h"
#include "render/texture.h"
#include "scene/nodes/visual_node.h"
#include "types/color.h"
#include "types/list.h"

// The primitives live at run time only; the material is the one stored
// property. The local box always encloses the listed vertices, so the node is
// culled like any other.
class PrimitiveListNode : public VisualNode {
	IOBJ_TYPE(PrimitiveListNode, VisualNode);

public:
	struct Primitive {
		int32_t points = 0; // 1 a point, 2 a line, 3 a triangle, 4 a quad
		Vector3 vertices[4];
		bool use_colors = false;
		Color colors[4];
		bool use_normals = false;
		Vector3 normals[4];
		float uvs[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
		IRef<Texture> texture; // the uvs are drawn only with a texture
	};

private:
	List<Primitive> primitives;
	IRef<Material> material;
	// The box of the listed vertices, grown by each add: refitting it to the
	// whole list at every add would cost the list's length each time.
	Vector3 volume_min;
	Vector3 volume_max;
	// Takes in the primitive's vertices; the first one listed starts the box.
	void grow_volume(const Primitive &p_primitive, bool p_first);

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint);

public:
	// Stores a copy of the record; the renderer refuses a point count outside 1 to 4 when drawing.
	void add_primitive(const Primitive &p_primitive);
	void clear_primitive_list();
	int get_primitive_count() const { return primitives.size(); }
	void set_material(IRef<Material> p_material) { material = p_material; }
	IRef<Material> get_material() const { return material; }
	// Fits the local box to the listed vertices.
	void regenerate_static_volume();

	void draw(const SpatialRenderData &p_data) override;

	PrimitiveListNode();
	~PrimitiveListNode() override;
};

#endif
