// The OpenGL surface without a GL context (its stores in memory): layouts, index widths, array writes and reads, the refusals, transparency, properties and the factory.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "drivers/opengl/foreign_resources.h"
#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/surface_test_support.h"
#include "os/memory.h"
#include "support/test_support.h"

using namespace surface_test;
using test_support::ReportCapture;

namespace {

const char *const SOURCE = "drivers/opengl/surface_gl14";

std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

class SurfaceGL : public render_test::RenderStore {
protected:
	IRef<Surface_GL14> make(int p_format, int p_vertices, int p_indices = Surface::NO_INDEX_ARRAY,
			Surface::PrimitiveType p_primitive = Surface::PRIMITIVE_TRIANGLES, int p_flags = 0) {
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		s->create(p_primitive, p_format, p_flags, p_vertices, p_indices);
		return s;
	}
	// The bytes of the memory store of a surface.
	static std::vector<uint8_t> store_bytes(const MID &p_mid) {
		std::vector<uint8_t> out;
		if (p_mid.is_null() || Memory::lock(p_mid) != OK) {
			return out;
		}
		const uint8_t *p = (const uint8_t *)Memory::get(p_mid);
		out.assign(p, p + Memory::get_size(p_mid));
		Memory::unlock(p_mid);
		return out;
	}
};

const int V = Surface::FORMAT_ARRAY_VERTEX;

} // namespace

TEST_F(SurfaceGL, EachFormatConstantIsOneShiftedByItsArrayType) {
	const std::vector<std::pair<int, int> > rows = {
		{ Surface::ARRAY_VERTEX, Surface::FORMAT_ARRAY_VERTEX }, { Surface::ARRAY_NORMAL, Surface::FORMAT_ARRAY_NORMAL },
		{ Surface::ARRAY_BINORMAL, Surface::FORMAT_ARRAY_BINORMAL }, { Surface::ARRAY_TANGENT, Surface::FORMAT_ARRAY_TANGENT },
		{ Surface::ARRAY_COLOR, Surface::FORMAT_ARRAY_COLOR }, { Surface::ARRAY_TEX_UV_0, Surface::FORMAT_ARRAY_TEX_UV_0 },
		{ Surface::ARRAY_TEX_UV_7, Surface::FORMAT_ARRAY_TEX_UV_7 }, { Surface::ARRAY_WEIGHTS, Surface::FORMAT_ARRAY_WEIGHTS },
		{ Surface::ARRAY_CUSTOM_0, Surface::FORMAT_ARRAY_CUSTOM_0 }, { Surface::ARRAY_CUSTOM_7, Surface::FORMAT_ARRAY_CUSTOM_7 },
		{ Surface::ARRAY_INDEX, Surface::FORMAT_ARRAY_INDEX },
	};
	for (const auto &r : rows) {
		EXPECT_EQ(1 << r.first, r.second) << "array type " << r.first;
	}
	EXPECT_EQ(Surface::FORMAT_ARRAY_INDEX, 1073741824);
}

// Offsets and strides from the element table, worked out by the test.
TEST_F(SurfaceGL, TheRecordLayoutFollowsTheElementTable) {
	for (const FormatCase &c : format_cases()) {
		IRef<Surface_GL14> s = make(c.format, 3, (c.format & Surface::FORMAT_ARRAY_INDEX) ? 3 : Surface::NO_INDEX_ARRAY);
		ASSERT_TRUE(s->is_configured()) << c.name;
		int offset = 0;
		std::vector<ArrayKind> kinds = vertex_arrays_of(c.format);
		for (const ArrayKind &k : kinds) {
			const Surface_GL14::ArrayData *a = s->find_array_data(k.type);
			ASSERT_NE(a, nullptr) << c.name << " " << k.type;
			EXPECT_EQ(a->offset, offset) << c.name << " " << k.type;
			EXPECT_EQ(a->size, k.bytes) << c.name << " " << k.type;
			EXPECT_FALSE(a->configured);
			offset += k.bytes;
		}
		EXPECT_EQ(s->get_stride(), offset) << c.name;
		int records = (int)kinds.size() + ((c.format & Surface::FORMAT_ARRAY_INDEX) ? 1 : 0);
		EXPECT_EQ(s->get_array_count(), records) << c.name;
	}
}

