// The spatial indexer: culling against a frustum worked out here from the two matrices, lights, fog, the callbacks' order and segment queries against a direct test of every box.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drivers/opengl/light_gl.h"
#include "os/memory.h"
#include "render/default_indexer.h"
#include "support/fake_renderer.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using test_support::ReportCapture;

namespace {

// Keeps the matrices it is given and writes down every command the indexer sends.
class RecordingRenderer : public test_support::FakeRenderer {
public:
	Matrix4 matrices[3];
	std::vector<std::string> log;
	std::vector<std::vector<Light *> > light_sets;
	struct Fog {
		FogMode mode;
		float density, start, end, index;
		Color color;
		FogCoordSrc source;
	};
	std::vector<Fog> fogs;

	void render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) override { matrices[p_mode] = p_matrix; }
	Matrix4 render_get_matrix(MatrixMode p_mode) const override { return matrices[p_mode]; }
	void render_set_fog(FogMode p_mode, float p_density, float p_start, float p_end, float p_index, Color p_color,
			FogCoordSrc p_source) override {
		log.push_back("fog");
		fogs.push_back(Fog{ p_mode, p_density, p_start, p_end, p_index, p_color, p_source });
	}
	void render_scene_begin() override { log.push_back("begin"); }
	void render_scene_end() override { log.push_back("end"); }
	void render_set_lights(IRef<Light> *p_lights, int p_count) override {
		log.push_back("lights");
		std::vector<Light *> set;
		for (int i = 0; i < p_count; i++) {
			set.push_back(p_lights[i].is_null() ? nullptr : p_lights[i].ptr());
		}
		light_sets.push_back(set);
	}
};

// The target of the callbacks: each call is written down with the object's number.
class Receiver : public SignalTarget {
public:
	std::vector<std::string> *log = nullptr;
	std::vector<int> visible;
	std::vector<int> drawn;
	std::function<void(int)> on_visible;

	void seen(const SpatialRenderData &, int p_id) {
		visible.push_back(p_id);
		if (log) {
			log->push_back("visible " + std::to_string(p_id));
		}
		if (on_visible) {
			on_visible(p_id);
		}
	}
	void draw(const SpatialRenderData &, int p_id) {
		drawn.push_back(p_id);
		if (log) {
			log->push_back("draw " + std::to_string(p_id));
		}
	}
	void scene() {
		if (log) {
			log->push_back("scene signal");
		}
	}

	Method1<const SpatialRenderData &> visible_method(int p_id) {
		return Method1<const SpatialRenderData &>(Method2<const SpatialRenderData &, int>(this, &Receiver::seen), p_id);
	}
	Method1<const SpatialRenderData &> draw_method(int p_id) {
		return Method1<const SpatialRenderData &>(Method2<const SpatialRenderData &, int>(this, &Receiver::draw), p_id);
	}
};

// Column-major 4x4 in double, the test's own arithmetic.
struct M4 {
	double m[16];
	double &at(int p_row, int p_col) { return m[p_col * 4 + p_row]; }
	double at(int p_row, int p_col) const { return m[p_col * 4 + p_row]; }
	M4 operator*(const M4 &p_b) const {
		M4 r;
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 4; j++) {
				double s = 0;
				for (int k = 0; k < 4; k++) {
					s += at(i, k) * p_b.at(k, j);
				}
				r.at(i, j) = s;
			}
		}
		return r;
	}
	Matrix4 to_engine() const {
		Matrix4 r;
		for (int i = 0; i < 16; i++) {
			r.elements[i] = (real_t)m[i];
		}
		return r;
	}
};

// The OpenGL perspective frustum.
M4 frustum(double p_left, double p_right, double p_bottom, double p_top, double p_near, double p_far) {
	M4 r = {};
	r.at(0, 0) = 2 * p_near / (p_right - p_left);
	r.at(0, 2) = (p_right + p_left) / (p_right - p_left);
	r.at(1, 1) = 2 * p_near / (p_top - p_bottom);
	r.at(1, 2) = (p_top + p_bottom) / (p_top - p_bottom);
	r.at(2, 2) = -(p_far + p_near) / (p_far - p_near);
	r.at(2, 3) = -2 * p_far * p_near / (p_far - p_near);
	r.at(3, 2) = -1;
	return r;
}

