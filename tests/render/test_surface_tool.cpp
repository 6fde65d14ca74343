// The surface builder against a model kept by the test: the arrays of every format bit after commit, merging into indexed form, the colour byte order the surface reads, and each refusal.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drivers/opengl/render_store.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/surface_test_support.h"
#include "os/memory.h"
#include "render/surface_tool.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

const char *const SOURCE = "render/surface_tool";
const int V = Surface::FORMAT_ARRAY_VERTEX;
const int N = Surface::FORMAT_ARRAY_NORMAL;
const int B = Surface::FORMAT_ARRAY_BINORMAL;
const int T = Surface::FORMAT_ARRAY_TANGENT;
const int C = Surface::FORMAT_ARRAY_COLOR;
const int W = Surface::FORMAT_ARRAY_WEIGHTS;
const int UV0 = Surface::FORMAT_ARRAY_TEX_UV_0;

// What the test expects one vertex to hold, in doubles.
struct ModelVertex {
	double pos[3] = { 0, 0, 0 };
	uint8_t color[4] = { 0, 0, 0, 255 };
	double normal[3][3] = {}; // normal, binormal, tangent
	double uv[8][2] = {};
	uint8_t weight[8] = {};
};

// The 0.0001 grid as described: half a step added, then cut towards zero to
// a whole number of steps.
double on_grid(double p_x) {
	const double step = 0.0001;
	return trunc((p_x + step / 2) / step) * step;
}

// How many entries the normal list and the UV list of a format have.
int normal_entries(int p_format) {
	return (p_format & T) ? 3 : (p_format & B) ? 2 : (p_format & N) ? 1 : 0;
}

int uv_layers(int p_format) {
	int n = 0;
	for (int l = 0; l < 8; l++) {
		if (p_format & (UV0 << l)) {
			n = l + 1;
		}
	}
	return n;
}

double distance(const double *p_a, const double *p_b, int p_n) {
	double s = 0;
	for (int i = 0; i < p_n; i++) {
		s += (p_a[i] - p_b[i]) * (p_a[i] - p_b[i]);
	}
	return sqrt(s);
}

// The merge rule of the builder, in doubles: position, UVs and normal list
// each within 0.00001.
bool model_same(const ModelVertex &p_a, const ModelVertex &p_b, int p_format) {
	const double near = 0.00001 + 1e-9; // the floats' rounding
	if (distance(p_a.pos, p_b.pos, 3) > near) {
		return false;
	}
	for (int l = 0; l < uv_layers(p_format); l++) {
		if (distance(p_a.uv[l], p_b.uv[l], 2) > near) {
			return false;
		}
	}
	for (int e = 0; e < normal_entries(p_format); e++) {
		if (distance(p_a.normal[e], p_b.normal[e], 3) > near) {
			return false;
		}
	}
	return true;
}

// Numbers exact in a float, so what the surface keeps equals what was given.
double exact_number(std::mt19937 &r_rng) {
	return (double)((int)(r_rng() % 2001) - 1000) / 8.0;
}

// Drives a tool and the model side by side: random pending attributes, some
// vertices repeated whole from earlier ones.
struct Recording {
	std::vector<ModelVertex> vertices;
};

