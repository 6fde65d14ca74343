// Shared pieces of the scene tests: a renderer that records its commands, an indexer whose objects record their boxes, and a fixture with an object store and the octree broad phase.
#ifndef SCENE_TEST_SUPPORT_H
#define SCENE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "physics/broad_phase_basic.h"
#include "render/spatial_indexer.h"
#include "scene/nodes/node.h"
#include "support/fake_renderer.h"
#include "support/fake_time.h"
#include "types/iapi/iapi_test_support.h"

namespace scene_test {

inline std::string color_text(const Color &p_color) {
	return std::to_string(p_color.r) + "," + std::to_string(p_color.g) + "," + std::to_string(p_color.b) + "," +
			std::to_string(p_color.a);
}

// Draws nothing; writes each frame, clear, matrix and scene command to `log`
// and answers the matrices it was given, so that an indexer culls against them.
class RecordingRenderer : public test_support::FakeRenderer {
	Matrix4 matrices[3];

public:
	std::vector<std::string> *log;
	SpatialIndexer *indexer;

	RecordingRenderer(std::vector<std::string> *p_log, SpatialIndexer *p_indexer) :
			log(p_log), indexer(p_indexer) {}

	void render_clear(unsigned int p_flags, const Color &p_color, float p_depth) override {
		char depth[32];
		snprintf(depth, sizeof(depth), "%g", p_depth);
		log->push_back("clear " + std::to_string(p_flags) + " " + color_text(p_color) + " " + depth);
	}
	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override {
		if (p_mode >= 0 && p_mode < 3) {
			matrices[p_mode] = p_matrix;
		}
		log->push_back("matrix " + std::to_string((int)p_mode));
	}
	Matrix4 render_get_matrix(MatrixMode p_mode) const override {
		return p_mode >= 0 && p_mode < 3 ? matrices[p_mode] : Matrix4();
	}
	void render_scene_begin() override { log->push_back("scene_begin"); }
	void render_scene_end() override { log->push_back("scene_end"); }
	void frame_begin() override { log->push_back("frame_begin"); }
	void frame_end() override { log->push_back("frame_end"); }
	SpatialIndexer *get_spatial_indexer() override { return indexer; }
};

// An indexer that culls nothing: its objects keep what they were last given.
class BoxIndexer : public SpatialIndexer {
public:
	struct Object : SpatialObject {
		Rect3 box;
		int boxes_set = 0;
		WeakRef<IAPI> owner;
		Method1<const SpatialRenderData &> draw;
		void set_visible_callback(const Method1<const SpatialRenderData &> &) override {}
		void set_draw_callback(const Method1<const SpatialRenderData &> &p_method) override { draw = p_method; }
		void set_AABB(const Rect3 &p_box) override {
			box = p_box;
			boxes_set++;
		}
		void set_owner(const IRef<IAPI> &p_owner) override { owner = p_owner; }
	};

	std::vector<Object *> live;
	int created = 0;
	int removed = 0;
	// When false, create_spatial_object answers null.
	bool can_create = true;

	SpatialObject *create_spatial_object() override {
		if (!can_create) {
			return nullptr;
		}
		Object *o = new Object;
		live.push_back(o);
		created++;
		return o;
	}
	void remove_spatial_object(SpatialObject *p_object) override {
		for (size_t i = 0; i < live.size(); i++) {
			if (live[i] == p_object) {
				delete live[i];
				live.erase(live.begin() + i);
				removed++;
				return;
			}
		}
		ADD_FAILURE() << "an object this indexer did not make, or made and removed, was removed";
	}
	void render() override {}
	void add_light(const IRef<Light> &) override {}
	void add_global_light(const IRef<Light> &) override {}
	void remove_global_light(const IRef<Light> &) override {}
	void set_fog(Renderer::FogMode, float, float, float, float, Color, Renderer::FogCoordSrc) override {}
	void get_objects_in_segment(const Vector3 &, const Vector3 &, List<IRef<IAPI> > *) override {}
	~BoxIndexer() override {
		for (Object *o : live) {
			delete o;
		}
	}
};

// An object store for the nodes, the broad phase a scene main loop's world
// needs, and the clock that the frame's timed areas read.
class SceneTest : public iapi_test::StoreTest {
	BroadPhase::CreateFunc saved_create = nullptr;

protected:
	test_support::FakeTime time{ 1 };

	SceneTest() :
			saved_create(BroadPhase::create_func) {
		BroadPhaseBasic::set_as_default();
	}
	~SceneTest() override { BroadPhase::create_func = saved_create; }
};

inline Matrix4 translated(float p_x, float p_y, float p_z) {
	Matrix4 m;
	m.load_translate(p_x, p_y, p_z);
	return m;
}

template <class T>
IRef<T> make_node(const char *p_name) {
	IRef<T> n = iref_from_new<T>(memnew(T));
	n->set_name(p_name);
	return n;
}

} // namespace scene_test

#endif