// A rotation about a unit axis (Rodrigues) with a translation: a camera placement.
M4 placement(double p_ax, double p_ay, double p_az, double p_angle, double p_tx, double p_ty, double p_tz) {
	double len = sqrt(p_ax * p_ax + p_ay * p_ay + p_az * p_az);
	double x = p_ax / len, y = p_ay / len, z = p_az / len;
	double c = cos(p_angle), s = sin(p_angle), t = 1 - c;
	M4 r = {};
	r.at(0, 0) = t * x * x + c;
	r.at(0, 1) = t * x * y - s * z;
	r.at(0, 2) = t * x * z + s * y;
	r.at(1, 0) = t * x * y + s * z;
	r.at(1, 1) = t * y * y + c;
	r.at(1, 2) = t * y * z - s * x;
	r.at(2, 0) = t * x * z - s * y;
	r.at(2, 1) = t * y * z + s * x;
	r.at(2, 2) = t * z * z + c;
	r.at(0, 3) = p_tx;
	r.at(1, 3) = p_ty;
	r.at(2, 3) = p_tz;
	r.at(3, 3) = 1;
	return r;
}

// The inverse of a rotation-and-translation: the transposed rotation, the translation taken back.
M4 rigid_inverse(const M4 &p_m) {
	M4 r = {};
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r.at(i, j) = p_m.at(j, i);
		}
	}
	for (int i = 0; i < 3; i++) {
		r.at(i, 3) = -(r.at(i, 0) * p_m.at(0, 3) + r.at(i, 1) * p_m.at(1, 3) + r.at(i, 2) * p_m.at(2, 3));
	}
	r.at(3, 3) = 1;
	return r;
}

// The six clip planes of p_m (row 3 plus or minus rows 0..2), normalised: a
// point p is inside a plane where n.p + d >= 0.
struct Plane4 {
	double n[3];
	double d;
};
std::vector<Plane4> clip_planes(const M4 &p_m) {
	std::vector<Plane4> planes;
	for (int row = 0; row < 3; row++) {
		for (int sign = -1; sign <= 1; sign += 2) {
			Plane4 p;
			for (int k = 0; k < 3; k++) {
				p.n[k] = p_m.at(3, k) + sign * p_m.at(row, k);
			}
			p.d = p_m.at(3, 3) + sign * p_m.at(row, 3);
			double len = sqrt(p.n[0] * p.n[0] + p.n[1] * p.n[1] + p.n[2] * p.n[2]);
			for (int k = 0; k < 3; k++) {
				p.n[k] /= len;
			}
			p.d /= len;
			planes.push_back(p);
		}
	}
	return planes;
}

// The largest signed distance of the box's corners from the plane (inside positive).
double farthest_inside(const Plane4 &p_plane, const Rect3 &p_box) {
	double s = p_plane.d;
	const real_t *pos = &p_box.pos.x;
	const real_t *size = &p_box.size.x;
	for (int k = 0; k < 3; k++) {
		double lo = pos[k], hi = (double)pos[k] + size[k];
		s += p_plane.n[k] * (p_plane.n[k] > 0 ? hi : lo);
	}
	return s;
}

enum Verdict {
	OUTSIDE, // wholly outside some plane by more than the margin
	PASSES, // reaches inside every plane by more than the margin
	CLOSE, // within the margin of a decision: either answer is right
};

Verdict brute_force(const std::vector<Plane4> &p_planes, const Rect3 &p_box, double p_margin) {
	bool close = false;
	for (const Plane4 &plane : p_planes) {
		double s = farthest_inside(plane, p_box);
		if (s < -p_margin) {
			return OUTSIDE;
		}
		if (s <= p_margin) {
			close = true;
		}
	}
	return close ? CLOSE : PASSES;
}