TEST_F(SurfaceGL, AVertexOnlyFormatHasOneRecordOfTwelveBytes) {
	IRef<Surface_GL14> s = make(V, 4);
	ASSERT_EQ(s->get_array_count(), 1);
	EXPECT_EQ(s->get_array_data(0)->offset, 0);
	EXPECT_EQ(s->get_array_data(0)->size, 12);
	EXPECT_EQ(s->get_stride(), 12);
}

TEST_F(SurfaceGL, TheIndexRecordSitsOutsideTheVertexRecord) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 |
					Surface::FORMAT_ARRAY_INDEX,
			4, 6);
	std::vector<int> offsets;
	for (int i = 0; i < s->get_array_count(); i++) {
		offsets.push_back(s->get_array_data(i)->offset);
	}
	EXPECT_EQ(offsets, (std::vector<int>{ 0, 12, 24, 28, 0 }));
	EXPECT_EQ(s->find_array_data(Surface::ARRAY_INDEX)->size, 2);
	EXPECT_EQ(s->get_stride(), 36);
}

// The width must hold the largest vertex number as well as count the indices.
TEST_F(SurfaceGL, TheIndexWidthFollowsTheIndexCountAndTheVertexCount) {
	struct Row {
		int vertices;
		int indices;
		int width;
	};
	for (const Row &r : std::vector<Row>{ { 10, 65536, 2 }, { 10, 65537, 4 }, { 65536, 6, 2 }, { 65537, 6, 4 }, { 70000, 70000, 4 } }) {
		EXPECT_EQ(Surface_GL14::index_width_for(r.vertices, r.indices), r.width) << r.vertices << " " << r.indices;
		IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_INDEX, r.vertices, r.indices);
		EXPECT_EQ(s->get_index_width(), r.width) << r.vertices << " " << r.indices;
		EXPECT_EQ(Memory::get_size(s->get_index_mem()), r.width * r.indices);
	}
}

TEST_F(SurfaceGL, AnIndexAbove65535InAWideStoreReadsBackWhole) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_INDEX, 70001, 65537);
	std::vector<int> indices(65537, 3);
	indices[100] = 70000;
	s->set_array(Surface::ARRAY_INDEX, int_array(indices));
	EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_INDEX), int_array(indices)));
}

// 6 indices into 70000 vertices: a 2-byte store would keep 69999 as 4463.
TEST_F(SurfaceGL, FewIndicesIntoManyVerticesAreNeverTruncated) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_INDEX, 70000, 6);
	std::vector<int> indices = { 0, 65535, 65536, 69999, 1, 2 };
	s->set_array(Surface::ARRAY_INDEX, int_array(indices));
	EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_INDEX), int_array(indices)));
	std::vector<uint8_t> stored = store_bytes(s->get_index_mem());
	ASSERT_EQ(stored.size(), 24u);
	uint32_t last = 0;
	memcpy(&last, &stored[12], 4);
	EXPECT_EQ(last, 69999u);
}

TEST_F(SurfaceGL, AnIndexAtOrPastTheVertexCountIsRefusedWhole) {
	for (int bad : { 4, 5, -1, 1 << 30 }) {
		IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_INDEX, 4, 3);
		s->set_array(Surface::ARRAY_INDEX, int_array({ 0, 1, 2 }));
		ReportCapture capture;
		s->set_array(Surface::ARRAY_INDEX, int_array({ 3, bad, 0 }));
		EXPECT_EQ(capture.single(), "Condition ' !in_range ' failed.") << bad;
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
		EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_INDEX), int_array({ 0, 1, 2 }))) << bad;
	}
}

TEST_F(SurfaceGL, EveryFormatReadsBackWhatWasWritten) {
	for (const FormatCase &c : format_cases()) {
		IRef<Surface_GL14> s = make(c.format, c.vertices, c.indices, c.primitive);
		SurfaceArrays arrays = arrays_for(c.format, c.vertices, c.indices, 1);
		ReportCapture capture;
		write_arrays(*s.ptr(), arrays);
		expect_arrays(*s.ptr(), arrays, c.name);
		EXPECT_TRUE(capture.reports().empty()) << c.name << ": " << capture.texts()[0];
	}
}

