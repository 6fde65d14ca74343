// The map's bundles against a geometric model of the blocks: shown and hidden faces, block heights, winding, atlas coordinates, the list's sizes, the material, and rebuilding only where cells changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "drivers/opengl/render_store.h"
#include "game3/map.h"
#include "support/test_support.h"

using Quorvel::Cell;
using Quorvel::Map;
using Quorvel::MapData;
using test_support::ReportCapture;

namespace {

typedef IRef<Map> MapRef;

// The themes every case registers, by slot: (floor type, atlas tile).
const int THEME_TYPES[][2] = {
	{ Quorvel::TYPE_BOX, 0 }, // 0
	{ Quorvel::TYPE_HALF_BLOCK, 17 }, // 1
	{ Quorvel::TYPE_FLOOR, 5 }, // 2
	{ Quorvel::TYPE_FLOOR_NONE, 3 }, // 3
	{ 7, 200 }, // 4: a type no shape knows
	{ Quorvel::TYPE_BOX, 255 }, // 5
};
const int BOX = 0, HALF = 1, SLAB = 2, NONE = 3, BAD = 4, BOX2 = 5;
const int THEME_COUNT = 6;

// The model of one placed block, by the shape's plain geometry: a 2 x 2
// footprint around the cell's centre and a height by type (none for a type
// without geometry; a box for a type no shape knows).
struct Block {
	int theme = -1;
	int orientation = 0;
};

float model_height(int p_theme) {
	switch (THEME_TYPES[p_theme][0]) {
		case Quorvel::TYPE_HALF_BLOCK: return 1.0f;
		case Quorvel::TYPE_FLOOR: return 0.2f;
		case Quorvel::TYPE_FLOOR_NONE: return 0.0f;
		default: return 2.0f;
	}
}

struct Model {
	int floors, columns, rows;
	float cell = 2, floor_height = 2;
	std::map<std::tuple<int, int, int>, Block> cells; // (floor, column, row)

	Model(int f, int c, int r) :
			floors(f), columns(c), rows(r) {}
	// The solid height at a place: 0 for empty places and places outside the map.
	float height_at(int f, int c, int r) const {
		auto it = cells.find(std::make_tuple(f, c, r));
		return it == cells.end() ? 0.0f : model_height(it->second.theme);
	}
	bool filled(int f, int c, int r) const { return cells.count(std::make_tuple(f, c, r)) != 0; }
};

// One face as an axis-aligned rectangle: the axis and sign of its outward
// normal, and its box (equal bounds along the normal's axis), in thousandths.
struct Face {
	int axis, sign;
	long lo[3], hi[3];
	bool operator<(const Face &o) const {
		return std::tie(axis, sign, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]) <
				std::tie(o.axis, o.sign, o.lo[0], o.lo[1], o.lo[2], o.hi[0], o.hi[1], o.hi[2]);
	}
	bool operator==(const Face &o) const { return !(*this < o) && !(o < *this); }
};

long milli(double p_v) {
	return std::lround(p_v * 1000.0);
}

std::string describe(const Face &p_face) {
	std::ostringstream out;
	out << (p_face.sign > 0 ? "+" : "-") << "xyz"[p_face.axis] << " [" << p_face.lo[0] << "," << p_face.lo[1] << ","
		<< p_face.lo[2] << "]-[" << p_face.hi[0] << "," << p_face.hi[1] << "," << p_face.hi[2] << "]";
	return out.str();
}

