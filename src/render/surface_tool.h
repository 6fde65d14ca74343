// SurfaceTool: builds a surface vertex by vertex, each vertex taking the attributes set before it, optionally merging equal vertices into an index array.
#ifndef SURFACE_TOOL_H
#define SURFACE_TOOL_H

#include <stdint.h>

#include "render/surface.h"
#include "types/color.h"
#include "types/dvector.h"
#include "types/iapi/iref.h"
#include "types/math/vector3.h"
#include "types/variant.h"
#include "types/vector.h"

// The caller sets the pending attributes (colour, normal, binormal, tangent,
// UV layers, custom values, weights), then adds a position, which captures
// them; commit hands everything to a new surface made by the current
// renderer. The tool is left as it was, so commit may be repeated. One caller
// at a time, on the main thread.
class SurfaceTool {
public:
	// One added vertex. All vertices of one tool carry lists of the same
	// lengths; vertices handed to the constructor may not, and are read as if
	// the missing entries were zero.
	struct Vertex {
		Vector3 vertex;
		Color color;
		Vector<Vector3> normal; // normal, binormal, tangent
		Vector<Vector3> uv; // x and y of each layer
		Vector<Variant> custom;
		uint8_t weight[Surface::MAX_WEIGHT_BYTES] = { 0, 0, 0, 0, 0, 0, 0, 0 };

		// Equal positions, UVs and normal-list entries, each within 0.00001;
		// colour, custom values and weights are not compared. A vertex whose
		// lists are shorter than this one's is different.
		bool same_as(const Vertex &p_other) const;
	};

private:
	Surface::PrimitiveType primitive = Surface::PRIMITIVE_POINTS;
	int format = 0;
	DVector<Vertex> vertex_array;
	Vector<int> index_array;
	// Nothing sizes it, so set_weigh_bone_index always refuses.
	Vector<int> weight_bone_idx_array;
	Color last_color = Color(0, 0, 0, 255);
	Vector<Vector3> last_normal;
	Vector<Vector3> last_uv;
	uint8_t last_weight[Surface::MAX_WEIGHT_BYTES] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	Vector<Variant> last_custom;

	// Steps of commit: one array of the surface, built at its final size.
	Variant make_vector_array(const Vertex *p_vertices, int p_count, int p_entry) const;
	Variant make_color_array(const Vertex *p_vertices, int p_count) const;
	Variant make_uv_array(const Vertex *p_vertices, int p_count, int p_layer) const;
	Variant make_weight_array(const Vertex *p_vertices, int p_count) const;
	Variant make_index_array() const;

public:
	// Stores the primitive kind and the format and sizes the pending lists
	// from the format bits: the normal list as long as the highest of the
	// normal, binormal and tangent bits asks (1 to 3), the UV list up to the
	// highest UV layer, the custom list up to the highest of custom arrays 0
	// to 3. New entries are zero vectors and nil values. The custom formats
	// are not read.
	void create(Surface::PrimitiveType p_primitive, int p_format, const uint8_t *p_custom_formats = nullptr);

	// Pending values for every vertex added after them, until changed. A
	// refused call (a list too short for the entry) reports and changes nothing.
	void add_color(const Color &p_color);
	void add_normal(const Vector3 &p_normal);
	void add_binormal(const Vector3 &p_binormal);
	void add_tangent(const Vector3 &p_tangent);
	void add_uv(int p_layer, const Vector3 &p_uv);
	void add_custom(int p_layer, const Variant &p_value);
	// Copies MAX_WEIGHT_BYTES bytes: pairs of bone index and weight, a weight
	// of 0 ending the vertex's list.
	void add_weight(const uint8_t *p_weights);
	// Always refused: no layer has a bone index list.
	void set_weigh_bone_index(int p_layer, int p_bone);

	// Appends a vertex at the position snapped to a 0.0001 grid, with the
	// pending values.
	void add_vertex(const Vector3 &p_position);
	// Shares the tool's vertex list (a later change to either is private to it).
	DVector<Vertex> get_vertex_array() const;

	// Merges each vertex into the first earlier one it is the same as, keeps
	// the survivors in order and records an index per original vertex, so that
	// the index array re-creates the original list; the format then holds
	// FORMAT_ARRAY_INDEX. Refused when it already does.
	void index();
	// Does nothing: an indexed tool stays indexed.
	void deindex();

	// A new surface of the renderer with the tool's primitive kind, format and
	// vertices; a null handle, after a report, when there is no renderer or
	// surface, or when the format holds FORMAT_ARRAY_INDEX without indices.
	// What the surface itself refuses it reports; that surface is returned.
	IRef<Surface> commit();

	Surface::PrimitiveType get_primitive() const { return primitive; }
	int get_format() const { return format; }
	// The index array made by index; empty before.
	const Vector<int> &get_index_array() const { return index_array; }

	// Set up by create, then starting from the given vertices (shared; an
	// empty list to start from nothing).
	SurfaceTool(Surface::PrimitiveType p_primitive, int p_format, const uint8_t *p_custom_formats,
			const DVector<Vertex> &p_vertices);
	// Empty, with the primitive kind and the format of the surface less its
	// index bit (points and no format for a null or unconfigured one); the
	// surface's arrays are not read.
	explicit SurfaceTool(IRef<Surface> p_surface);
	~SurfaceTool();
};

#endif