// The interleaved bytes are what the test builds from the element table.
TEST_F(SurfaceGL, TheMemoryStoreHoldsTheInterleavedRecords) {
	for (const FormatCase &c : format_cases()) {
		if (c.vertices > 100) {
			continue;
		}
		IRef<Surface_GL14> s = make(c.format, c.vertices, c.indices, c.primitive);
		SurfaceArrays arrays = arrays_for(c.format, c.vertices, c.indices, 2);
		write_arrays(*s.ptr(), arrays);
		EXPECT_FALSE(s->uses_buffers()) << c.name;
		EXPECT_EQ(store_bytes(s->get_vertex_mem()), model_vertex_store(c.format, c.vertices, arrays)) << c.name;
	}
}

TEST_F(SurfaceGL, WithoutAGLContextEveryStoreIsInMemory) {
	EXPECT_FALSE(Surface_GL14::can_use_buffers());
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_INDEX, 3, 3);
	EXPECT_FALSE(s->uses_buffers());
	EXPECT_EQ(s->get_vertex_buffer(), 0u);
	EXPECT_EQ(Memory::get_size(s->get_vertex_mem()), 36);
	EXPECT_TRUE(s->has_vertex_store());
	EXPECT_TRUE(s->has_index_store());
}

TEST_F(SurfaceGL, TheBoxGrowsOverTheVertices) {
	IRef<Surface_GL14> s = make(V, 2);
	EXPECT_EQ(s->get_AABB(), Rect3());
	s->set_array(Surface::ARRAY_VERTEX, real_array({ 1, 2, 3, -1, 5, 0 }));
	EXPECT_EQ(s->get_AABB(), Rect3(Vector3(-1, 2, 0), Vector3(2, 3, 3)));
	s->set_array(Surface::ARRAY_VERTEX, real_array({ 4, 4, 4, 4, 4, 4 }));
	EXPECT_EQ(s->get_AABB(), Rect3(Vector3(4, 4, 4), Vector3(0, 0, 0)));
}

TEST_F(SurfaceGL, AnyColourBelowFullAlphaMakesItTransparent) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_COLOR, 3);
	const int opaque = (int)0xFF102030u;
	s->set_array(Surface::ARRAY_COLOR, int_array({ opaque, opaque, opaque }));
	EXPECT_FALSE(s->has_alpha());
	s->set_array(Surface::ARRAY_COLOR, int_array({ opaque, (int)0xFE102030u, opaque }));
	EXPECT_TRUE(s->has_alpha());
	s->set_array(Surface::ARRAY_COLOR, int_array({ opaque, opaque, opaque }));
	EXPECT_FALSE(s->has_alpha());
}

TEST_F(SurfaceGL, ATransparentMaterialMakesItTransparent) {
	IRef<Surface_GL14> s = make(V, 3);
	IRef<Material_GL> m(memnew(Material_GL));
	s->set_material(m);
	EXPECT_FALSE(s->has_alpha());
	m->set("vars/transparency", 0.5);
	EXPECT_TRUE(s->has_alpha());
	EXPECT_TRUE(s->get_material() == m);
}

TEST_F(SurfaceGL, AMaterialOfAnotherClassIsRefusedAndTheOldOneStays) {
	IRef<Surface_GL14> s = make(V, 3);
	IRef<Material_GL> m(memnew(Material_GL));
	s->set_material(m);
	IRef<Material> other(memnew(render_test::ForeignMaterial));
	{
		ReportCapture capture;
		s->set_material(other);
		EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	}
	EXPECT_TRUE(s->get_material() == m);
	s->set_material(IRef<Material>());
	EXPECT_TRUE(s->get_material().is_null());
}

TEST_F(SurfaceGL, TheNoIndexLengthWithTheIndexBitIsReportedAndLeavesNoIndices) {
	IRef<Surface_GL14> s(memnew(Surface_GL14));
	{
		ReportCapture capture;
		s->create(Surface::PRIMITIVE_TRIANGLES, V | Surface::FORMAT_ARRAY_INDEX, 0, 3, Surface::NO_INDEX_ARRAY);
		EXPECT_EQ(capture.single(), "p_index_array_len==NO_INDEX_ARRAY");
	}
	EXPECT_TRUE(s->is_configured());
	EXPECT_EQ(s->get_index_array_len(), 0);
	EXPECT_FALSE(s->has_index_store());
	ReportCapture capture;
	s->set_array(Surface::ARRAY_INDEX, int_array({ 0, 1, 2 }));
	EXPECT_EQ(capture.single(), "Condition ' index_array_len<=0 ' failed.");
}

