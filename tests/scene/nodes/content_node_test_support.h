// Helpers of the mesh, collision and rigid-body node tests: the OpenGL renderer without a context that records what nodes draw, a scene loop with physics, and meshes made of boxes.
#ifndef CONTENT_NODE_TEST_SUPPORT_H
#define CONTENT_NODE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "drivers/opengl/render_store.h"
#include "physics/broad_phase_basic.h"
#include "render/mesh.h"
#include "render/surface.h"
#include "scene/scene_test_support.h"
#include "support/fake_time.h"
#include "support/variant_arrays.h"

namespace content_test {

typedef std::array<double, 3> P3;
typedef std::array<P3, 3> Tri;

// Keeps what the nodes hand it instead of drawing: the matrices set, each
// mesh drawn with the world matrix and the material in effect, and each
// primitive with its material and texture; its indexer records boxes.
class RecordingGL : public Renderer_GL14 {
public:
	struct MeshDraw {
		Mesh *mesh;
		Skeleton *skeleton;
		Matrix4 world;
		Material *material;
	};
	struct Primitive {
		std::vector<Vector3> points;
		std::vector<Vector3> normals;
		std::vector<Color> colors;
		std::vector<float> uvs;
		Matrix4 world;
		Material *material;
		Texture *texture;
	};
	Matrix4 matrices[3];
	std::vector<MeshDraw> meshes;
	std::vector<Primitive> primitives;
	int world_sets = 0;
	IRef<Material> primitive_material;
	IRef<Texture> primitive_texture;
	// Keeps every object it makes; culls nothing.
	scene_test::BoxIndexer indexer;

	SpatialIndexer *get_spatial_indexer() override { return &indexer; }

	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override {
		if (p_mode >= 0 && p_mode < 3) {
			matrices[p_mode] = p_matrix;
		}
		if (p_mode == MATRIX_WORLD) {
			world_sets++;
		}
	}
	Matrix4 render_get_matrix(MatrixMode p_mode) const override { return p_mode >= 0 && p_mode < 3 ? matrices[p_mode] : Matrix4(); }
	void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) override {
		meshes.push_back({ p_mesh.is_null() ? nullptr : p_mesh.ptr(), p_skeleton.is_null() ? nullptr : p_skeleton.ptr(), matrices[MATRIX_WORLD],
				p_material.is_null() ? nullptr : p_material.ptr() });
	}
	void render_primitive_set_material(IRef<Material> p_material) override { primitive_material = p_material; }
	void render_primitive_change_texture(IRef<Texture> p_texture) override { primitive_texture = p_texture; }
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *, const Color *p_colors,
			const float *p_uvs) override {
		Primitive p;
		for (int i = 0; i < p_points; i++) {
			p.points.push_back(p_vertices[i]);
			if (p_normals) {
				p.normals.push_back(p_normals[i]);
			}
			if (p_colors) {
				p.colors.push_back(p_colors[i]);
			}
			if (p_uvs) {
				p.uvs.push_back(p_uvs[2 * i]);
				p.uvs.push_back(p_uvs[2 * i + 1]);
			}
		}
		p.world = matrices[MATRIX_WORLD];
		p.material = primitive_material.is_null() ? nullptr : primitive_material.ptr();
		p.texture = primitive_texture.is_null() ? nullptr : primitive_texture.ptr();
		primitives.push_back(p);
	}
	void clear_log() {
		meshes.clear();
		primitives.clear();
	}
};

// A store with the renderer's types, the recording renderer, the broad phase
// a scene loop's world needs and the clock its frame reads.
class ContentNodeTest : public render_test::ContextlessRendererStore<RecordingGL> {
	BroadPhase::CreateFunc saved_create = nullptr;

protected:
	test_support::FakeTime time{ 1 };

	void SetUp() override {
		saved_create = BroadPhase::create_func;
		BroadPhaseBasic::set_as_default();
		ContextlessRendererStore<RecordingGL>::SetUp();
	}
	void TearDown() override {
		ContextlessRendererStore<RecordingGL>::TearDown();
		BroadPhase::create_func = saved_create;
	}
	RecordingGL *gl() { return static_cast<RecordingGL *>(renderer); }
};

