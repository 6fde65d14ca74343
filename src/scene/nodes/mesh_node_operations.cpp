// MeshNode's editing methods: collision nodes from the level-0 mesh, baking the placement, flipping, merging and copying surfaces.
#include "scene/nodes/mesh_node.h"

#include "collision/convex_polygon_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "render/renderer.h"
#include "render/surface_tool.h"
#include "scene/nodes/collision_node.h"
#include "types/math/geometry_tools.h"

namespace {

// The colour entry back as the surface packed it: red in the low byte.
Color unpack_color(int p_packed) {
	// Shifting an unsigned value keeps the sign of a packed entry out of the result. The entry
	// 0x804020FF gives red 255, green 32, blue 64 and alpha 128.
	uint32_t v = (uint32_t)p_packed;
	return Color((uint8_t)(v & 0xff), (uint8_t)((v >> 8) & 0xff), (uint8_t)((v >> 16) & 0xff), (uint8_t)(v >> 24));
}

// Every surface must hold triangles in the first one's format.
bool surfaces_mergeable(const IRef<Mesh> &p_mesh) {
	int count = p_mesh->get_surface_count();
	// An empty mesh has no first surface to take a format from, so it counts as not mergeable.
	if (count == 0) {
		return false;
	}
	// (A script mesh may answer no surface at all.)
	IRef<Surface> first = p_mesh->get_surface(0);
	if (first.is_null()) {
		return false;
	}
	// The format includes the index bit, so a mesh that mixes indexed and plain surfaces is
	// refused too.
	int format = first->get_format();
	for (int i = 0; i < count; i++) {
		IRef<Surface> s = p_mesh->get_surface(i);
		if (s.is_null() || s->get_primitive_type() != Surface::PRIMITIVE_TRIANGLES || s->get_format() != format) {
			return false;
		}
	}
	return true;
}

void add_surface_vertices(SurfaceTool &p_tool, const IRef<Surface> &p_surface) {
	if (p_surface.is_null()) {
		return;
	}
	int format = p_surface->get_format();
	bool indexed = (format & Surface::FORMAT_ARRAY_INDEX) != 0;
	bool has_normals = (format & Surface::FORMAT_ARRAY_NORMAL) != 0;
	bool has_colors = (format & Surface::FORMAT_ARRAY_COLOR) != 0;
	bool has_uvs = (format & Surface::FORMAT_ARRAY_TEX_UV_0) != 0;
	int vertex_count = p_surface->get_array_len();
	// Indexed surfaces are unrolled: every index yields a vertex of its own. A quad with 4
	// vertices and 6 indices feeds 6 vertices to the tool.
	int count = indexed ? p_surface->get_index_array_len() : vertex_count;
	Variant indices = indexed ? p_surface->get_array(Surface::ARRAY_INDEX) : Variant();
	// The arrays are flat: vertex 2 has its position at entries 6 to 8 and its texture coordinates
	// at 4 and 5, while colours take one packed integer per vertex.
	Variant positions = p_surface->get_array(Surface::ARRAY_VERTEX);
	Variant normals = has_normals ? p_surface->get_array(Surface::ARRAY_NORMAL) : Variant();
	Variant colors = has_colors ? p_surface->get_array(Surface::ARRAY_COLOR) : Variant();
	Variant uvs = has_uvs ? p_surface->get_array(Surface::ARRAY_TEX_UV_0) : Variant();
	for (int j = 0; j < count; j++) {
		int v = indexed ? indices.array_get_int(j) : j;
		// A stored index beyond the vertices would read past the arrays.
		if (v < 0 || v >= vertex_count || positions.size() < (v + 1) * 3) {
			continue;
		}
		// Texture coordinates, colour and normal are given before add_vertex, which completes the
		// vertex. An attribute whose array is too short is left out, but the vertex is still
		// added.
		if (has_uvs && uvs.size() >= (v + 1) * 2) {
			p_tool.add_uv(0, Vector3(uvs.array_get_real(2 * v), uvs.array_get_real(2 * v + 1), 0));
		}
		if (has_colors && colors.size() > v) {
			p_tool.add_color(unpack_color(colors.array_get_int(v)));
		}
		if (has_normals && normals.size() >= (v + 1) * 3) {
			p_tool.add_normal(Vector3(normals.array_get_real(3 * v), normals.array_get_real(3 * v + 1), normals.array_get_real(3 * v + 2)));
		}
		p_tool.add_vertex(Vector3(positions.array_get_real(3 * v), positions.array_get_real(3 * v + 1), positions.array_get_real(3 * v + 2)));
	}
}

// A child collision node named p_name holding p_volume, placed as the mesh node's own space.
void add_collision_child(MeshNode *p_node, const String &p_name, const IRef<Volume> &p_volume, bool p_display) {
	IRef<CollisionNode> child = iref_from_new<CollisionNode>(memnew(CollisionNode));
	child->set_name(p_name);
	// The owner goes first, so the body made with the volume gets it too.
	child->set_owner(p_node->get_owner());
	// The child is not in the tree yet, so this builds the body without registering it.
	// Registration follows from the enter event once the child is part of a running scene.
	child->set_volume(p_volume);
	p_node->add_child(child);
	if (p_display) {
		// The display is switched through the property because set_display is private to the
		// collision node.
		child->set("display", Variant(true));
	}
}

} // namespace