// The faces a viewer can see of the blocks in the given range: a face is
// hidden where the neighbouring block covers it wholly. A side is covered by a
// neighbour at least as tall; a top only by a block standing on it when it
// reaches the floor above; a bottom only by a block below that reaches up to it.
std::multiset<Face> model_faces(const Model &p_model, int f0, int fn, int c0, int cn, int r0, int rn) {
	std::multiset<Face> out;
	for (const auto &e : p_model.cells) {
		int f, c, r;
		std::tie(f, c, r) = e.first;
		if (f < f0 || f >= f0 + fn || c < c0 || c >= c0 + cn || r < r0 || r >= r0 + rn) {
			continue;
		}
		float h = model_height(e.second.theme);
		if (h == 0) {
			continue;
		}
		double x = c * p_model.cell + p_model.cell / 2, y = f * p_model.floor_height, z = r * p_model.cell + p_model.cell / 2;
		double lo[3] = { x - 1, y, z - 1 }, hi[3] = { x + 1, y + h, z + 1 };
		for (int axis = 0; axis < 3; axis++) {
			for (int sign = -1; sign <= 1; sign += 2) {
				int d[3] = { 0, 0, 0 };
				d[axis] = sign;
				bool hidden;
				if (axis != 1) {
					hidden = p_model.filled(f, c + d[0], r + d[2]) && p_model.height_at(f, c + d[0], r + d[2]) >= h;
				} else if (sign > 0) {
					hidden = h == p_model.floor_height && p_model.height_at(f + 1, c, r) > 0;
				} else {
					hidden = p_model.height_at(f - 1, c, r) == p_model.floor_height;
				}
				if (hidden) {
					continue;
				}
				Face face;
				face.axis = axis;
				face.sign = sign;
				for (int k = 0; k < 3; k++) {
					face.lo[k] = milli(lo[k]);
					face.hi[k] = milli(hi[k]);
				}
				if (sign > 0) {
					face.lo[axis] = face.hi[axis];
				} else {
					face.hi[axis] = face.lo[axis];
				}
				out.insert(face);
			}
		}
	}
	return out;
}

// The arrays of a bundle's one surface.
struct MeshArrays {
	std::vector<double> vertices, normals, uvs;
	int count = 0;
};

MeshArrays read_mesh(const IRef<Mesh> &p_mesh) {
	MeshArrays a;
	if (p_mesh.is_null() || p_mesh->get_surface_count() != 1) {
		return a;
	}
	IRef<Surface> s = p_mesh->get_surface(0);
	a.count = s->get_array_len();
	const std::pair<Surface::ArrayType, std::vector<double> *> arrays[] = {
		{ Surface::ARRAY_VERTEX, &a.vertices }, { Surface::ARRAY_NORMAL, &a.normals }, { Surface::ARRAY_TEX_UV_0, &a.uvs }
	};
	for (const auto &k : arrays) {
		DVector<double> values = s->get_array(k.first).get_real_array();
		values.read_lock();
		const double *read = values.read();
		if (read) {
			k.second->assign(read, read + values.size());
		}
		values.read_unlock();
	}
	return a;
}

// The tile place of each of a face's six vertices (corners 0, 1, 2, 2, 3, 0).
const double SLOT_UV[6][2] = { { 0.05, 0.05 }, { 0.95, 0.05 }, { 0.95, 0.95 }, { 0.95, 0.95 }, { 0.05, 0.95 }, { 0.05, 0.05 } };