TEST_F(SurfaceGL, ASecondCreateIsRefusedAndTheFirstLayoutStays) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_NORMAL, 3, Surface::NO_INDEX_ARRAY, Surface::PRIMITIVE_LINES, 2);
	ReportCapture capture;
	s->create(Surface::PRIMITIVE_POINTS, V, 0, 10, Surface::NO_INDEX_ARRAY);
	EXPECT_EQ(capture.single(), "Condition ' configured ' failed.");
	EXPECT_EQ(s->get_format(), V | Surface::FORMAT_ARRAY_NORMAL);
	EXPECT_EQ(s->get_flags(), 2);
	EXPECT_EQ(s->get_array_len(), 3);
	EXPECT_EQ(s->get_primitive_type(), Surface::PRIMITIVE_LINES);
	EXPECT_EQ(s->get_stride(), 24);
}

TEST_F(SurfaceGL, CreateRefusesLayoutsItCannotHold) {
	struct Row {
		int primitive;
		int format;
		int vertices;
		int indices;
		const char *report;
	};
	const std::vector<Row> rows = {
		{ 4, Surface::FORMAT_ARRAY_NORMAL, 3, -1, "Condition ' (p_format&FORMAT_ARRAY_VERTEX)==0 ' failed." },
		{ 7, V, 3, -1, "Condition ' p_primitive<PRIMITIVE_POINTS || p_primitive>PRIMITIVE_TRIANGLE_FAN ' failed." },
		{ -1, V, 3, -1, "Condition ' p_primitive<PRIMITIVE_POINTS || p_primitive>PRIMITIVE_TRIANGLE_FAN ' failed." },
		{ 4, V | 2, 3, -1, "Condition ' (p_format&~FORMAT_SUPPORTED)!=0 ' failed." },
		{ 4, V | Surface::FORMAT_ARRAY_CUSTOM_0, 3, -1, "Condition ' (p_format&~FORMAT_SUPPORTED)!=0 ' failed." },
		{ 4, V | (1 << 31), 3, -1, "Condition ' (p_format&~FORMAT_SUPPORTED)!=0 ' failed." },
		{ 4, V, -3, -1, "Condition ' p_array_len<0 ' failed." },
		{ 4, V | Surface::FORMAT_ARRAY_NORMAL, 0x7FFFFFFF, -1, "Condition ' vertex_bytes>MAX_STORE_BYTES || index_bytes>MAX_STORE_BYTES ' failed." },
		{ 4, V | Surface::FORMAT_ARRAY_INDEX, 3, 0x7FFFFFFF, "Condition ' vertex_bytes>MAX_STORE_BYTES || index_bytes>MAX_STORE_BYTES ' failed." },
	};
	for (const Row &r : rows) {
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		ReportCapture capture;
		s->create((Surface::PrimitiveType)r.primitive, r.format, 0, r.vertices, r.indices);
		EXPECT_EQ(capture.single(), r.report) << r.format;
		EXPECT_FALSE(s->is_configured()) << r.format;
		EXPECT_EQ(s->get_array_count(), 0);
		List<IAPI::PropertyInfo> list;
		s->get_property_list(&list);
		EXPECT_EQ(list.size(), 0);
	}
}

