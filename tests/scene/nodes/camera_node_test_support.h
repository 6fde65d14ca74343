// Shared pieces of the camera, primitive-list, room and spline node tests: a renderer that records the matrices, materials, textures and primitives it is given, and a fixture that makes it current.
#ifndef CAMERA_NODE_TEST_SUPPORT_H
#define CAMERA_NODE_TEST_SUPPORT_H

#include <cmath>
#include <vector>

#include "render/spatial_indexer.h"
#include "scene/scene_test_support.h"
#include "support/fake_renderer.h"

namespace camera_node_test {

// One command as the renderer received it.
struct Command {
	enum Kind { MATRIX, MATERIAL, TEXTURE, PRIMITIVE } kind;
	int mode = -1; // the matrix mode
	Matrix4 matrix;
	IObj *object = nullptr; // the material or texture (null for none)
	int points = 0;
	std::vector<Vector3> vertices;
	bool normals = false, colors = false, uvs = false;
	std::vector<Color> color_values;
	explicit Command(Kind p_kind) :
			kind(p_kind) {}
};

class PrimitiveRecorder : public test_support::FakeRenderer {
public:
	std::vector<Command> commands;
	SpatialIndexer *indexer = nullptr;
	IRef<Material> default_material;

	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override {
		Command c(Command::MATRIX);
		c.mode = p_mode;
		c.matrix = p_matrix;
		commands.push_back(c);
	}
	void render_primitive_set_material(IRef<Material> p_material) override {
		Command c(Command::MATERIAL);
		c.object = p_material.is_null() ? nullptr : p_material.ptr();
		commands.push_back(c);
	}
	void render_primitive_change_texture(IRef<Texture> p_texture) override {
		Command c(Command::TEXTURE);
		c.object = p_texture.is_null() ? nullptr : p_texture.ptr();
		commands.push_back(c);
	}
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *,
			const Color *p_colors, const float *p_uvs) override {
		Command c(Command::PRIMITIVE);
		c.points = p_points;
		for (int i = 0; i < p_points && i < 4; i++) {
			c.vertices.push_back(p_vertices[i]);
			if (p_colors) {
				c.color_values.push_back(p_colors[i]);
			}
		}
		c.normals = p_normals != nullptr;
		c.colors = p_colors != nullptr;
		c.uvs = p_uvs != nullptr;
		commands.push_back(c);
	}
	IRef<Material> get_default_material() override { return default_material; }
	SpatialIndexer *get_spatial_indexer() override { return indexer; }

	int count(Command::Kind p_kind) const {
		int n = 0;
		for (const Command &c : commands) {
			n += c.kind == p_kind;
		}
		return n;
	}
	std::vector<Command> primitives() const {
		std::vector<Command> out;
		for (const Command &c : commands) {
			if (c.kind == Command::PRIMITIVE) {
				out.push_back(c);
			}
		}
		return out;
	}
};

inline bool same_matrix(const Matrix4 &p_a, const Matrix4 &p_b, float p_tolerance = 0) {
	for (int i = 0; i < 16; i++) {
		float d = p_a.elements[i] - p_b.elements[i];
		if (d > p_tolerance || d < -p_tolerance) {
			return false;
		}
	}
	return true;
}

inline double distance(const Vector3 &p_a, const Vector3 &p_b) {
	double dx = p_a.x - p_b.x, dy = p_a.y - p_b.y, dz = p_a.z - p_b.z;
	return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A recording renderer, current while the test runs, with an indexer that culls nothing.
class RecorderTest : public scene_test::SceneTest {
protected:
	PrimitiveRecorder *renderer = nullptr;
	scene_test::BoxIndexer indexer;
	void SetUp() override {
		SceneTest::SetUp();
		renderer = memnew(PrimitiveRecorder);
		renderer->indexer = &indexer;
	}
	void TearDown() override {
		if (renderer) {
			memdelete(renderer);
		}
		SceneTest::TearDown();
	}
};

} // namespace camera_node_test

#endif