// Checks the mesh's faces one by one (two triangles of one rectangle, one
// outward normal, front faces clockwise seen from outside, atlas coordinates
// of the owning cell's tile, cells in the build order) and returns them.
std::multiset<Face> mesh_faces(const Model &p_model, const MeshArrays &p_a, const std::string &p_case) {
	std::multiset<Face> out;
	EXPECT_EQ(p_a.count % 6, 0) << p_case;
	EXPECT_EQ((int)p_a.vertices.size(), p_a.count * 3) << p_case;
	EXPECT_EQ((int)p_a.normals.size(), p_a.count * 3) << p_case;
	EXPECT_EQ((int)p_a.uvs.size(), p_a.count * 2) << p_case;
	if ((int)p_a.vertices.size() != p_a.count * 3 || (int)p_a.normals.size() != p_a.count * 3 ||
			(int)p_a.uvs.size() != p_a.count * 2) {
		return out;
	}
	std::tuple<int, int, int> last_cell(-1, -1, -1);
	for (int q = 0; q < p_a.count / 6; q++) {
		std::string at = p_case + " face " + std::to_string(q);
		auto P = [&](int v, int k) { return p_a.vertices[(q * 6 + v) * 3 + k]; };
		auto N = [&](int v, int k) { return p_a.normals[(q * 6 + v) * 3 + k]; };
		for (int k = 0; k < 3; k++) {
			EXPECT_EQ(P(0, k), P(5, k)) << at;
			EXPECT_EQ(P(2, k), P(3, k)) << at;
		}
		int axis = -1, sign = 0;
		for (int k = 0; k < 3; k++) {
			if (std::fabs(std::fabs(N(0, k)) - 1) < 1e-5) {
				axis = k;
				sign = N(0, k) > 0 ? 1 : -1;
			} else {
				EXPECT_NEAR(N(0, k), 0, 1e-5) << at;
			}
		}
		if (axis < 0) {
			ADD_FAILURE() << at << ": the normal is no axis";
			continue;
		}
		for (int v = 1; v < 6; v++) {
			for (int k = 0; k < 3; k++) {
				EXPECT_EQ(N(v, k), N(0, k)) << at;
			}
		}
		Face face;
		face.axis = axis;
		face.sign = sign;
		for (int k = 0; k < 3; k++) {
			double lo = P(0, k), hi = P(0, k);
			for (int v = 1; v < 6; v++) {
				lo = std::min(lo, P(v, k));
				hi = std::max(hi, P(v, k));
			}
			face.lo[k] = milli(lo);
			face.hi[k] = milli(hi);
		}
		EXPECT_EQ(face.lo[axis], face.hi[axis]) << at << ": not flat along its normal";
		// Clockwise seen from outside: the corners' turn points into the block.
		double e1[3], e2[3];
		for (int k = 0; k < 3; k++) {
			e1[k] = P(1, k) - P(0, k);
			e2[k] = P(2, k) - P(0, k);
		}
		double cross[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
		EXPECT_LT(cross[axis] * sign, 0) << at << ": not clockwise from outside";
		// The owning cell: the one just inside the face's centre.
		double centre[3];
		for (int k = 0; k < 3; k++) {
			centre[k] = (face.lo[k] + face.hi[k]) / 2000.0;
		}
		centre[axis] -= sign * 0.01;
		int c = (int)std::floor(centre[0] / p_model.cell), f = (int)std::floor(centre[1] / p_model.floor_height),
			r = (int)std::floor(centre[2] / p_model.cell);
		auto it = p_model.cells.find(std::make_tuple(f, c, r));
		if (it == p_model.cells.end()) {
			ADD_FAILURE() << at << ": no block at floor " << f << " column " << c << " row " << r;
			continue;
		}
		int tile = THEME_TYPES[it->second.theme][1];
		for (int v = 0; v < 6; v++) {
			EXPECT_NEAR(p_a.uvs[(q * 6 + v) * 2], (SLOT_UV[v][0] + tile % 16) / 16, 1e-6) << at;
			EXPECT_NEAR(p_a.uvs[(q * 6 + v) * 2 + 1], (SLOT_UV[v][1] + tile / 16) / 16, 1e-6) << at;
		}
		// Cells come by column, then floor, then row.
		std::tuple<int, int, int> order(c, f, r);
		EXPECT_FALSE(order < last_cell) << at << ": out of the build order";
		last_cell = order;
		out.insert(face);
	}
	return out;
}

void expect_same_faces(const std::multiset<Face> &p_expected, const std::multiset<Face> &p_got, const std::string &p_case) {
	std::vector<Face> missing, extra;
	std::set_difference(p_expected.begin(), p_expected.end(), p_got.begin(), p_got.end(), std::back_inserter(missing));
	std::set_difference(p_got.begin(), p_got.end(), p_expected.begin(), p_expected.end(), std::back_inserter(extra));
	for (const Face &f : missing) {
		ADD_FAILURE() << p_case << ": missing " << describe(f);
	}
	for (const Face &f : extra) {
		ADD_FAILURE() << p_case << ": extra " << describe(f);
	}
}

class MapBundle : public render_test::ContextlessRendererStore<Renderer_GL14> {
protected:
	MapData *data = nullptr;

	void SetUp() override {
		ContextlessRendererStore::SetUp();
		ReportCapture no_texture_file;
		data = new MapData;
		for (int i = 0; i < THEME_COUNT; i++) {
			Quorvel::FloorThemeModel theme;
			theme.floor_type = THEME_TYPES[i][0];
			theme.lod_texture_index = THEME_TYPES[i][1];
			data->add_floor(theme);
		}
	}
	void TearDown() override {
		delete data;
		ContextlessRendererStore::TearDown();
	}

	static MapRef make_map(const Model &p_model) {
		MapRef map = iref_from_new<Map>(memnew(Map(p_model.floor_height, p_model.cell, p_model.floors, p_model.columns, p_model.rows)));
		for (const auto &e : p_model.cells) {
			Cell cell;
			cell.floor_theme = (uint16_t)e.second.theme;
			cell.floor_orientation = (uint8_t)e.second.orientation;
			map->set_cell(std::get<0>(e.first), std::get<1>(e.first), std::get<2>(e.first), &cell);
		}
		return map;
	}

	// One bundle of the map against the model.
	static void expect_bundle_matches(const MapRef &p_map, const Model &p_model, int p_idx, const std::string &p_case) {
		int cr = p_map->get_bundle_size_cr(), fs = p_map->get_bundle_size_floor();
		int f0, r0, c0;
		p_map->get_bundle_pos(p_idx, f0, r0, c0);
		std::string at = p_case + " bundle " + std::to_string(p_idx);
		std::multiset<Face> expected = model_faces(p_model, f0, fs, c0, cr, r0, cr);
		Map::BundleBlock b = p_map->get_bundles().get(p_idx);
		EXPECT_FALSE(b.needs_refresh) << at;
		if (expected.empty()) {
			EXPECT_TRUE(b.mesh.is_null()) << at;
			return;
		}
		ASSERT_FALSE(b.mesh.is_null()) << at;
		MeshArrays a = read_mesh(b.mesh);
		EXPECT_EQ(a.count, (int)expected.size() * 6) << at;
		expect_same_faces(expected, mesh_faces(p_model, a, at), at);
		// The box is the vertices' bounds.
		Vector3 lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
		for (int v = 0; v < a.count; v++) {
			lo.x = std::min(lo.x, (float)a.vertices[v * 3]);
			lo.y = std::min(lo.y, (float)a.vertices[v * 3 + 1]);
			lo.z = std::min(lo.z, (float)a.vertices[v * 3 + 2]);
			hi.x = std::max(hi.x, (float)a.vertices[v * 3]);
			hi.y = std::max(hi.y, (float)a.vertices[v * 3 + 1]);
			hi.z = std::max(hi.z, (float)a.vertices[v * 3 + 2]);
		}
		EXPECT_NEAR(b.aabb.pos.x, lo.x, 1e-4) << at;
		EXPECT_NEAR(b.aabb.pos.y, lo.y, 1e-4) << at;
		EXPECT_NEAR(b.aabb.pos.z, lo.z, 1e-4) << at;
		EXPECT_NEAR(b.aabb.pos.x + b.aabb.size.x, hi.x, 1e-4) << at;
		EXPECT_NEAR(b.aabb.pos.y + b.aabb.size.y, hi.y, 1e-4) << at;
		EXPECT_NEAR(b.aabb.pos.z + b.aabb.size.z, hi.z, 1e-4) << at;
		EXPECT_EQ(b.mesh->get_surface(0)->get_material(), p_map->bundle_material) << at;
	}

	// Every bundle of the map against the model.
	static void expect_bundles_match(const MapRef &p_map, const Model &p_model, const std::string &p_case) {
		int cr = p_map->get_bundle_size_cr(), fs = p_map->get_bundle_size_floor();
		int count = p_map->get_bundles().size();
		ASSERT_EQ(count, (p_model.columns / cr + 1) * (p_model.rows / cr + 1) * (p_model.floors / fs + 1)) << p_case;
		for (int i = 0; i < count; i++) {
			expect_bundle_matches(p_map, p_model, i, p_case);
		}
	}

	static int total_vertices(const MapRef &p_map) {
		int n = 0;
		DVector<Map::BundleBlock> bundles = p_map->get_bundles();
		for (int i = 0; i < bundles.size(); i++) {
			IRef<Mesh> mesh = bundles.get(i).mesh;
			n += mesh.is_null() ? 0 : mesh->get_surface(0)->get_array_len();
		}
		return n;
	}
};

struct SceneCase {
	const char *name;
	std::vector<std::tuple<int, int, int, int>> blocks; // floor, column, row, theme
	int vertices; // worked out by hand
};

} // namespace