TEST_F(SurfaceGL, SetArrayRefusalsChangeNothing) {
	struct Row {
		const char *name;
		int type;
		Variant value;
		const char *report;
	};
	const std::vector<Row> rows = {
		{ "type above 31", 32, real_array({ 0 }), "Index p_type out of size (32)." },
		{ "negative type", -1, real_array({ 0 }), "Index p_type out of size (32)." },
		{ "not in the format", Surface::ARRAY_TANGENT, real_array({ 0, 0, 0, 0, 0, 0 }), "Condition ' idx==-1 ' failed." },
		{ "vertices as ints", Surface::ARRAY_VERTEX, int_array({ 0, 0, 0, 0, 0, 0 }),
				"Condition ' p_array.get_type() != Variant::REAL_ARRAY ' failed." },
		{ "short vertices", Surface::ARRAY_VERTEX, real_array({ 0, 0, 0, 0, 0 }), "Condition ' p_array.size() != array_len*3 ' failed." },
		{ "colours as reals", Surface::ARRAY_COLOR, real_array({ 0, 0 }), "Condition ' p_array.get_type() != Variant::INT_ARRAY ' failed." },
		{ "long colours", Surface::ARRAY_COLOR, int_array({ 0, 0, 0 }), "Condition ' p_array.size() != array_len ' failed." },
		{ "uv as bytes", Surface::ARRAY_TEX_UV_0, byte_array({ 0, 0, 0, 0 }),
				"Condition ' p_array.get_type() != Variant::REAL_ARRAY ' failed." },
		{ "short uv", Surface::ARRAY_TEX_UV_0, real_array({ 0, 0, 0 }), "Condition ' p_array.size() != array_len*2 ' failed." },
		{ "weights as ints", Surface::ARRAY_WEIGHTS, int_array({ 0 }), "Condition ' p_array.get_type() != Variant::BYTE_ARRAY ' failed." },
		{ "short weights", Surface::ARRAY_WEIGHTS, byte_array(std::vector<uint8_t>(15)), "Condition ' p_array.size() != array_len*8 ' failed." },
		{ "indices as reals", Surface::ARRAY_INDEX, real_array({ 0, 1, 0 }), "Condition ' p_array.get_type() != Variant::INT_ARRAY ' failed." },
		{ "short indices", Surface::ARRAY_INDEX, int_array({ 0, 1 }), "Condition ' p_array.size() != index_array_len ' failed." },
		{ "nil", Surface::ARRAY_NORMAL, Variant(), "Condition ' p_array.get_type() != Variant::REAL_ARRAY ' failed." },
	};
	const int format = V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 |
			Surface::FORMAT_ARRAY_WEIGHTS | Surface::FORMAT_ARRAY_INDEX;
	for (const Row &r : rows) {
		IRef<Surface_GL14> s = make(format, 2, 3);
		SurfaceArrays arrays = arrays_for(format, 2, 3, 4);
		write_arrays(*s.ptr(), arrays);
		std::vector<uint8_t> before = store_bytes(s->get_vertex_mem());
		ReportCapture capture;
		s->set_array((Surface::ArrayType)r.type, r.value);
		EXPECT_EQ(capture.single(), r.report) << r.name;
		EXPECT_EQ(store_bytes(s->get_vertex_mem()), before) << r.name;
		expect_arrays(*s.ptr(), arrays, r.name);
	}
	IRef<Surface_GL14> unconfigured(memnew(Surface_GL14));
	ReportCapture capture;
	unconfigured->set_array(Surface::ARRAY_VERTEX, real_array({ 0, 0, 0 }));
	EXPECT_EQ(capture.single(), "Condition ' !configured ' failed.");
}

TEST_F(SurfaceGL, GetArrayRefusalsGiveNil) {
	IRef<Surface_GL14> unconfigured(memnew(Surface_GL14));
	struct Row {
		const Surface_GL14 *surface;
		int type;
		const char *report;
	};
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_INDEX, 3, Surface::NO_INDEX_ARRAY);
	s->set_array(Surface::ARRAY_VERTEX, real_array({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	const std::vector<Row> rows = {
		{ unconfigured.ptr(), Surface::ARRAY_VERTEX, "Condition ' !configured ' failed. returned: Variant()" },
		{ s.ptr(), 40, "Index p_type out of size (32)." },
		{ s.ptr(), Surface::ARRAY_COLOR, "Condition ' idx==-1 ' failed. returned: Variant()" },
		{ s.ptr(), Surface::ARRAY_NORMAL, "Condition ' !a.configured ' failed. returned: Variant()" },
		{ s.ptr(), Surface::ARRAY_INDEX, "Condition ' !a.configured ' failed. returned: Variant()" },
	};
	for (const Row &r : rows) {
		ReportCapture capture;
		EXPECT_TRUE(r.surface->get_array((Surface::ArrayType)r.type).is_nil()) << r.type;
		EXPECT_EQ(capture.single(), r.report) << r.type;
	}
	EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_VERTEX), real_array({ 1, 2, 3, 4, 5, 6, 7, 8, 9 })));
}