class SpatialIndexerTest : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;
	RecordingRenderer *renderer = nullptr;
	DefaultIndexer *indexer = nullptr;
	Receiver receiver;
	// What object_at made and no test removed: removed at the end.
	std::set<SpatialObject *> made;

	void SetUp() override {
		test_support::ensure_memory_pools();
		store = memnew(IAPI_Persist(nullptr));
		renderer = memnew(RecordingRenderer);
		indexer = memnew(DefaultIndexer);
		// The camera at the origin looking down -z; what lies between 1 and 100 before it is in view.
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, frustum(-1, 1, -1, 1, 1, 100).to_engine());
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	}
	void TearDown() override {
		for (SpatialObject *object : made) {
			indexer->remove_spatial_object(object);
		}
		memdelete(indexer);
		memdelete(renderer);
		memdelete(store);
	}

	SpatialObject *object_at(const Vector3 &p_center, int p_id, real_t p_half = 0.5) {
		SpatialObject *object = indexer->create_spatial_object();
		object->set_visible_callback(receiver.visible_method(p_id));
		object->set_draw_callback(receiver.draw_method(p_id));
		object->set_AABB(Rect3(p_center - Vector3(p_half, p_half, p_half), Vector3(p_half, p_half, p_half) * 2));
		made.insert(object);
		return object;
	}
	void remove(SpatialObject *p_object) {
		made.erase(p_object);
		indexer->remove_spatial_object(p_object);
	}
	IRef<Light> light_at(const Vector3 &p_center, real_t p_range) {
		IRef<Light> light = iref_from_new<Light>(memnew(Light_GL));
		Matrix4 m;
		m.set_translation(p_center);
		light->set_matrix(m);
		light->set_range(p_range);
		return light;
	}
	std::vector<std::string> commands() const {
		std::vector<std::string> out;
		for (const std::string &s : renderer->log) {
			out.push_back(s);
		}
		return out;
	}
};

} // namespace

TEST_F(SpatialIndexerTest, VisibleSetMatchesDirectFrustumTestOfEveryBox) {
	std::mt19937 rng(12345);
	std::uniform_real_distribution<double> coord(-60, 60);
	std::uniform_real_distribution<double> extent(0.05, 6);
	std::uniform_real_distribution<double> unit(-1, 1);
	const int box_count = 3000;
	std::vector<Rect3> boxes;
	std::vector<SpatialObject *> objects;
	for (int i = 0; i < box_count; i++) {
		Rect3 box(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(extent(rng), extent(rng), extent(rng)));
		boxes.push_back(box);
		SpatialObject *object = indexer->create_spatial_object();
		object->set_visible_callback(receiver.visible_method(i));
		object->set_draw_callback(receiver.draw_method(i));
		object->set_AABB(box);
		objects.push_back(object);
	}
	int checked_in = 0, checked_out = 0;
	for (int camera = 0; camera < 60; camera++) {
		double n = 0.5 + (unit(rng) + 1) * 2;
		double f = n + 20 + (unit(rng) + 1) * 40;
		double w = 0.3 + (unit(rng) + 1) * 0.6, h = 0.3 + (unit(rng) + 1) * 0.6;
		double off = unit(rng) * 0.2;
		M4 projection = frustum(-w + off, w + off, -h, h, n, f);
		M4 place = placement(unit(rng), unit(rng), unit(rng) + 0.01, unit(rng) * 3.14159, coord(rng) * 0.5,
				coord(rng) * 0.5, coord(rng) * 0.5);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection.to_engine());
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, place.to_engine());
		std::vector<Plane4> planes = clip_planes(projection * rigid_inverse(place));

		receiver.visible.clear();
		receiver.drawn.clear();
		indexer->render();

		std::vector<int> seen(box_count, 0);
		for (int id : receiver.visible) {
			seen[id]++;
		}
		for (int i = 0; i < box_count; i++) {
			ASSERT_LE(seen[i], 1) << "camera " << camera << " box " << i << " reported twice";
			Verdict v = brute_force(planes, boxes[i], 1e-3 * f);
			if (v == PASSES) {
				EXPECT_EQ(seen[i], 1) << "camera " << camera << " box " << i << " is in view";
				checked_in++;
			} else if (v == OUTSIDE) {
				EXPECT_EQ(seen[i], 0) << "camera " << camera << " box " << i << " is out of view";
				checked_out++;
			}
		}
		EXPECT_EQ(receiver.drawn, receiver.visible) << "camera " << camera;
	}
	// The cameras saw something and missed something.
	EXPECT_GT(checked_in, 1000);
	EXPECT_GT(checked_out, 10000);
	for (SpatialObject *object : objects) {
		indexer->remove_spatial_object(object);
	}
}