TEST_F(MapBundle, SmallScenesShowExactlyTheFacesNoNeighbourCovers) {
	const SceneCase cases[] = {
		{ "a lone box", { { 1, 3, 3, BOX } }, 36 },
		{ "two boxes side by side", { { 1, 3, 3, BOX }, { 1, 4, 3, BOX2 } }, 60 },
		{ "a box on a box", { { 1, 3, 3, BOX }, { 2, 3, 3, BOX } }, 60 },
		{ "a half block beside a box", { { 1, 3, 3, HALF }, { 1, 3, 4, BOX } }, 66 },
		{ "a half block under a box", { { 1, 3, 3, HALF }, { 2, 3, 3, BOX } }, 72 },
		{ "a box under a shapeless cell", { { 1, 3, 3, BOX }, { 2, 3, 3, NONE } }, 36 },
		{ "a box beside a shapeless cell", { { 1, 3, 3, BOX }, { 1, 2, 3, NONE } }, 36 },
		{ "a slab on a box", { { 1, 3, 3, BOX }, { 2, 3, 3, SLAB } }, 60 },
		{ "a box on a slab", { { 1, 3, 3, SLAB }, { 2, 3, 3, BOX } }, 72 },
		{ "two slabs side by side", { { 1, 3, 3, SLAB }, { 1, 3, 2, SLAB } }, 60 },
		{ "a box in the corner of the map", { { 0, 0, 0, BOX } }, 36 },
		{ "a box at the far corner", { { 4, 8, 6, BOX } }, 36 },
		{ "a shapeless cell alone", { { 1, 3, 3, NONE } }, 0 },
		{ "a box of an unknown type beside a box", { { 1, 3, 3, BAD }, { 1, 4, 3, BOX } }, 60 },
	};
	for (const SceneCase &k : cases) {
		Model model(5, 9, 7);
		for (const auto &b : k.blocks) {
			model.cells[std::make_tuple(std::get<0>(b), std::get<1>(b), std::get<2>(b))].theme = std::get<3>(b);
		}
		MapRef map = make_map(model);
		ReportCapture reports; // the unknown type
		map->generate_bundles();
		EXPECT_EQ(total_vertices(map), k.vertices) << k.name;
		expect_bundles_match(map, model, k.name);
	}
}