void apply_matrix_to_mesh(IRef<Mesh> p_mesh, const Matrix4 &p_matrix) {
	ERR_FAIL_COND(p_mesh.is_null());
	const real_t *m = p_matrix.elements;
	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		IRef<Surface> s = p_mesh->get_surface(i);
		if (s.is_null()) {
			continue;
		}
		Variant v = s->get_array(Surface::ARRAY_VERTEX);
		// Positions come in groups of three reals; an incomplete group at the end is left
		// untouched.
		for (int k = 0; k + 2 < v.size(); k += 3) {
			// All three are read before any is written, since the results go back into the same
			// entries. The matrix is stored by columns with its translation at 12 to 14, so with
			// m[13] = 2 and the rest as in the identity, (1, 1, 1) becomes (1, 3, 1).
			double x = v.array_get_real(k), y = v.array_get_real(k + 1), z = v.array_get_real(k + 2);
			v.array_set_real(k, m[0] * x + m[4] * y + m[8] * z + m[12]);
			v.array_set_real(k + 1, m[1] * x + m[5] * y + m[9] * z + m[13]);
			v.array_set_real(k + 2, m[2] * x + m[6] * y + m[10] * z + m[14]);
		}
		s->set_array(Surface::ARRAY_VERTEX, v);
		if (!(s->get_format() & Surface::FORMAT_ARRAY_NORMAL)) {
			continue;
		}
		Variant n = s->get_array(Surface::ARRAY_NORMAL);
		for (int k = 0; k + 2 < n.size(); k += 3) {
			double x = n.array_get_real(k), y = n.array_get_real(k + 1), z = n.array_get_real(k + 2);
			// A normal is a direction, so the translation is left out. A uniform scale of 2 would
			// leave it with length 2, which normalize brings back to 1.
			Vector3 t(m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z);
			t.normalize();
			n.array_set_real(k, t.x);
			n.array_set_real(k + 1, t.y);
			n.array_set_real(k + 2, t.z);
		}
		s->set_array(Surface::ARRAY_NORMAL, n);
	}
}

void MeshNode::make_collision_nodes() {
	if (!mesh[0].ptr()) {
		return; // the empty handle reports itself
	}
	// The mesh is split into separate objects so that each can get the volume that suits it: a
	// convex polygon where its geometry is convex, a triangle mesh otherwise.
	DVector<DVector<Face3> > pieces = GeometryTools::separate_objects(mesh[0]->get_faces());
	for (int i = 0; i < pieces.size(); i++) {
		DVector<Face3> piece = pieces.get(i);
		IRef<Volume> volume;
		if (ConvexPolygonVolume::is_geometry_convex(piece)) {
			IRef<ConvexPolygonVolume> convex = iref_from_new<ConvexPolygonVolume>(memnew(ConvexPolygonVolume(piece)));
			if (!convex->is_valid()) {
				// A piece that tests convex but yields no valid volume gets no node at all. Names
				// follow the piece index, so skipping piece 1 of three leaves "_col_0" and
				// "_col_2".
				continue;
			}
			volume = convex;
		} else {
			volume = iref_from_new<Volume>(memnew(TriangleMeshVolume(piece)));
		}
		add_collision_child(this, get_name() + "_col_" + String::num(i, -1), volume, false);
	}
}

void MeshNode::force_make_trimesh_node() {
	if (!mesh[0].ptr()) {
		return; // the empty handle reports itself
	}
	// Takes all faces as one volume, with no splitting and no test for convexity.
	IRef<Volume> volume = iref_from_new<Volume>(memnew(TriangleMeshVolume(mesh[0]->get_faces())));
	if (volume.is_null()) {
		ERR_REPORT("Condition ' !volume ' failed.");
		return;
	}
	add_collision_child(this, get_name() + "_trimesh_col", volume, true);
}