TEST_F(SpatialIndexerTest, NothingInViewIssuesNothing) {
	object_at(Vector3(0, 0, 10), 1); // behind the camera
	indexer->render();
	EXPECT_TRUE(renderer->log.empty());
	EXPECT_TRUE(receiver.visible.empty());
}

TEST_F(SpatialIndexerTest, EmptyIndexerIssuesNothing) {
	indexer->render();
	EXPECT_TRUE(renderer->log.empty());
}

TEST_F(SpatialIndexerTest, OneRenderInOrder) {
	receiver.log = &renderer->log;
	indexer->render_scene_signal.connect(Method(&receiver, &Receiver::scene));
	object_at(Vector3(0, 0, -10), 1);
	object_at(Vector3(0, 0, -20), 2);
	indexer->render();
	ASSERT_EQ(receiver.visible.size(), 2u);
	int a = receiver.visible[0], b = receiver.visible[1];
	std::vector<std::string> expected = { "visible " + std::to_string(a), "visible " + std::to_string(b), "fog", "begin",
		"scene signal", "lights", "draw " + std::to_string(a), "lights", "draw " + std::to_string(b), "end", "fog" };
	EXPECT_EQ(renderer->log, expected);
}

TEST_F(SpatialIndexerTest, ObjectWithoutDrawCallbackStillGetsItsLights) {
	SpatialObject *object = indexer->create_spatial_object();
	object->set_AABB(Rect3(Vector3(-1, -1, -11), Vector3(2, 2, 2)));
	indexer->render();
	std::vector<std::string> expected = { "fog", "begin", "lights", "end", "fog" };
	EXPECT_EQ(renderer->log, expected);
	indexer->remove_spatial_object(object);
}

TEST_F(SpatialIndexerTest, FogIsSetForTheSceneAndTurnedOffAfter) {
	object_at(Vector3(0, 0, -10), 1);
	indexer->set_fog(Renderer::FOG_EXP2, 0.25f, 3, 40, 2, Color(10, 20, 30, 40), Renderer::SRC_FRAGMENT_DEPTH);
	indexer->render();
	ASSERT_EQ(renderer->fogs.size(), 2u);
	const RecordingRenderer::Fog &on = renderer->fogs[0];
	EXPECT_EQ(on.mode, Renderer::FOG_EXP2);
	EXPECT_EQ(on.density, 0.25f);
	EXPECT_EQ(on.start, 3.0f);
	EXPECT_EQ(on.end, 40.0f);
	EXPECT_EQ(on.index, 2.0f);
	EXPECT_EQ(on.color.r, 10);
	EXPECT_EQ(on.color.a, 40);
	EXPECT_EQ(on.source, Renderer::SRC_FRAGMENT_DEPTH);
	const RecordingRenderer::Fog &off = renderer->fogs[1];
	EXPECT_EQ(off.mode, Renderer::FOG_DISABLED);
	EXPECT_EQ(off.density, 0.25f);
	EXPECT_EQ(off.end, 40.0f);
	EXPECT_EQ(off.source, Renderer::SRC_FRAGMENT_DEPTH);
}