TEST_F(MapBundle, RandomMapsMatchTheModelInBothModes) {
	std::mt19937 rng(20261215);
	for (int round = 0; round < 6; round++) {
		Model model(1 + rng() % 12, 1 + rng() % 24, 1 + rng() % 24);
		model.cell = 2;
		int fill = 20 + rng() % 70;
		for (int f = 0; f < model.floors; f++) {
			for (int c = 0; c < model.columns; c++) {
				for (int r = 0; r < model.rows; r++) {
					if ((int)(rng() % 100) < fill) {
						Block b;
						b.theme = rng() % THEME_COUNT;
						b.orientation = rng() % 4;
						model.cells[std::make_tuple(f, c, r)] = b;
					}
				}
			}
		}
		MapRef map = make_map(model);
		for (int mode = 0; mode < 2; mode++) {
			std::string name = "round " + std::to_string(round) + (mode ? " design" : " play");
			map->set_edit_mode(mode == 1);
			ReportCapture reports; // the unknown type
			map->refresh_bundles();
			EXPECT_EQ(map->get_bundle_size_cr(), 10) << name;
			EXPECT_EQ(map->get_bundle_size_floor(), mode ? 1 : 10) << name;
			expect_bundles_match(map, model, name);
		}
	}
}

TEST_F(MapBundle, ATurnedCellShowsTheSameBlockAndTestsTheNeighboursItsFacesLookAt) {
	for (int o = 0; o < 4; o++) {
		Model model(3, 6, 6);
		model.cells[std::make_tuple(1, 2, 2)] = Block{ BOX, o };
		model.cells[std::make_tuple(1, 3, 2)] = Block{ HALF, o }; // +x of the box
		model.cells[std::make_tuple(1, 2, 1)] = Block{ BOX, 0 }; // -z of the box
		MapRef map = make_map(model);
		map->generate_bundles();
		expect_bundles_match(map, model, "orientation " + std::to_string(o));
	}
}