Recording record(SurfaceTool &r_tool, int p_format, int p_count, unsigned p_seed) {
	std::mt19937 rng(p_seed);
	Recording out;
	ModelVertex pending;
	// The vertices as handed over, positions off the grid: a repeat gives
	// the same position again (snapping a negative one twice moves it).
	std::vector<ModelVertex> given;
	for (int i = 0; i < p_count; i++) {
		bool repeat = !given.empty() && rng() % 3 == 0;
		if (repeat) {
			pending = given[rng() % given.size()];
		} else {
			if (rng() % 2) {
				for (int k = 0; k < 4; k++) {
					pending.color[k] = (uint8_t)(rng() & 0xFF);
				}
			}
			for (int e = 0; e < normal_entries(p_format); e++) {
				if (rng() % 2) {
					for (int k = 0; k < 3; k++) {
						pending.normal[e][k] = exact_number(rng);
					}
				}
			}
			for (int l = 0; l < uv_layers(p_format); l++) {
				if (rng() % 2) {
					pending.uv[l][0] = exact_number(rng);
					pending.uv[l][1] = exact_number(rng);
				}
			}
			if (rng() % 2) {
				for (int k = 0; k < 8; k++) {
					pending.weight[k] = (uint8_t)(rng() & 0xFF);
				}
			}
			// Off the grid by less than half a step, away from its midpoints.
			for (int k = 0; k < 3; k++) {
				double base = (double)((int)(rng() % 200001) - 100000) * 0.0001;
				pending.pos[k] = base + ((double)(rng() % 61) - 30.0) * 0.000001;
			}
		}
		// Everything is handed over again for each vertex: the tool must keep
		// what was given last.
		r_tool.add_color(Color(pending.color[0], pending.color[1], pending.color[2], pending.color[3]));
		Vector3 n[3];
		for (int e = 0; e < 3; e++) {
			n[e] = Vector3(pending.normal[e][0], pending.normal[e][1], pending.normal[e][2]);
		}
		int entries = normal_entries(p_format);
		if (entries >= 1) {
			r_tool.add_normal(n[0]);
		}
		if (entries >= 2) {
			r_tool.add_binormal(n[1]);
		}
		if (entries >= 3) {
			r_tool.add_tangent(n[2]);
		}
		for (int l = 0; l < uv_layers(p_format); l++) {
			r_tool.add_uv(l, Vector3(pending.uv[l][0], pending.uv[l][1], 0));
		}
		r_tool.add_weight(pending.weight);
		r_tool.add_vertex(Vector3(pending.pos[0], pending.pos[1], pending.pos[2]));

		given.push_back(pending);
		ModelVertex stored = pending;
		for (int k = 0; k < 3; k++) {
			stored.pos[k] = on_grid(pending.pos[k]);
		}
		out.vertices.push_back(stored);
	}
	return out;
}

std::vector<double> reals(const Variant &p_array) {
	return surface_test::elements(p_array.get_real_array());
}

// Equal to within a float's rounding of numbers near 1.
::testing::AssertionResult near_all(const std::vector<double> &p_got, const std::vector<double> &p_want) {
	if (p_got.size() != p_want.size()) {
		return ::testing::AssertionFailure() << p_got.size() << " numbers instead of " << p_want.size();
	}
	for (size_t i = 0; i < p_got.size(); i++) {
		if (fabs(p_got[i] - p_want[i]) > 1e-6) {
			return ::testing::AssertionFailure() << "number " << i << " is " << p_got[i] << " instead of " << p_want[i];
		}
	}
	return ::testing::AssertionSuccess();
}

std::vector<int> ints(const Variant &p_array) {
	return surface_test::elements(p_array.get_int_array());
}

std::vector<uint8_t> bytes(const Variant &p_array) {
	return surface_test::elements(p_array.get_byte_array());
}

// Each array of the format read back through the surface equals the model's
// vertices in order; every other array is absent.
void expect_surface_holds(const IRef<Surface> &p_surface, int p_format, const std::vector<ModelVertex> &p_vertices,
		const std::string &p_case) {
	ASSERT_FALSE(p_surface.is_null()) << p_case;
	EXPECT_EQ(p_surface->get_format(), p_format) << p_case;
	ASSERT_EQ(p_surface->get_array_len(), (int)p_vertices.size()) << p_case;
	size_t n = p_vertices.size();

	std::vector<double> pos = reals(p_surface->get_array(Surface::ARRAY_VERTEX));
	ASSERT_EQ(pos.size(), 3 * n) << p_case;
	for (size_t i = 0; i < n; i++) {
		for (int k = 0; k < 3; k++) {
			EXPECT_NEAR(pos[3 * i + k], p_vertices[i].pos[k], 1e-6) << p_case << ", vertex " << i;
		}
	}
	for (int e = 0; e < 3; e++) {
		if (!(p_format & (N << e))) {
			continue;
		}
		std::vector<double> got = reals(p_surface->get_array((Surface::ArrayType)(Surface::ARRAY_NORMAL + e)));
		ASSERT_EQ(got.size(), 3 * n) << p_case << ", normal entry " << e;
		for (size_t i = 0; i < n; i++) {
			for (int k = 0; k < 3; k++) {
				EXPECT_EQ(got[3 * i + k], p_vertices[i].normal[e][k]) << p_case << ", normal entry " << e << ", vertex " << i;
			}
		}
	}
	if (p_format & C) {
		std::vector<int> got = ints(p_surface->get_array(Surface::ARRAY_COLOR));
		ASSERT_EQ(got.size(), n) << p_case;
		for (size_t i = 0; i < n; i++) {
			// The surface's colour int: r in the lowest byte, a in the highest.
			uint32_t v = (uint32_t)got[i];
			const uint8_t *c = p_vertices[i].color;
			EXPECT_EQ(v & 0xFF, c[0]) << p_case << ", red of vertex " << i;
			EXPECT_EQ((v >> 8) & 0xFF, c[1]) << p_case << ", green of vertex " << i;
			EXPECT_EQ((v >> 16) & 0xFF, c[2]) << p_case << ", blue of vertex " << i;
			EXPECT_EQ(v >> 24, c[3]) << p_case << ", alpha of vertex " << i;
		}
	}
	for (int l = 0; l < 8; l++) {
		if (!(p_format & (UV0 << l))) {
			continue;
		}
		std::vector<double> got = reals(p_surface->get_array((Surface::ArrayType)(Surface::ARRAY_TEX_UV_0 + l)));
		ASSERT_EQ(got.size(), 2 * n) << p_case << ", layer " << l;
		for (size_t i = 0; i < n; i++) {
			EXPECT_EQ(got[2 * i], p_vertices[i].uv[l][0]) << p_case << ", layer " << l << ", vertex " << i;
			EXPECT_EQ(got[2 * i + 1], p_vertices[i].uv[l][1]) << p_case << ", layer " << l << ", vertex " << i;
		}
	}
	if (p_format & W) {
		std::vector<uint8_t> got = bytes(p_surface->get_array(Surface::ARRAY_WEIGHTS));
		ASSERT_EQ(got.size(), 8 * n) << p_case;
		for (size_t i = 0; i < n; i++) {
			EXPECT_EQ(std::vector<uint8_t>(got.begin() + 8 * i, got.begin() + 8 * i + 8),
					std::vector<uint8_t>(p_vertices[i].weight, p_vertices[i].weight + 8))
					<< p_case << ", vertex " << i;
		}
	}
}