TEST_F(SpatialIndexerTest, FogStartsDisabledAndBlack) {
	object_at(Vector3(0, 0, -10), 1);
	indexer->render();
	ASSERT_EQ(renderer->fogs.size(), 2u);
	EXPECT_EQ(renderer->fogs[0].mode, Renderer::FOG_DISABLED);
	EXPECT_EQ(renderer->fogs[0].color.r, 0);
	EXPECT_EQ(renderer->fogs[0].color.a, 255);
}

// Global lights first, then the object's own lights of the render, 8 at most.
TEST_F(SpatialIndexerTest, LightsPerDraw) {
	struct Case {
		int globals;
		int own;
		int expected_own;
	};
	const Case cases[] = { { 2, 3, 3 }, { 8, 2, 0 }, { 7, 3, 1 }, { 0, 9, 8 }, { 0, 0, 0 }, { 3, 0, 0 } };
	for (const Case &c : cases) {
		DefaultIndexer *local = memnew(DefaultIndexer);
		renderer->light_sets.clear();
		std::vector<IRef<Light> > globals, own;
		for (int i = 0; i < c.globals; i++) {
			globals.push_back(light_at(Vector3(1000, 0, 0), 1));
			local->add_global_light(globals.back());
		}
		for (int i = 0; i < c.own; i++) {
			own.push_back(light_at(Vector3(0, 0, -10), 2));
		}
		SpatialObject *object = local->create_spatial_object();
		Receiver lighter;
		lighter.on_visible = [&](int) {
			for (const IRef<Light> &l : own) {
				local->add_light(l);
			}
		};
		object->set_visible_callback(Method1<const SpatialRenderData &>(
				Method2<const SpatialRenderData &, int>(&lighter, &Receiver::seen), 0));
		object->set_AABB(Rect3(Vector3(-1, -1, -11), Vector3(2, 2, 2)));
		local->render();
		ASSERT_EQ(renderer->light_sets.size(), 1u) << c.globals << "+" << c.own;
		std::vector<Light *> expected;
		for (const IRef<Light> &l : globals) {
			expected.push_back(l.ptr());
		}
		for (int i = 0; i < c.expected_own; i++) {
			expected.push_back(own[i].ptr());
		}
		EXPECT_EQ(renderer->light_sets[0], expected) << c.globals << " global, " << c.own << " own";
		local->remove_spatial_object(object);
		memdelete(local);
	}
}

TEST_F(SpatialIndexerTest, LightReachesOnlyObjectsInItsRange) {
	object_at(Vector3(0, 0, -10), 1);
	object_at(Vector3(20, 0, -40), 2);
	IRef<Light> light = light_at(Vector3(0, 0, -12), 3);
	receiver.on_visible = [&](int p_id) {
		if (p_id == 1) {
			indexer->add_light(light);
		}
	};
	indexer->render();
	ASSERT_EQ(renderer->light_sets.size(), 2u);
	for (size_t i = 0; i < 2; i++) {
		std::vector<Light *> expected;
		if (receiver.drawn[i] == 1) {
			expected.push_back(light.ptr());
		}
		EXPECT_EQ(renderer->light_sets[i], expected) << "object " << receiver.drawn[i];
	}
}

TEST_F(SpatialIndexerTest, LightGivenBetweenRendersIsNotUsed) {
	object_at(Vector3(0, 0, -10), 1);
	indexer->render();
	indexer->add_light(light_at(Vector3(0, 0, -10), 5));
	renderer->light_sets.clear();
	indexer->render();
	ASSERT_EQ(renderer->light_sets.size(), 1u);
	EXPECT_TRUE(renderer->light_sets[0].empty());
}