TEST_F(MapBundle, AnAtlasTileIsTheIndexsColumnAndRowOfSixteen) {
	Model model(1, 3, 3);
	model.cells[std::make_tuple(0, 1, 1)] = Block{ HALF, 0 }; // tile 17
	MapRef map = make_map(model);
	map->generate_bundles();
	MeshArrays a = read_mesh(map->get_bundles().get(0).mesh);
	ASSERT_EQ(a.count, 36);
	EXPECT_NEAR(a.uvs[0], 1.05 / 16, 1e-6);
	EXPECT_NEAR(a.uvs[1], 1.05 / 16, 1e-6);
	EXPECT_NEAR(a.uvs[2], 1.95 / 16, 1e-6);
	EXPECT_NEAR(a.uvs[3], 1.05 / 16, 1e-6);
}

TEST_F(MapBundle, TheListHasOneMoreBundlePerAxisThanWholeBlocks) {
	Model model(100, 100, 100);
	MapRef map = make_map(model);
	map->generate_bundles();
	EXPECT_EQ(map->get_bundles().size(), 11 * 11 * 11);
	map->set_edit_mode(true);
	EXPECT_EQ(map->get_bundles().size(), 0);
	map->refresh_bundles();
	EXPECT_EQ(map->get_bundles().size(), 11 * 11 * 101);
	EXPECT_EQ(total_vertices(map), 0);
}

TEST_F(MapBundle, EveryBuildMakesTheSharedMaterial) {
	Model model(1, 2, 2);
	model.cells[std::make_tuple(0, 0, 0)] = Block{ BOX, 0 };
	MapRef map = make_map(model);
	map->generate_bundles();
	IRef<Material> m = map->bundle_material;
	ASSERT_FALSE(m.is_null());
	struct Expect {
		const char *name;
		Variant value;
	};
	const Expect rows[] = {
		{ "color/ambient", Color(149, 149, 149, 255) },
		{ "color/diffuse", Color(255, 255, 255, 255) },
		{ "color/specular", Color(0, 0, 0, 255) },
		{ "color/emission", Color(0, 0, 0, 255) },
		{ "flags/visible", true },
		{ "flags/double_sided", false },
		{ "flags/invert_normals", false },
		{ "flags/shaded", true },
		{ "flags/draw_z", true },
		{ "flags/test_z", 2 },
		{ "flags/wireframe", false },
		{ "vars/transparency", 0.0 },
		{ "vars/shininess", 0.2 },
		{ "vars/line_thickness", 1.0 },
		{ "vars/normalmap_depth", 0.5 },
	};
	for (const Expect &e : rows) {
		Variant got = m->get(e.name);
		if (e.value.get_type() == Variant::COLOR) {
			Color a = got.get_color(), b = e.value.get_color();
			EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << e.name;
		} else if (e.value.get_type() == Variant::REAL) {
			EXPECT_NEAR(got.get_real(), e.value.get_real(), 1e-6) << e.name;
		} else {
			EXPECT_EQ(got.get_int(), e.value.get_int()) << e.name;
		}
	}
	EXPECT_EQ(IRef<Texture>(m->get("textures/diffuse").get_IOBJ()), data->get_floor_lod());
	// A new full build makes a new material.
	map->generate_bundles();
	EXPECT_NE(map->bundle_material, m);
}