struct FormatRow {
	std::string name;
	int format;
};

// Every format bit the builder writes, alone beside the vertex and together.
std::vector<FormatRow> format_rows() {
	std::vector<FormatRow> rows = {
		{ "vertex", V }, { "normal", V | N }, { "binormal", V | B }, { "tangent", V | T }, { "color", V | C }, { "weights", V | W },
	};
	int all = V | N | B | T | C | W;
	for (int l = 0; l < 8; l++) {
		rows.push_back({ "uv_" + std::to_string(l), V | (UV0 << l) });
		all |= UV0 << l;
	}
	rows.push_back({ "uv_1_and_5", V | N | (UV0 << 1) | (UV0 << 5) });
	rows.push_back({ "everything", all });
	return rows;
}

// The OpenGL renderer without a context: its surfaces keep their stores in memory.
class SurfaceToolTest : public render_test::ContextlessRendererStore<Renderer_GL14> {
protected:
	static SurfaceTool tool(int p_format, Surface::PrimitiveType p_primitive = Surface::PRIMITIVE_TRIANGLES) {
		return SurfaceTool(p_primitive, p_format, nullptr, DVector<SurfaceTool::Vertex>());
	}
};

} // namespace

TEST_F(SurfaceToolTest, CommittedArraysAreTheVerticesInOrder) {
	for (const FormatRow &row : format_rows()) {
		SurfaceTool t = tool(row.format, Surface::PRIMITIVE_LINE_STRIP);
		Recording rec = record(t, row.format, 40, 7u + (unsigned)row.format);
		ReportCapture capture;
		IRef<Surface> s = t.commit();
		EXPECT_TRUE(capture.texts().empty()) << row.name;
		expect_surface_holds(s, row.format, rec.vertices, row.name);
		EXPECT_EQ(s->get_primitive_type(), Surface::PRIMITIVE_LINE_STRIP) << row.name;
		EXPECT_EQ(s->get_index_array_len(), 0) << row.name;
		EXPECT_TRUE(s->get_material().is_null()) << row.name;
	}
}