TEST_F(SpatialIndexerTest, GlobalLightSlots) {
	object_at(Vector3(0, 0, -10), 1);
	std::vector<IRef<Light> > lights;
	for (int i = 0; i < 9; i++) {
		lights.push_back(light_at(Vector3(), 1));
	}
	indexer->add_global_light(lights[0]);
	indexer->add_global_light(lights[0]);
	indexer->add_global_light(IRef<Light>());
	indexer->render();
	ASSERT_EQ(renderer->light_sets.back(), std::vector<Light *>{ lights[0].ptr() });

	for (int i = 1; i < 9; i++) {
		indexer->add_global_light(lights[i]);
	}
	indexer->remove_global_light(light_at(Vector3(), 1));
	indexer->remove_global_light(IRef<Light>());
	indexer->render();
	std::vector<Light *> first_eight;
	for (int i = 0; i < 8; i++) {
		first_eight.push_back(lights[i].ptr());
	}
	EXPECT_EQ(renderer->light_sets.back(), first_eight);

	// An emptied slot is the first one a new light takes.
	indexer->remove_global_light(lights[2]);
	indexer->add_global_light(lights[8]);
	indexer->render();
	first_eight[2] = lights[8].ptr();
	EXPECT_EQ(renderer->light_sets.back(), first_eight);
}

TEST_F(SpatialIndexerTest, NullLightIsRefusedWithAReport) {
	object_at(Vector3(0, 0, -10), 1);
	ReportCapture capture;
	indexer->add_light(IRef<Light>());
	EXPECT_EQ(capture.single(), "Condition ' !shared ' failed. returned: __null");
}

TEST_F(SpatialIndexerTest, ObjectWithoutBoxOrWithEmptyBoxIsNotCulled) {
	SpatialObject *unplaced = indexer->create_spatial_object();
	unplaced->set_visible_callback(receiver.visible_method(1));
	indexer->render();
	EXPECT_TRUE(receiver.visible.empty());

	SpatialObject *placed = object_at(Vector3(0, 0, -10), 2);
	indexer->render();
	EXPECT_EQ(receiver.visible, std::vector<int>{ 2 });

	placed->set_AABB(Rect3());
	receiver.visible.clear();
	indexer->render();
	EXPECT_TRUE(receiver.visible.empty());
	EXPECT_TRUE(renderer->log.size() == 5u); // only the first render with something in view

	placed->set_AABB(Rect3(Vector3(-1, -1, -30), Vector3(2, 2, 2)));
	indexer->render();
	EXPECT_EQ(receiver.visible, std::vector<int>{ 2 });
	indexer->remove_spatial_object(unplaced);
}

TEST_F(SpatialIndexerTest, MovedObjectIsCulledWhereItIsNow) {
	SpatialObject *object = object_at(Vector3(0, 0, -10), 1);
	object->set_AABB(Rect3(Vector3(0, 0, 5), Vector3(1, 1, 1)));
	indexer->render();
	EXPECT_TRUE(receiver.visible.empty());
	object->set_AABB(Rect3(Vector3(0, 0, -50), Vector3(1, 1, 1)));
	indexer->render();
	EXPECT_EQ(receiver.visible, std::vector<int>{ 1 });
}

TEST_F(SpatialIndexerTest, ReplacingACallbackKeepsOnlyTheNewOne) {
	SpatialObject *object = object_at(Vector3(0, 0, -10), 1);
	object->set_visible_callback(receiver.visible_method(7));
	object->set_draw_callback(Method1<const SpatialRenderData &>());
	indexer->render();
	EXPECT_EQ(receiver.visible, std::vector<int>{ 7 });
	EXPECT_TRUE(receiver.drawn.empty());
}

TEST_F(SpatialIndexerTest, CallbacksSeeTheFrustumAndTheInverseCamera) {
	M4 place = placement(0, 1, 0, 0.5, 3, 4, 5);
	renderer->render_set_matrix(Renderer::MATRIX_CAMERA, place.to_engine());
	SpatialObject *object = indexer->create_spatial_object();
	struct Probe : SignalTarget {
		SpatialRenderData data;
		void take(const SpatialRenderData &p_data) { data = p_data; }
	} probe;
	object->set_draw_callback(Method1<const SpatialRenderData &>(&probe, &Probe::take));
	object->set_AABB(Rect3(Vector3(-1000, -1000, -1000), Vector3(2000, 2000, 2000)));
	indexer->render();
	M4 inverse = rigid_inverse(place);
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR(probe.data.inv_camera_matrix.elements[i], inverse.m[i], 1e-5) << i;
	}
	EXPECT_EQ(probe.data.frustum_planes.size(), 6);
	indexer->remove_spatial_object(object);
}