TEST_F(MapBundle, AChangedCellRebuildsOnlyItsBundle) {
	Model model(2, 25, 25);
	for (int c = 0; c < 25; c++) {
		for (int r = 0; r < 25; r++) {
			model.cells[std::make_tuple(0, c, r)] = Block{ (c + r) % 2 ? BOX : HALF, 0 };
		}
	}
	MapRef map = make_map(model);
	map->generate_bundles();
	std::vector<Mesh *> before;
	for (int i = 0; i < map->get_bundles().size(); i++) {
		before.push_back(map->get_bundles().get(i).mesh.ptr());
	}
	// A box on floor 1 above column 10, row 5: the bundle of columns 10-19.
	Cell cell;
	cell.floor_theme = BOX;
	map->set_cell(1, 10, 5, &cell);
	model.cells[std::make_tuple(1, 10, 5)] = Block{ BOX, 0 };
	int changed = map->get_bundle_idx(1, 5, 10);
	for (int i = 0; i < map->get_bundles().size(); i++) {
		EXPECT_EQ(map->get_bundles().get(i).needs_refresh, i == changed) << "bundle " << i;
	}
	map->refresh_bundles();
	for (int i = 0; i < map->get_bundles().size(); i++) {
		EXPECT_EQ(map->get_bundles().get(i).mesh.ptr() != before[i], i == changed) << "bundle " << i;
	}
	expect_bundles_match(map, model, "after the change");

	// The neighbouring bundle's face toward the new box (column 9) keeps its old
	// state until that bundle is rebuilt.
	Model old_model = model;
	map->set_cell(1, 9, 5, &cell);
	model.cells[std::make_tuple(1, 9, 5)] = Block{ BOX, 0 };
	int left = map->get_bundle_idx(1, 5, 9);
	ASSERT_NE(left, changed);
	map->generate_bundle(left);
	expect_bundle_matches(map, model, left, "the rebuilt neighbour");
	expect_bundle_matches(map, old_model, changed, "the bundle not rebuilt");
	map->generate_bundle_at(1, 5, 10);
	expect_bundles_match(map, model, "after both are rebuilt");
}

TEST_F(MapBundle, EmptyingABundleLeavesItWithoutAMesh) {
	Model model(1, 25, 5);
	model.cells[std::make_tuple(0, 3, 2)] = Block{ BOX, 0 };
	model.cells[std::make_tuple(0, 12, 2)] = Block{ SLAB, 1 };
	MapRef map = make_map(model);
	map->generate_bundles();
	Mesh *kept = map->get_bundles().get(0).mesh.ptr();
	ASSERT_NE(kept, nullptr);
	ASSERT_FALSE(map->get_bundles().get(1).mesh.is_null());
	map->set_cell(0, 12, 2, nullptr);
	model.cells.erase(std::make_tuple(0, 12, 2));
	map->refresh_bundles();
	EXPECT_TRUE(map->get_bundles().get(1).mesh.is_null());
	EXPECT_EQ(map->get_bundles().get(0).mesh.ptr(), kept);
	expect_bundles_match(map, model, "after emptying");
}

TEST_F(MapBundle, RequestsOutsideTheListAreIgnored) {
	Model model(1, 5, 5);
	MapRef map = make_map(model);
	map->request_bundle_refresh(0); // an empty list
	EXPECT_EQ(map->get_bundles().size(), 0);
	map->refresh_bundles(); // builds everything
	ASSERT_EQ(map->get_bundles().size(), 1);
	ReportCapture reports;
	map->request_bundle_refresh(1);
	map->request_bundle_refresh(-1);
	map->generate_bundle(7);
	map->generate_bundle(-3);
	// Places far outside the map, whose block numbers times the grid leave the int range.
	const int far[][3] = { { INT32_MAX, 0, 0 }, { 0, INT32_MAX, 0 }, { 0, 0, INT32_MAX }, { INT32_MIN, INT32_MIN, INT32_MIN },
		{ INT32_MAX, INT32_MAX, INT32_MAX } };
	for (const auto &f : far) {
		map->generate_bundle_at(f[0], f[1], f[2]);
		map->request_bundle_refresh_at(f[0], f[1], f[2]);
	}
	EXPECT_FALSE(map->get_bundles().get(0).needs_refresh);
	EXPECT_TRUE(reports.reports().empty());
}