TEST_F(SurfaceGL, ValuesBecomeTheFloatsTheStoreKeeps) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_TEX_UV_3, 1);
	s->set_array(Surface::ARRAY_VERTEX, real_array({ 0.1, 1e10, -1.0 / 3.0 }));
	s->set_array(Surface::ARRAY_TEX_UV_3, real_array({ 0.7, 2.5 }));
	EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_VERTEX), real_array({ (double)0.1f, (double)1e10f, (double)(-1.0f / 3.0f) })));
	EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_TEX_UV_3), real_array({ (double)0.7f, 2.5 })));
}

TEST_F(SurfaceGL, TheCustomFormatFlagsAreLeftAsTheyWere) {
	IRef<Surface_GL14> s = make(V, 1);
	Uint8 flags[Surface::MAX_CUSTOM_ARRAYS] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	s->get_custom_array_format_flags(flags);
	EXPECT_EQ(flags[0], 1);
	EXPECT_EQ(flags[7], 8);
}

TEST_F(SurfaceGL, AConfiguredSurfaceListsItsLayoutThenMaterialThenArrays) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_1 | Surface::FORMAT_ARRAY_WEIGHTS |
					Surface::FORMAT_ARRAY_INDEX,
			3, 3);
	List<IAPI::PropertyInfo> list;
	s->get_property_list(&list);
	std::vector<std::string> got;
	for (int i = 0; i < list.size(); i++) {
		got.push_back(text(list[i].path) + " " + std::to_string((int)list[i].type) + " " + std::to_string(list[i].usage_flags));
	}
	EXPECT_EQ(got, (std::vector<std::string>{
						   "format/primitive 2 32", "format/array 2 32", "format/flags 2 32", "format/array_len 2 32",
						   "format/index_array_len 2 32", "format/custom_array 20 32", "material 100 7", "array/vertex 21 7",
						   "array/color 20 7", "array/tex_uv_1 21 7", "array/weight_0 23 7", "array/index 20 7",
				   }));
}

TEST_F(SurfaceGL, TheLayoutPropertiesAreReadOnly) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_INDEX, 3, 6, Surface::PRIMITIVE_LINES, 2);
	EXPECT_EQ(s->get("format/primitive").get_int(), Surface::PRIMITIVE_LINES);
	EXPECT_EQ(s->get("format/array").get_int(), V | Surface::FORMAT_ARRAY_INDEX);
	EXPECT_EQ(s->get("format/flags").get_int(), 2);
	EXPECT_EQ(s->get("format/array_len").get_int(), 3);
	EXPECT_EQ(s->get("format/index_array_len").get_int(), 6);
	Variant custom = s->get("format/custom_array");
	EXPECT_TRUE(same_array(custom, byte_array({ 0, 0, 0, 0 })));
	s->set("format/array", V);
	s->set("format/array_len", 10);
	EXPECT_EQ(s->get_format(), V | Surface::FORMAT_ARRAY_INDEX);
	EXPECT_EQ(s->get_array_len(), 3);
}

TEST_F(SurfaceGL, ArraysAndTheMaterialGoThroughTheirProperties) {
	IRef<Surface_GL14> s = make(V | Surface::FORMAT_ARRAY_COLOR, 2);
	s->set("array/vertex", real_array({ 1, 2, 3, 4, 5, 6 }));
	s->set("array/color", int_array({ 7, 8 }));
	EXPECT_TRUE(same_array(s->get_array(Surface::ARRAY_VERTEX), real_array({ 1, 2, 3, 4, 5, 6 })));
	EXPECT_TRUE(same_array(s->get("array/color"), int_array({ 7, 8 })));
	IRef<Material_GL> m(memnew(Material_GL));
	s->set("material", Variant(IObjRef(m)));
	EXPECT_TRUE(s->get_material() == m);
	EXPECT_TRUE(IRef<IObj>(s->get("material").get_IOBJ()) == m);
	{
		ReportCapture capture;
		s->set("material", Variant(IObjRef(IRef<Light_GL>(memnew(Light_GL)))));
		EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	}
	EXPECT_TRUE(s->get_material() == m);
	s->set("material", Variant());
	EXPECT_TRUE(s->get_material().is_null());
	EXPECT_EQ(s->get("material").get_type(), Variant::IOBJ);
	EXPECT_TRUE(s->get("array/normal").is_nil());
	ReportCapture capture;
	EXPECT_TRUE(s->get("colour").is_nil());
	EXPECT_EQ(capture.single(), "Method/Function Failed, returning: Variant()");
}