TEST_F(SpatialIndexerTest, SegmentQueryMatchesDirectTestOfEveryBox) {
	std::mt19937 rng(777);
	std::uniform_real_distribution<double> coord(-50, 50);
	std::uniform_real_distribution<double> extent(0.1, 8);
	std::vector<Rect3> boxes;
	std::vector<IRef<Light> > owners; // any object will do as an owner
	std::vector<SpatialObject *> objects;
	for (int i = 0; i < 1500; i++) {
		Rect3 box(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(extent(rng), extent(rng), extent(rng)));
		boxes.push_back(box);
		owners.push_back(light_at(Vector3(), 1));
		SpatialObject *object = indexer->create_spatial_object();
		object->set_AABB(box);
		object->set_owner(owners.back());
		objects.push_back(object);
	}
	// The slab test in double, with the box grown or shrunk by a margin.
	auto crosses = [](const Rect3 &p_box, const double *p_from, const double *p_to, double p_grow) {
		double t0 = 0, t1 = 1;
		const real_t *pos = &p_box.pos.x;
		const real_t *size = &p_box.size.x;
		for (int k = 0; k < 3; k++) {
			double lo = pos[k] - p_grow, hi = (double)pos[k] + size[k] + p_grow;
			double d = p_to[k] - p_from[k];
			if (fabs(d) < 1e-12) {
				if (p_from[k] < lo || p_from[k] > hi) {
					return false;
				}
				continue;
			}
			double a = (lo - p_from[k]) / d, b = (hi - p_from[k]) / d;
			if (a > b) {
				std::swap(a, b);
			}
			t0 = std::max(t0, a);
			t1 = std::min(t1, b);
			if (t0 > t1) {
				return false;
			}
		}
		return true;
	};
	int hits = 0;
	for (int q = 0; q < 200; q++) {
		double from[3] = { coord(rng), coord(rng), coord(rng) };
		double to[3] = { coord(rng), coord(rng), coord(rng) };
		List<IRef<IAPI> > found;
		indexer->get_objects_in_segment(Vector3(from[0], from[1], from[2]), Vector3(to[0], to[1], to[2]), &found);
		std::vector<int> count(boxes.size(), 0);
		for (List<IRef<IAPI> >::Iterator *it = found.begin(); it; it = it->next()) {
			bool matched = false;
			for (size_t i = 0; i < owners.size(); i++) {
				if (it->get() == owners[i]) {
					count[i]++;
					matched = true;
				}
			}
			ASSERT_TRUE(matched);
		}
		for (size_t i = 0; i < boxes.size(); i++) {
			ASSERT_LE(count[i], 1) << "query " << q << " box " << i;
			if (crosses(boxes[i], from, to, -1e-3)) {
				EXPECT_EQ(count[i], 1) << "query " << q << " box " << i << " is crossed";
				hits++;
			} else if (!crosses(boxes[i], from, to, 1e-3)) {
				EXPECT_EQ(count[i], 0) << "query " << q << " box " << i << " is missed";
			}
		}
	}
	EXPECT_GT(hits, 200);
	for (SpatialObject *object : objects) {
		indexer->remove_spatial_object(object);
	}
}