TEST_F(SurfaceToolTest, IndexingKeepsTheFirstOfEachGroupAndIndexesTheOriginalList) {
	for (const FormatRow &row : format_rows()) {
		SurfaceTool t = tool(row.format);
		Recording rec = record(t, row.format, 60, 101u + (unsigned)row.format);
		std::vector<ModelVertex> unique;
		std::vector<int> want_index;
		for (const ModelVertex &v : rec.vertices) {
			size_t u = 0;
			while (u < unique.size() && !model_same(v, unique[u], row.format)) {
				u++;
			}
			if (u == unique.size()) {
				unique.push_back(v);
			}
			want_index.push_back((int)u);
		}
		ASSERT_LT(unique.size(), rec.vertices.size()) << row.name << ": the recording repeats vertices";

		t.index();
		EXPECT_EQ(t.get_format(), row.format | Surface::FORMAT_ARRAY_INDEX) << row.name;
		ReportCapture capture;
		IRef<Surface> s = t.commit();
		EXPECT_TRUE(capture.texts().empty()) << row.name;
		expect_surface_holds(s, row.format | Surface::FORMAT_ARRAY_INDEX, unique, row.name);
		std::vector<int> index = ints(s->get_array(Surface::ARRAY_INDEX));
		EXPECT_EQ(index, want_index) << row.name;

		// Following the indices gives back every original vertex, whole.
		ASSERT_EQ(index.size(), rec.vertices.size()) << row.name;
		std::vector<ModelVertex> expanded;
		for (int i : index) {
			expanded.push_back(unique[(size_t)i]);
		}
		for (size_t i = 0; i < index.size(); i++) {
			EXPECT_TRUE(model_same(expanded[i], rec.vertices[i], row.format)) << row.name << ", vertex " << i;
			EXPECT_EQ(memcmp(expanded[i].color, rec.vertices[i].color, 4), 0) << row.name << ", vertex " << i;
		}
	}
}

// Each row changes one attribute of the second of two vertices: only the
// compared ones (position, UVs, normal list) by more than 0.00001 keep them apart.
TEST_F(SurfaceToolTest, VerticesMergeExactlyWhenTheComparedAttributesAgree) {
	struct Row {
		const char *name;
		std::function<void(SurfaceTool &)> change;
		bool moved; // the position given to the second vertex differs
		double shift;
		bool merged;
	};
	const int format = V | N | B | T | C | W | UV0 | (UV0 << 3) | Surface::FORMAT_ARRAY_CUSTOM_0;
	uint8_t other_weights[8] = { 1, 200, 2, 55, 0, 0, 0, 0 };
	const std::vector<Row> rows = {
		{ "identical", [](SurfaceTool &) {}, false, 0, true },
		{ "position within the grid", [](SurfaceTool &) {}, true, 0.00004, true },
		{ "position one step away", [](SurfaceTool &) {}, true, 0.0001, false },
		{ "normal near", [](SurfaceTool &t) { t.add_normal(Vector3(0, 1.000005, 0)); }, false, 0, true },
		{ "normal apart", [](SurfaceTool &t) { t.add_normal(Vector3(0, 1.00002, 0)); }, false, 0, false },
		{ "binormal apart", [](SurfaceTool &t) { t.add_binormal(Vector3(0.00002, 0, 1)); }, false, 0, false },
		{ "tangent apart", [](SurfaceTool &t) { t.add_tangent(Vector3(1, 0, 0.00002)); }, false, 0, false },
		{ "first uv near", [](SurfaceTool &t) { t.add_uv(0, Vector3(0.500005, 0.25, 0)); }, false, 0, true },
		{ "first uv apart", [](SurfaceTool &t) { t.add_uv(0, Vector3(0.50002, 0.25, 0)); }, false, 0, false },
		{ "unused middle uv apart", [](SurfaceTool &t) { t.add_uv(2, Vector3(0.7, 0, 0)); }, false, 0, false },
		{ "last uv apart", [](SurfaceTool &t) { t.add_uv(3, Vector3(0.125, 0.75, 0)); }, false, 0, false },
		{ "color", [](SurfaceTool &t) { t.add_color(Color(1, 2, 3, 4)); }, false, 0, true },
		{ "weights", [&](SurfaceTool &t) { t.add_weight(other_weights); }, false, 0, true },
		{ "custom value", [](SurfaceTool &t) { t.add_custom(0, Variant(17)); }, false, 0, true },
	};
	for (const Row &r : rows) {
		SurfaceTool t = tool(format);
		t.add_normal(Vector3(0, 1, 0));
		t.add_binormal(Vector3(0, 0, 1));
		t.add_tangent(Vector3(1, 0, 0));
		t.add_uv(0, Vector3(0.5, 0.25, 0));
		t.add_color(Color(10, 20, 30, 255));
		t.add_vertex(Vector3(1, 2, 3));
		r.change(t);
		t.add_vertex(Vector3(1 + (r.moved ? r.shift : 0), 2, 3));
		t.index();
		DVector<SurfaceTool::Vertex> merged = t.get_vertex_array();
		ASSERT_EQ(merged.size(), r.merged ? 1 : 2) << r.name;
		std::vector<int> want = r.merged ? std::vector<int>{ 0, 0 } : std::vector<int>{ 0, 1 };
		EXPECT_EQ(std::vector<int>({ t.get_index_array()[0], t.get_index_array()[1] }), want) << r.name;
		// The first of a group survives with its own colour.
		EXPECT_TRUE(merged.get(0).color == Color(10, 20, 30, 255)) << r.name;
	}
}