void MeshNode::apply_global_matrix() {
	if (mesh[0].is_null()) {
		ERR_REPORT("Condition ' !mesh[lod_level] ' failed.");
		return;
	}
	// The placement must be baked in before it is reset, or the identity would be baked instead.
	// Afterwards the mesh appears where it stood, and a second call finds the identity and moves
	// nothing.
	apply_matrix_to_mesh(mesh[0], get_global_matrix());
	set_global_matrix(Matrix4());
	// The vertices have moved, so the box taken from them is stale.
	update_node_AABB();
}

void MeshNode::flip_faces() {
	if (!mesh[0].ptr()) {
		return; // the empty handle reports itself
	}
	for (int i = 0; i < mesh[0]->get_surface_count(); i++) {
		IRef<Surface> s = mesh[0]->get_surface(i);
		if (s.is_null() || s->get_primitive_type() != Surface::PRIMITIVE_TRIANGLES) {
			continue;
		}
		if (s->get_format() & Surface::FORMAT_ARRAY_INDEX) {
			Variant idx = s->get_array(Surface::ARRAY_INDEX);
			for (int k = 0; k + 2 < idx.size(); k += 3) {
				// Swapping the first two corners reverses the winding: (0, 1, 2) becomes (1, 0,
				// 2). The vertices themselves stay in place.
				int a = idx.array_get_int(k);
				idx.array_set_int(k, idx.array_get_int(k + 1));
				idx.array_set_int(k + 1, a);
			}
			s->set_array(Surface::ARRAY_INDEX, idx);
		} else {
			Variant v = s->get_array(Surface::ARRAY_VERTEX);
			// Without indices a triangle is nine reals in a row, so the first two corners are
			// swapped by exchanging entries k to k + 2 with k + 3 to k + 5.
			for (int k = 0; k + 8 < v.size(); k += 9) {
				for (int c = 0; c < 3; c++) {
					double a = v.array_get_real(k + c);
					v.array_set_real(k + c, v.array_get_real(k + 3 + c));
					v.array_set_real(k + 3 + c, a);
				}
			}
			s->set_array(Surface::ARRAY_VERTEX, v);
		}
	}
}

void MeshNode::merge_surfaces(bool p_replace) {
	if (!mesh[0].ptr()) {
		return; // the empty handle reports itself
	}
	// Surfaces of other formats or primitives would be read with the wrong
	// layout: such a mesh is left as it is.
	if (!surfaces_mergeable(mesh[0])) {
		return;
	}
	// Asked again: a script mesh may answer otherwise this time.
	IRef<Surface> first = mesh[0]->get_surface(0);
	if (first.is_null()) {
		return;
	}
	// The merged surface has room for one material, so the first surface's is used for all.
	IRef<Material> material = first->get_material();
	// The index bit is cleared because add_surface_vertices has already unrolled the indices.
	SurfaceTool tool(Surface::PRIMITIVE_TRIANGLES, first->get_format() & ~Surface::FORMAT_ARRAY_INDEX, nullptr, DVector<SurfaceTool::Vertex>());
	for (int i = 0; i < mesh[0]->get_surface_count(); i++) {
		add_surface_vertices(tool, mesh[0]->get_surface(i));
	}
	IRef<Surface> merged = tool.commit();
	// The old surfaces are still in place here, so a failed commit leaves the mesh as it was.
	if (merged.is_null()) {
		return;
	}
	merged->set_material(material);
	if (p_replace) {
		// Removal waits until the merged surface is complete, as it is built from these. From
		// three surfaces, replacing leaves one and appending leaves four.
		mesh[0]->set_surface_count(0);
	}
	mesh[0]->add_surface(merged);
}

void MeshNode::copy_last_surface() {
	if (!mesh[0].ptr()) {
		return; // the empty handle reports itself
	}
	int count = mesh[0]->get_surface_count();
	if (count == 0) {
		return;
	}
	IRef<Surface> source = mesh[0]->get_surface(count - 1);
	Renderer *r = Renderer::get_singleton();
	ERR_FAIL_COND(!r || source.is_null());
	IRef<Surface> copy = r->create_surface();
	ERR_FAIL_COND(copy.is_null());
	// The copy is given the source's primitive, format and array lengths first, so that it has the
	// same layout when the properties are set on it.
	copy->create(source->get_primitive_type(), source->get_format(), source->get_flags(), source->get_array_len(), source->get_index_array_len());
	List<IAPI::PropertyInfo> properties;
	source->get_property_list(&properties);
	// The contents are carried over by property name, so the copy receives what the source lists
	// and nothing else.
	for (const List<IAPI::PropertyInfo>::Iterator *it = properties.begin(); it; it = it->next()) {
		copy->set(it->get().path, source->get(it->get().path));
	}
	mesh[0]->add_surface(copy);
}