TEST_F(SpatialIndexerTest, SegmentQueryAppendsAndGivesNullForAGoneOwner) {
	IRef<Light> kept = light_at(Vector3(), 1);
	IRef<Light> dropped = light_at(Vector3(), 1);
	SpatialObject *a = indexer->create_spatial_object();
	a->set_AABB(Rect3(Vector3(-1, -1, 0), Vector3(2, 2, 1)));
	a->set_owner(kept);
	SpatialObject *b = indexer->create_spatial_object();
	b->set_AABB(Rect3(Vector3(-1, -1, 5), Vector3(2, 2, 1)));
	b->set_owner(dropped);
	dropped.clear();

	List<IRef<IAPI> > found;
	found.push_back(IRef<IAPI>(kept));
	indexer->get_objects_in_segment(Vector3(0, 0, -10), Vector3(0, 0, 10), &found);
	ASSERT_EQ(found.size(), 3);
	int live = 0, null = 0;
	for (List<IRef<IAPI> >::Iterator *it = found.begin()->next(); it; it = it->next()) {
		if (it->get().is_null()) {
			null++;
		} else if (it->get() == kept) {
			live++;
		}
	}
	EXPECT_EQ(live, 1);
	EXPECT_EQ(null, 1);
	indexer->remove_spatial_object(a);
	indexer->remove_spatial_object(b);
}

TEST_F(SpatialIndexerTest, SegmentQueryWithoutListIsRefused) {
	ReportCapture capture;
	indexer->get_objects_in_segment(Vector3(), Vector3(1, 1, 1), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !objects ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "render/default_indexer");
}

TEST_F(SpatialIndexerTest, RenderWithoutRendererIsRefused) {
	memdelete(renderer);
	renderer = nullptr;
	ReportCapture capture;
	indexer->render();
	EXPECT_EQ(capture.single(), "Condition ' !r ' failed.");
	renderer = memnew(RecordingRenderer);
}

// Every object in view gets one set of lights before its draw: the count of
// those is the count of objects the render took.
TEST_F(SpatialIndexerTest, AtMost8192ObjectsPerRender) {
	std::vector<SpatialObject *> objects;
	for (int i = 0; i < 8300; i++) {
		SpatialObject *object = indexer->create_spatial_object();
		Vector3 at((i % 50) * 0.1f - 2.5f, (i / 50 % 50) * 0.1f - 2.5f, -10.0f - i / 2500);
		object->set_AABB(Rect3(at, Vector3(0.02f, 0.02f, 0.02f)));
		objects.push_back(object);
	}
	indexer->render();
	EXPECT_EQ(renderer->light_sets.size(), 8192u);
	for (SpatialObject *object : objects) {
		indexer->remove_spatial_object(object);
	}
}

TEST_F(SpatialIndexerTest, RemovingFromAVisibleCallbackSkipsTheObject) {
	SpatialObject *first = object_at(Vector3(0, 0, -10), 1);
	SpatialObject *second = object_at(Vector3(0, 0, -20), 2);
	receiver.on_visible = [&](int p_id) {
		// Whichever comes first takes the other one out.
		remove(p_id == 1 ? second : first);
	};
	indexer->render();
	ASSERT_EQ(receiver.visible.size(), 1u);
	EXPECT_EQ(receiver.drawn, receiver.visible);
	receiver.on_visible = nullptr;
}

TEST_F(SpatialIndexerTest, ForeignOrRemovedObjectsAreRefused) {
	DefaultIndexer *other = memnew(DefaultIndexer);
	SpatialObject *theirs = other->create_spatial_object();
	ReportCapture capture;
	indexer->remove_spatial_object(theirs);
	indexer->remove_spatial_object(nullptr);
	EXPECT_EQ(capture.reports().size(), 2u);
	other->remove_spatial_object(theirs);
	memdelete(other);
}

TEST_F(SpatialIndexerTest, DestroyedIndexerLeavesItsObjectsInert) {
	DefaultIndexer *other = memnew(DefaultIndexer);
	SpatialObject *left = other->create_spatial_object();
	left->set_AABB(Rect3(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	memdelete(other);
	// Nothing is connected any more: moving it touches no freed octree.
	left->set_AABB(Rect3(Vector3(5, 5, 5), Vector3(1, 1, 1)));
	EXPECT_EQ(static_cast<DefaultObject *>(left)->get_indexer(), nullptr);
	memdelete(static_cast<DefaultIndexer::ObjectTree::Element *>(static_cast<DefaultObject *>(left)));
}