// The triangles of an axis-aligned box, wound clockwise seen from outside
// (the engine's front side), as two per face.
inline std::vector<Tri> box_triangles(const P3 &p_min, const P3 &p_max) {
	std::vector<Tri> out;
	for (int axis = 0; axis < 3; axis++) {
		for (int side = 0; side < 2; side++) {
			int u = (axis + 1) % 3, v = (axis + 2) % 3;
			// u x v points along +axis; the +axis face runs u then v counter-clockwise.
			auto corner = [&](int cu, int cv) {
				P3 p;
				p[axis] = side ? p_max[axis] : p_min[axis];
				p[u] = cu ? p_max[u] : p_min[u];
				p[v] = cv ? p_max[v] : p_min[v];
				return p;
			};
			P3 a = corner(0, 0), b = corner(1, 0), c = corner(1, 1), d = corner(0, 1);
			if (side) {
				// Outward +axis: counter-clockwise is a b c d, so clockwise is a d c b.
				out.push_back({ a, c, b });
				out.push_back({ a, d, c });
			} else {
				out.push_back({ a, b, c });
				out.push_back({ a, c, d });
			}
		}
	}
	return out;
}

// The unit normal of a triangle's counter-clockwise side.
inline P3 ccw_normal(const Tri &p_t) {
	P3 e1, e2, n;
	for (int i = 0; i < 3; i++) {
		e1[i] = p_t[1][i] - p_t[0][i];
		e2[i] = p_t[2][i] - p_t[0][i];
	}
	n = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
	double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
	for (double &c : n) {
		c /= l;
	}
	return n;
}

// A non-indexed triangle surface of the triangles, with per-vertex normals
// (each triangle's own) when asked.
inline IRef<Surface> triangle_surface(const std::vector<Tri> &p_tris, bool p_normals) {
	IRef<Surface> s = Renderer::get_singleton()->create_surface();
	int format = Surface::FORMAT_ARRAY_VERTEX | (p_normals ? Surface::FORMAT_ARRAY_NORMAL : 0);
	s->create(Surface::PRIMITIVE_TRIANGLES, format, 0, (int)p_tris.size() * 3);
	std::vector<double> pos, nor;
	for (const Tri &t : p_tris) {
		P3 n = ccw_normal(t);
		for (const P3 &p : t) {
			pos.insert(pos.end(), p.begin(), p.end());
			nor.insert(nor.end(), n.begin(), n.end());
		}
	}
	s->set_array(Surface::ARRAY_VERTEX, test_support::real_array(pos));
	if (p_normals) {
		s->set_array(Surface::ARRAY_NORMAL, test_support::real_array(nor));
	}
	return s;
}

inline IRef<Mesh> mesh_of(const std::vector<IRef<Surface> > &p_surfaces) {
	IRef<Mesh> m = Renderer::get_singleton()->create_mesh();
	for (const IRef<Surface> &s : p_surfaces) {
		m->add_surface(s);
	}
	return m;
}

// The mesh's triangles as the mesh gives them.
inline std::vector<Tri> faces_of(const IRef<Mesh> &p_mesh) {
	DVector<Face3> f = p_mesh->get_faces();
	std::vector<Tri> out;
	for (int i = 0; i < f.size(); i++) {
		Face3 face = f.get(i);
		Tri t;
		for (int k = 0; k < 3; k++) {
			t[k] = { face.vertex[k].x, face.vertex[k].y, face.vertex[k].z };
		}
		out.push_back(t);
	}
	return out;
}

inline double distance(const P3 &p_a, const P3 &p_b) {
	return std::sqrt((p_a[0] - p_b[0]) * (p_a[0] - p_b[0]) + (p_a[1] - p_b[1]) * (p_a[1] - p_b[1]) + (p_a[2] - p_b[2]) * (p_a[2] - p_b[2]));
}

} // namespace content_test

#endif