TEST_F(MapBundle, AnUnknownTypeIsReportedForEachTestedFaceAndDrawnAsABox) {
	Model model(1, 3, 1);
	model.cells[std::make_tuple(0, 0, 0)] = Block{ BAD, 0 };
	model.cells[std::make_tuple(0, 1, 0)] = Block{ BAD, 0 };
	MapRef map = make_map(model);
	ReportCapture reports;
	map->generate_bundles();
	// Each cell tests one face against a neighbour, its own type and then the
	// neighbour's, in the counting pass and again in the filling pass.
	std::vector<std::string> texts = reports.texts();
	ASSERT_EQ(texts.size(), 8u);
	for (const std::string &t : texts) {
		EXPECT_NE(t.find("model has invalid floor type set, FIXME"), std::string::npos) << t;
	}
	expect_bundles_match(map, model, "unknown types");
}

TEST_F(MapBundle, AMapWithoutFloorsHasOneEmptyBundle) {
	MapRef map;
	{
		ReportCapture refused;
		map = iref_from_new<Map>(memnew(Map(2, 2, 0, 5, 5)));
	}
	ReportCapture reports;
	map->generate_bundles();
	ASSERT_EQ(map->get_bundles().size(), 1);
	EXPECT_TRUE(map->get_bundles().get(0).mesh.is_null());
	EXPECT_FALSE(reports.reports().empty()); // the counts of a map without floors
}

TEST_F(MapBundle, ACellWritesOnlyWhereTheArraysHaveRoom) {
	Model model(1, 3, 3);
	model.cells[std::make_tuple(0, 1, 1)] = Block{ BOX, 0 };
	MapRef map = make_map(model);
	Variant none;
	EXPECT_EQ(map->add_bundle_cell(1, 0, 1, -1, none, none, none), 36);
	EXPECT_EQ(map->add_bundle_cell(0, 0, 0, -1, none, none, none), 0);

	// Room for two faces from vertex 6 on: the rest is only counted.
	Variant vertices(Variant::REAL_ARRAY, 18 * 3), uvs(Variant::REAL_ARRAY, 18 * 2), normals(Variant::REAL_ARRAY, 18 * 3);
	ReportCapture reports;
	EXPECT_EQ(map->add_bundle_cell(1, 0, 1, 6, vertices, uvs, normals), 36);
	EXPECT_EQ(reports.reports().size(), 4u);
	EXPECT_EQ(vertices.size(), 18 * 3);
	EXPECT_EQ(vertices.array_get_real(0), 0.0); // before the offset
	EXPECT_EQ(vertices.array_get_real(6 * 3), 4.0); // face 0, corner 0: x = 3 + 1
	EXPECT_EQ(normals.array_get_real(6 * 3), 1.0);

	// A whole pass fills arrays of the counted size.
	Variant counted;
	int n = map->generate_bundle_internal(0, 0, 0, counted, counted, counted);
	ASSERT_EQ(n, 36);
	Variant v(Variant::REAL_ARRAY, n * 3), t(Variant::REAL_ARRAY, n * 2), m(Variant::REAL_ARRAY, n * 3);
	EXPECT_EQ(map->generate_bundle_internal(0, 0, 0, v, t, m), 36);
	map->generate_bundles();
	MeshArrays built = read_mesh(map->get_bundles().get(0).mesh);
	for (int i = 0; i < n * 3; i++) {
		EXPECT_FLOAT_EQ((float)v.array_get_real(i), (float)built.vertices[i]) << i;
	}
}

TEST(MapBundleAlone, WithoutARegistryCellsAreSkipped) {
	test_support::ensure_memory_pools();
	ASSERT_EQ(MapData::get_singleton(), nullptr);
	Map map(2, 2, 1, 3, 3);
	Cell cell;
	cell.floor_theme = 0;
	map.set_cell(0, 1, 1, &cell);
	ReportCapture reports; // no renderer for the material
	map.generate_bundles();
	ASSERT_EQ(map.get_bundles().size(), 1);
	EXPECT_TRUE(map.get_bundles().get(0).mesh.is_null());
}