TEST_F(SurfaceGL, AnUnconfiguredSurfaceHasNoPropertiesAndTakesNone) {
	Surface_GL14 s;
	List<IAPI::PropertyInfo> list;
	s.get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
	ReportCapture capture;
	EXPECT_TRUE(s.get("format/array").is_nil());
	EXPECT_TRUE(s.get("anything").is_nil());
	s.set("array/vertex", real_array({ 1, 2, 3 }));
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(s.get_AABB(), Rect3());
}

TEST_F(SurfaceGL, TheHintsNameTheMaterialType) {
	Surface_GL14 s;
	IAPI::PropertyHint h = s.get_property_hint("material");
	EXPECT_EQ(h.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(text(h.hint), "Material");
	EXPECT_EQ(s.get_property_hint("array/vertex").type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(SurfaceGL, ItIsASurfaceStoredAsSurface) {
	Surface_GL14 s;
	EXPECT_EQ(text(s.get_type()), "Surface_GL14");
	EXPECT_EQ(text(s.persist_as()), "Surface");
	for (const char *name : { "Surface_GL14", "Surface", "IAPI", "IObj" }) {
		EXPECT_TRUE(s.is_type(name)) << name;
	}
	EXPECT_FALSE(s.is_type("Mesh"));
}

TEST_F(SurfaceGL, TheFactoryLaysOutAStoredSurface) {
	Table<String, Variant> params;
	params["format/primitive"] = (int)Surface::PRIMITIVE_LINE_STRIP;
	params["format/array"] = V | Surface::FORMAT_ARRAY_NORMAL;
	params["format/flags"] = 2;
	params["format/array_len"] = 5;
	params["format/index_array_len"] = 0;
	params["format/custom_array"] = byte_array({ 0, 0, 0, 0 });
	IAPIRef made = Surface_GL14::_iapi_default_instance_func("Surface", params);
	ASSERT_FALSE(made.is_null());
	Surface_GL14 *s = dynamic_cast<Surface_GL14 *>(made.ptr());
	ASSERT_NE(s, nullptr);
	EXPECT_TRUE(s->is_configured());
	EXPECT_EQ(s->get_primitive_type(), Surface::PRIMITIVE_LINE_STRIP);
	EXPECT_EQ(s->get_stride(), 24);
	EXPECT_EQ(s->get_flags(), 2);
	EXPECT_EQ(s->get_array_len(), 5);
}

TEST_F(SurfaceGL, AFactoryTableMissingALayoutKeyGivesAnUnconfiguredSurface) {
	for (const char *missing : { "format/primitive", "format/array", "format/array_len", "format/index_array_len", "format/custom_array" }) {
		Table<String, Variant> params;
		for (const char *key : { "format/primitive", "format/array", "format/array_len", "format/index_array_len", "format/custom_array" }) {
			if (strcmp(key, missing) != 0) {
				params[key] = 1;
			}
		}
		IAPIRef made = Surface_GL14::_iapi_default_instance_func("Surface", params);
		ASSERT_FALSE(made.is_null()) << missing;
		EXPECT_FALSE(static_cast<Surface_GL14 *>(made.ptr())->is_configured()) << missing;
	}
}

// Stored values no one should trust: the factory reports and gives an unconfigured surface.
TEST_F(SurfaceGL, AHostileStoredLayoutIsRefused) {
	for (int len : { -5, 0x7FFFFFFF, 1 << 26 }) {
		Table<String, Variant> params;
		params["format/primitive"] = 4;
		params["format/array"] = V | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_INDEX;
		params["format/array_len"] = len;
		params["format/index_array_len"] = len;
		params["format/custom_array"] = 0;
		ReportCapture capture;
		IAPIRef made = Surface_GL14::_iapi_default_instance_func("Surface", params);
		ASSERT_FALSE(made.is_null());
		EXPECT_FALSE(static_cast<Surface_GL14 *>(made.ptr())->is_configured()) << len;
		EXPECT_EQ(capture.reports().size(), 1u) << len;
	}
}

TEST_F(SurfaceGL, TheRendererMakesUnconfiguredSurfaces) {
	Renderer_GL14 *none = Renderer_GL14::get_singleton();
	EXPECT_EQ(none, nullptr);
	EXPECT_TRUE(store->is_type_registered("Surface"));
	IAPIRef made = store->instance_type("Surface");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(text(made->get_type()), "Surface_GL14");
}