TEST_F(SurfaceToolTest, FourVerticesABACGiveThreeAndTheirIndices) {
	SurfaceTool t = tool(V | UV0);
	const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
	t.add_vertex(a);
	t.add_vertex(b);
	t.add_vertex(a);
	t.add_uv(0, Vector3(1, 1, 0));
	t.add_vertex(c);
	t.index();
	IRef<Surface> s = t.commit();
	ASSERT_FALSE(s.is_null());
	EXPECT_TRUE(near_all(reals(s->get_array(Surface::ARRAY_VERTEX)), { 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
	EXPECT_EQ(reals(s->get_array(Surface::ARRAY_TEX_UV_0)), std::vector<double>({ 0, 0, 0, 0, 1, 1 }));
	EXPECT_EQ(ints(s->get_array(Surface::ARRAY_INDEX)), std::vector<int>({ 0, 1, 0, 2 }));
	EXPECT_EQ(s->get_index_array_len(), 4);
}

TEST_F(SurfaceToolTest, PositionsAreKeptOnTheTenThousandthGrid) {
	SurfaceTool t = tool(V);
	t.add_vertex(Vector3(0.00004f, 1.23456f, 0));
	DVector<SurfaceTool::Vertex> v = t.get_vertex_array();
	ASSERT_EQ(v.size(), 1);
	EXPECT_EQ(v.get(0).vertex.x, 0.0f);
	EXPECT_NEAR(v.get(0).vertex.y, 1.2346, 1e-6);
	EXPECT_EQ(v.get(0).vertex.z, 0.0f);
}

// The surface reads r from the colour int's lowest byte and keeps r, g, b, a
// in that order in its vertex record, which GL takes as unsigned bytes.
TEST_F(SurfaceToolTest, ColoursArePackedInTheOrderTheSurfaceReads) {
	struct Row {
		Color color;
		bool alpha;
	};
	for (const Row &r : { Row{ Color(255, 128, 0, 255), false }, Row{ Color(1, 2, 3, 254), true }, Row{ Color(0, 0, 255, 0), true } }) {
		SurfaceTool t = tool(V | C);
		t.add_color(r.color);
		t.add_vertex(Vector3(1, 2, 3));
		IRef<Surface> s = t.commit();
		ASSERT_FALSE(s.is_null());
		std::vector<int> got = ints(s->get_array(Surface::ARRAY_COLOR));
		ASSERT_EQ(got.size(), 1u);
		uint32_t want = (uint32_t)r.color.r | (uint32_t)r.color.g << 8 | (uint32_t)r.color.b << 16 | (uint32_t)r.color.a << 24;
		EXPECT_EQ((uint32_t)got[0], want);
		EXPECT_EQ(s->has_alpha(), r.alpha);

		const Surface_GL14 *gl = static_cast<const Surface_GL14 *>(s.ptr());
		const Surface_GL14::ArrayData *color = gl->find_array_data(Surface::ARRAY_COLOR);
		ASSERT_NE(color, nullptr);
		ASSERT_FALSE(gl->uses_buffers());
		ASSERT_EQ(Memory::lock(gl->get_vertex_mem()), OK);
		const uint8_t *record = (const uint8_t *)Memory::get(gl->get_vertex_mem()) + color->offset;
		EXPECT_EQ(std::vector<uint8_t>(record, record + 4), std::vector<uint8_t>({ r.color.r, r.color.g, r.color.b, r.color.a }));
		Memory::unlock(gl->get_vertex_mem());
	}
	// The example colour as one signed 32-bit number.
	SurfaceTool t = tool(V | C);
	t.add_color(Color(255, 128, 0, 255));
	t.add_vertex(Vector3());
	EXPECT_EQ(ints(t.commit()->get_array(Surface::ARRAY_COLOR)), std::vector<int>({ -16744193 }));
}

// The pending lists are as long as the highest bit of their group asks; only
// the arrays of the format's own bits are written.
TEST_F(SurfaceToolTest, TheFormatSizesThePendingListsAndChoosesTheArrays) {
	{
		SurfaceTool t = tool(V | (UV0 << 2));
		ReportCapture capture;
		t.add_uv(2, Vector3(0.25, 0.5, 9));
		t.add_uv(0, Vector3(7, 7, 7));
		EXPECT_TRUE(capture.texts().empty());
		t.add_uv(3, Vector3(1, 1, 1));
		EXPECT_EQ(capture.single(), "Index p_layer out of size (last_uv.size()).");
		t.add_vertex(Vector3(1, 1, 1));
		IRef<Surface> s = t.commit();
		ASSERT_FALSE(s.is_null());
		EXPECT_EQ(reals(s->get_array(Surface::ARRAY_TEX_UV_2)), std::vector<double>({ 0.25, 0.5 }));
		EXPECT_EQ(s->get_format(), V | (UV0 << 2));
	}
	{
		SurfaceTool t = tool(V | T);
		ReportCapture capture;
		t.add_normal(Vector3(1, 0, 0));
		t.add_binormal(Vector3(0, 1, 0));
		t.add_tangent(Vector3(0, 0, 1));
		EXPECT_TRUE(capture.texts().empty());
		t.add_vertex(Vector3());
		IRef<Surface> s = t.commit();
		ASSERT_FALSE(s.is_null());
		EXPECT_EQ(reals(s->get_array(Surface::ARRAY_TANGENT)), std::vector<double>({ 0, 0, 1 }));
		EXPECT_EQ(s->get_format(), V | T);
	}
	{
		// The first four custom bits size the custom list; the rest do not.
		SurfaceTool t = tool(V | Surface::FORMAT_ARRAY_CUSTOM_2 | Surface::FORMAT_ARRAY_CUSTOM_6);
		ReportCapture capture;
		t.add_custom(2, Variant("x"));
		EXPECT_TRUE(capture.texts().empty());
		t.add_custom(3, Variant(1));
		EXPECT_EQ(capture.single(), "Index p_layer out of size (last_custom.size()).");
		t.add_vertex(Vector3());
		DVector<SurfaceTool::Vertex> v = t.get_vertex_array();
		ASSERT_EQ(v.get(0).custom.size(), 3);
		EXPECT_EQ(v.get(0).custom[0].get_type(), Variant::NIL);
		EXPECT_EQ(v.get(0).custom[2].get_string(), String("x"));
	}
}

TEST_F(SurfaceToolTest, RefusedCallsReportAndChangeNothing) {
	struct Row {
		const char *name;
		int format;
		std::function<void(SurfaceTool &)> call;
		const char *report;
	};
	const std::vector<Row> rows = {
		{ "normal without a normal bit", V | C, [](SurfaceTool &t) { t.add_normal(Vector3(5, 5, 5)); },
				"Condition ' last_normal.size()<1 ' failed." },
		{ "binormal with only a normal", V | N, [](SurfaceTool &t) { t.add_binormal(Vector3(5, 5, 5)); },
				"Condition ' last_normal.size()<2 ' failed." },
		{ "tangent without a tangent bit", V | N | B, [](SurfaceTool &t) { t.add_tangent(Vector3(5, 5, 5)); },
				"Condition ' last_normal.size()<3 ' failed." },
		{ "uv layer past the list", V | UV0, [](SurfaceTool &t) { t.add_uv(1, Vector3(5, 5, 5)); },
				"Index p_layer out of size (last_uv.size())." },
		{ "negative uv layer", V | UV0, [](SurfaceTool &t) { t.add_uv(-1, Vector3(5, 5, 5)); },
				"Index p_layer out of size (last_uv.size())." },
		{ "custom layer without a custom bit", V, [](SurfaceTool &t) { t.add_custom(0, Variant(5)); },
				"Index p_layer out of size (last_custom.size())." },
		{ "bone index of any layer", V | W, [](SurfaceTool &t) { t.set_weigh_bone_index(0, 3); },
				"Index p_layer out of size (weight_bone_idx_array.size())." },
		{ "weights from nowhere", V | W, [](SurfaceTool &t) { t.add_weight(nullptr); }, "Condition ' !p_weights ' failed." },
	};
	for (const Row &r : rows) {
		SurfaceTool t = tool(r.format);
		ReportCapture capture;
		r.call(t);
		ASSERT_EQ(capture.reports().size(), 1u) << r.name;
		EXPECT_EQ(capture.reports()[0].text, r.report) << r.name;
		EXPECT_EQ(capture.reports()[0].file, SOURCE) << r.name;
		t.add_vertex(Vector3());
		SurfaceTool::Vertex v = t.get_vertex_array().get(0);
		for (int e = 0; e < v.normal.size(); e++) {
			EXPECT_TRUE(v.normal[e] == Vector3()) << r.name;
		}
		for (int l = 0; l < v.uv.size(); l++) {
			EXPECT_TRUE(v.uv[l] == Vector3()) << r.name;
		}
		for (int l = 0; l < v.custom.size(); l++) {
			EXPECT_EQ(v.custom[l].get_type(), Variant::NIL) << r.name;
		}
		EXPECT_EQ(std::vector<uint8_t>(v.weight, v.weight + 8), std::vector<uint8_t>(8, 0)) << r.name;
		EXPECT_TRUE(v.color == Color(0, 0, 0, 255)) << r.name;
	}
}

TEST_F(SurfaceToolTest, IndexingTwiceIsRefused) {
	SurfaceTool t = tool(V);
	t.add_vertex(Vector3(1, 0, 0));
	t.add_vertex(Vector3(1, 0, 0));
	t.index();
	ReportCapture capture;
	t.index();
	EXPECT_EQ(capture.single(), "Condition ' format & Surface::FORMAT_ARRAY_INDEX ' failed.");
	EXPECT_EQ(t.get_vertex_array().size(), 1);
	EXPECT_EQ(t.get_index_array().size(), 2);
	t.deindex();
	EXPECT_EQ(t.get_format(), V | Surface::FORMAT_ARRAY_INDEX);
}

TEST_F(SurfaceToolTest, AnIndexBitWithoutIndicesGivesNoSurface) {
	SurfaceTool t = tool(V | Surface::FORMAT_ARRAY_INDEX);
	t.add_vertex(Vector3(1, 2, 3));
	ReportCapture capture;
	EXPECT_TRUE(t.commit().is_null());
	std::vector<std::string> texts = capture.texts();
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts.back(), "Condition ' index_array.size()==0 ' failed. returned: IRef<Surface>()");
	EXPECT_EQ(capture.reports().back().file, SOURCE);
}

TEST_F(SurfaceToolTest, WithoutARendererOrASurfaceThereIsNothingToCommit) {
	SurfaceTool t = tool(V);
	t.add_vertex(Vector3());
	memdelete(renderer);
	renderer = nullptr;
	{
		ReportCapture capture;
		EXPECT_TRUE(t.commit().is_null());
		EXPECT_EQ(capture.single(), "Condition ' !renderer ' failed. returned: IRef<Surface>()");
	}
	// A renderer that makes no surfaces.
	class NoSurfaces : public Renderer_GL14 {
	public:
		IRef<Surface> create_surface() override { return IRef<Surface>(); }
	};
	{
		ReportCapture quiet;
		renderer = memnew(NoSurfaces);
	}
	ReportCapture capture;
	EXPECT_TRUE(t.commit().is_null());
	EXPECT_EQ(capture.single(), "Condition ' surface.is_null() ' failed. returned: surface");
}

TEST_F(SurfaceToolTest, CommitLeavesTheToolAsItWas) {
	SurfaceTool t = tool(V | C);
	t.add_color(Color(9, 8, 7, 255));
	t.add_vertex(Vector3(1, 2, 3));
	IRef<Surface> first = t.commit();
	IRef<Surface> second = t.commit();
	ASSERT_FALSE(first.is_null());
	ASSERT_FALSE(second.is_null());
	EXPECT_NE(first.ptr(), second.ptr());
	EXPECT_EQ(ints(first->get_array(Surface::ARRAY_COLOR)), ints(second->get_array(Surface::ARRAY_COLOR)));
	EXPECT_EQ(t.get_vertex_array().size(), 1);
}

TEST_F(SurfaceToolTest, AToolWithoutVerticesCommitsAnEmptySurface) {
	SurfaceTool t = tool(V | N);
	ReportCapture capture; // the surface has no store for no vertices
	IRef<Surface> s = t.commit();
	ASSERT_FALSE(s.is_null());
	EXPECT_EQ(s->get_array_len(), 0);
	EXPECT_EQ(s->get_format(), V | N);
}

// Vertices handed to the constructor are continued; the caller's list stays
// as it was given.
TEST_F(SurfaceToolTest, AToolContinuesTheVerticesItIsGiven) {
	SurfaceTool first = tool(V | C);
	first.add_color(Color(1, 2, 3, 255));
	first.add_vertex(Vector3(1, 0, 0));
	DVector<SurfaceTool::Vertex> given = first.get_vertex_array();

	SurfaceTool next(Surface::PRIMITIVE_POINTS, V | C, nullptr, given);
	next.add_vertex(Vector3(2, 0, 0));
	EXPECT_EQ(given.size(), 1);
	EXPECT_EQ(first.get_vertex_array().size(), 1);
	IRef<Surface> s = next.commit();
	ASSERT_FALSE(s.is_null());
	EXPECT_TRUE(near_all(reals(s->get_array(Surface::ARRAY_VERTEX)), { 1, 0, 0, 2, 0, 0 }));
	// The pending colour starts afresh in the new tool.
	EXPECT_EQ(ints(s->get_array(Surface::ARRAY_COLOR)), std::vector<int>({ (int)0xFF030201u, (int)0xFF000000u }));
}

// Vertices whose lists are shorter than the tool's (given from outside)
// differ from the tool's own, and their missing entries are written as zero.
TEST_F(SurfaceToolTest, GivenVerticesWithShorterListsAreReadAsZero) {
	SurfaceTool bare = tool(V);
	bare.add_vertex(Vector3(1, 1, 1));
	SurfaceTool t(Surface::PRIMITIVE_POINTS, V | N | UV0, nullptr, bare.get_vertex_array());
	t.add_vertex(Vector3(1, 1, 1));
	ReportCapture capture;
	t.index();
	EXPECT_EQ(t.get_vertex_array().size(), 2);
	IRef<Surface> s = t.commit();
	EXPECT_TRUE(capture.texts().empty());
	ASSERT_FALSE(s.is_null());
	EXPECT_EQ(reals(s->get_array(Surface::ARRAY_NORMAL)), std::vector<double>(6, 0.0));
	EXPECT_EQ(reals(s->get_array(Surface::ARRAY_TEX_UV_0)), std::vector<double>(4, 0.0));
}

// Vertices added after index join the merged list without indices of their
// own; the next commit writes the index array made before.
TEST_F(SurfaceToolTest, VerticesAddedAfterIndexingHaveNoIndices) {
	SurfaceTool t = tool(V);
	t.add_vertex(Vector3(0, 0, 0));
	t.add_vertex(Vector3(0, 0, 0));
	t.add_vertex(Vector3(1, 0, 0));
	t.index();
	t.add_vertex(Vector3(5, 5, 5));
	IRef<Surface> s = t.commit();
	ASSERT_FALSE(s.is_null());
	EXPECT_EQ(s->get_array_len(), 3);
	EXPECT_EQ(ints(s->get_array(Surface::ARRAY_INDEX)), std::vector<int>({ 0, 0, 1 }));
}

// A tool made from a surface takes its primitive kind and its format without
// the index bit, and none of its vertices.
TEST_F(SurfaceToolTest, AToolMadeFromASurfaceTakesItsLayout) {
	IRef<Surface> source = renderer->create_surface();
	source->create(Surface::PRIMITIVE_LINES, V | N | Surface::FORMAT_ARRAY_INDEX, 0, 2, 2);
	SurfaceTool t(source);
	EXPECT_EQ(t.get_primitive(), Surface::PRIMITIVE_LINES);
	EXPECT_EQ(t.get_format(), V | N);
	EXPECT_EQ(t.get_vertex_array().size(), 0);
	ReportCapture capture;
	t.add_normal(Vector3(0, 1, 0));
	EXPECT_TRUE(capture.texts().empty());

	SurfaceTool none{ IRef<Surface>() };
	EXPECT_EQ(none.get_format(), 0);
	EXPECT_EQ(none.get_primitive(), Surface::PRIMITIVE_POINTS);
}

// A format the surface refuses (the custom bits have no layout there) is the
// surface's report; the tool returns what the renderer made.
TEST_F(SurfaceToolTest, WhatTheSurfaceRefusesIsItsOwnReport) {
	SurfaceTool t = tool(V | Surface::FORMAT_ARRAY_CUSTOM_0);
	t.add_vertex(Vector3());
	ReportCapture capture;
	IRef<Surface> s = t.commit();
	ASSERT_FALSE(s.is_null());
	EXPECT_FALSE(static_cast<Surface_GL14 *>(s.ptr())->is_configured());
	ASSERT_FALSE(capture.reports().empty());
	for (const test_support::Report &r : capture.reports()) {
		EXPECT_EQ(r.file, "drivers/opengl/surface_gl14") << r.text;
	}
}
