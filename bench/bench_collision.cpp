// Contacts per second of the sphere-sphere, sphere-box and support-mapping separators, beside libccd's GJK and MPR penetration on the same placements; triangle mesh builds, segment queries beside a scan of every triangle, and mesh contacts per step.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "collision/ccd_ellipsoids.h"
#include "collision/ccd_pills.h"
#include "collision/ccd_shapes.h"
#include "collision/concave_separator.h"
#include "collision/convex_pill_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/ellipsoid_volume.h"
#include "collision/gjk_separator.h"
#include "collision/mesh_test_support.h"
#include "collision/pill_pill_separator.h"
#include "collision/pill_volume.h"
#include "collision/sphere_convex_separator.h"
#include "collision/sphere_separator.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "collision/volume_separator_manager.h"
#include "drivers/libc/time_posix.h"
#include "os/memory.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"
#include "support/heap_count.h"

namespace {

// Times the engine's contact tests beside libccd on the same inputs, then the building, querying
// and contact generation of triangle meshes. The placement lists are filled from fixed seeds on
// first use and then shared, each entry holding the engine's form and libccd's form of one pair.
// The pair benchmarks run a whole list per iteration, count contacts through Counter or libccd's
// return code, and pass the total to report. The two separators tested against boxes also get an
// untimed first pass and a heap check. Finally main runs everything and compares three pairs of
// results by benchmark name.
const int PLACEMENTS = 1024;

// Receives contacts from the separators and only counts them, across all iterations. It counts
// contacts rather than touching pairs, so a pair that reports several adds several, while
// ccd_penetration adds at most one per pair. Marking the contact as used stops the compiler from
// dropping the work that produced it.
struct Counter : VolumeContactHandler {
	int64_t contacts = 0;
	void add_contact(const VolumeContact &p_contact, bool) override {
		contacts++;
		benchmark::DoNotOptimize(p_contact);
	}
};

// One placed pair: the engine's form and libccd's, of the same shapes.
struct SpherePair {
	float radius_A, radius_B;
	Matrix4 at_A, at_B;
	ccd_shapes::Sphere ccd_A, ccd_B;
};

// The box comes first and the sphere second, here and in the calls that use the pair. The half
// sizes are in plain x, y, z order; sphere_boxes reorders them for the box builder.
struct SphereBoxPair {
	Vector3 half;
	Matrix4 at_box;
	float radius;
	Matrix4 at_sphere;
	ccd_shapes::Box ccd_box;
	ccd_shapes::Sphere ccd_sphere;
};

Matrix4 at(const Vector3 &p_origin) {
	Matrix4 m;
	m.set_translation(p_origin);
	return m;
}

ccd_shapes::Sphere ccd_sphere(const Matrix4 &p_at, float p_radius) {
	// The translation sits in elements 12 to 14. The rotation is not read, which loses nothing for
	// a sphere.
	return { { p_at.elements[12], p_at.elements[13], p_at.elements[14] }, p_radius };
}

// Centres in a box small enough that about half the pairs touch.
const std::vector<SpherePair> &sphere_pairs() {
	static std::vector<SpherePair> pairs;
	// The list is filled once and never changed afterwards, so the returned reference and the
	// addresses of its entries stay valid for later benchmarks. The fixed seed gives each
	// benchmark and each run of a build the same placements.
	if (pairs.empty()) {
		std::mt19937 rng(7);
		std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f), size(0.2f, 1.0f);
		for (int i = 0; i < PLACEMENTS; i++) {
			SpherePair p;
			p.radius_A = size(rng);
			p.radius_B = size(rng);
			p.at_A = at(Vector3(coordinate(rng), coordinate(rng), coordinate(rng)));
			p.at_B = at(Vector3(coordinate(rng), coordinate(rng), coordinate(rng)));
			p.ccd_A = ccd_sphere(p.at_A, p.radius_A);
			p.ccd_B = ccd_sphere(p.at_B, p.radius_B);
			pairs.push_back(p);
		}
	}
	return pairs;
}

const std::vector<SphereBoxPair> &sphere_box_pairs() {
	static std::vector<SphereBoxPair> pairs;
	if (pairs.empty()) {
		std::mt19937 rng(11);
		std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f), size(0.2f, 1.0f), angle(-3.1f, 3.1f);
		for (int i = 0; i < PLACEMENTS; i++) {
			SphereBoxPair p;
			p.half = Vector3(size(rng), size(rng), size(rng));
			// The fixed z of 1 keeps the axis from having zero length, so it can be normalized
			// whatever the two random components are.
			Quat turn(Vector3(coordinate(rng), coordinate(rng), 1.0f).get_normalized(), angle(rng));
			p.at_box = Matrix4(turn);
			// The translation is set after the matrix is built from the rotation, because that
			// assignment replaces the whole matrix and would discard an earlier position.
			p.at_box.set_translation(Vector3(coordinate(rng), coordinate(rng), coordinate(rng)));
			p.radius = size(rng);
			p.at_sphere = at(Vector3(coordinate(rng), coordinate(rng), coordinate(rng)));
			// libccd's box is made from the finished matrix, so both forms share one rotation and
			// position. Changing at_box after this point would leave the two sides timing
			// different placements.
			p.ccd_box = ccd_shapes::box_at(p.at_box, p.half);
			p.ccd_sphere = ccd_sphere(p.at_sphere, p.radius);
			pairs.push_back(p);
		}
	}
	return pairs;
}

// Ellipsoid pairs turned at random, for the support-mapping separator; about
// half of them touch.
struct EllipsoidPair {
	Vector3 radius_A, radius_B;
	Matrix4 at_A, at_B;
	ccd_ellipsoids::Ellipsoid ccd_A, ccd_B;
};

// Takes the generator by reference so that each call moves it on. With a copy, the two calls made
// for one pair would draw the same numbers and put both ellipsoids in the same place with the same
// turn.
Matrix4 turned_at(std::mt19937 &p_rng) {
	std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f), angle(-3.1f, 3.1f);
	Quat turn(Vector3(coordinate(p_rng), coordinate(p_rng), 1.0f).get_normalized(), angle(p_rng));
	Matrix4 m(turn);
	m.set_translation(Vector3(coordinate(p_rng), coordinate(p_rng), coordinate(p_rng)));
	return m;
}

const std::vector<EllipsoidPair> &ellipsoid_pairs() {
	static std::vector<EllipsoidPair> pairs;
	if (pairs.empty()) {
		std::mt19937 rng(13);
		std::uniform_real_distribution<float> size(0.2f, 1.0f);
		for (int i = 0; i < PLACEMENTS; i++) {
			EllipsoidPair p;
			p.radius_A = Vector3(size(rng), size(rng), size(rng));
			p.radius_B = Vector3(size(rng), size(rng), size(rng));
			p.at_A = turned_at(rng);
			p.at_B = turned_at(rng);
			p.ccd_A = ccd_ellipsoids::from_placement(p.at_A, p.radius_A);
			p.ccd_B = ccd_ellipsoids::from_placement(p.at_B, p.radius_B);
			pairs.push_back(p);
		}
	}
	return pairs;
}

// Turns a finished run into rates. An item is one pair, so 100 iterations over 1,024 placements
// make 102,400 items. The contact total is divided by the elapsed time, so p_contacts has to cover
// the timed iterations and nothing from an untimed first pass.
void report(benchmark::State &state, int64_t p_contacts) {
	state.SetItemsProcessed(state.iterations() * PLACEMENTS);
	state.counters["contacts"] = benchmark::Counter((double)p_contacts, benchmark::Counter::kIsRate);
}

// The heap allocations of the timed pairs, per pair: a separator asks for
// none once every pair has been through it (the first pass builds the hulls'
// caches and the timing areas).
void report_heap(benchmark::State &state, uint64_t p_allocations) {
	// A run with no iterations reports 0 instead of dividing by zero.
	double per_pair = state.iterations() ? (double)p_allocations / (double)(state.iterations() * PLACEMENTS) : 0;
	state.counters["heap_allocs_per_pair"] = per_pair;
	// The raw count is tested, not the quotient: a single allocation in 100 iterations is about
	// 0.00001 per pair and would look like zero in the output, yet it still marks the run as
	// failed.
	if (p_allocations) {
		state.SkipWithError("a separation allocated memory");
	}
}

// Every pair through the separator, or through a registry holding it as
// physics calls it (the lookup and the timing areas included).
void sphere_spheres(benchmark::State &state, bool p_through_registry) {
	const std::vector<SpherePair> &pairs = sphere_pairs();
	std::vector<SphereVolume> a, b;
	// The volumes are built before the timing starts and share their index with the placements:
	// a[i] and b[i] belong to pairs[i].
	for (const SpherePair &p : pairs) {
		a.emplace_back(p.radius_A);
		b.emplace_back(p.radius_B);
	}
	SphereSeparator separator;
	VolumeSeparatorManager registry;
	// The registry is given the address of the separator, which is declared first and so is
	// destroyed after it. It is set up in the direct case as well, which keeps the preparation of
	// both benchmarks alike.
	registry.register_volume_separator(&separator);
	Counter counter;
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			// The flag is tested for each pair in both modes, so the difference between the two
			// timings is the cost of going through the registry.
			if (p_through_registry) {
				registry.separate(a[i], pairs[i].at_A, b[i], pairs[i].at_B, &counter);
			} else {
				separator.separate(a[i], pairs[i].at_A, b[i], pairs[i].at_B, &counter);
			}
		}
	}
	report(state, counter.contacts);
}

void BM_SphereSphere_Separator(benchmark::State &state) {
	sphere_spheres(state, false);
}

void BM_SphereSphere_Registry(benchmark::State &state) {
	sphere_spheres(state, true);
}

// Runs one libccd solver over a list of any pair type. p_first and p_second hand libccd untyped
// pointers to the shapes, which the support functions in p_ccd cast back without a check. The
// first accessor must therefore return the shape that the first support function expects, and the
// second likewise. p_mpr selects MPR, otherwise GJK runs.
template <class Pair>
void ccd_penetration(benchmark::State &state, const std::vector<Pair> &p_pairs, const ccd_t &p_ccd, bool p_mpr,
		const void *(*p_first)(const Pair &), const void *(*p_second)(const Pair &)) {
	int64_t contacts = 0;
	for (auto _ : state) {
		for (const Pair &p : p_pairs) {
			ccd_real_t depth;
			ccd_vec3_t dir, pos;
			int r = p_mpr ? ccdMPRPenetration(p_first(p), p_second(p), &p_ccd, &depth, &dir, &pos)
						  : ccdGJKPenetration(p_first(p), p_second(p), &p_ccd, &depth, &dir, &pos);
			// Both libccd calls return 0 for an overlapping pair and a negative value otherwise,
			// so each pair adds one contact or none.
			contacts += r == 0 ? 1 : 0;
			benchmark::DoNotOptimize(depth);
		}
	}
	report(state, contacts);
}

// These accessors return addresses inside the shared static lists, so the pointers libccd receives
// need no copy and no clean-up.
const void *sphere_A(const SpherePair &p) {
	return &p.ccd_A;
}
const void *sphere_B(const SpherePair &p) {
	return &p.ccd_B;
}
const void *box_of(const SphereBoxPair &p) {
	return &p.ccd_box;
}
const void *sphere_of(const SphereBoxPair &p) {
	return &p.ccd_sphere;
}

void BM_SphereSphere_LibccdGJK(benchmark::State &state) {
	// setup takes support and centre for the first shape, then for the second. Both shapes are
	// spheres here, so the order only starts to matter in the sphere-box benchmarks.
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::sphere_support, ccd_shapes::sphere_centre, ccd_shapes::sphere_support, ccd_shapes::sphere_centre);
	ccd_penetration(state, sphere_pairs(), ccd, false, sphere_A, sphere_B);
}

void BM_SphereSphere_LibccdMPR(benchmark::State &state) {
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::sphere_support, ccd_shapes::sphere_centre, ccd_shapes::sphere_support, ccd_shapes::sphere_centre);
	ccd_penetration(state, sphere_pairs(), ccd, true, sphere_A, sphere_B);
}

// Every sphere-box placement through one separator.
template <class Separator>
void sphere_boxes(benchmark::State &state) {
	const std::vector<SphereBoxPair> &pairs = sphere_box_pairs();
	// The boxes are allocated one by one and owned by this function, which deletes them after
	// reporting. The spheres are held by value and need no such step.
	std::vector<ConvexPolygonVolume *> boxes;
	std::vector<SphereVolume> spheres;
	for (const SphereBoxPair &p : pairs) {
		// The box builder takes its first two half sizes the other way round.
		boxes.push_back(memnew(ConvexPolygonVolume(Vector3(p.half.y, p.half.x, p.half.z))));
		spheres.emplace_back(p.radius);
	}
	Separator separator;
	Counter counter;
	// The untimed pass has a counter of its own. Sharing one would add its contacts to the total
	// that report divides by the timed seconds alone.
	Counter first_pass;
	for (int i = 0; i < PLACEMENTS; i++) {
		separator.separate(*boxes[i], pairs[i].at_box, spheres[i], pairs[i].at_sphere, &first_pass);
	}
	// Read after the first pass, so one-time allocations do not count, and directly before the
	// loop, so that set-up work is left out too.
	uint64_t heap_before = heap_allocations.load(std::memory_order_relaxed);
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			separator.separate(*boxes[i], pairs[i].at_box, spheres[i], pairs[i].at_sphere, &counter);
		}
	}
	// The counter is read while the argument is worked out, before report_heap runs. What the
	// reporting itself allocates, such as new entries in the counters map, therefore stays out of
	// the difference.
	report_heap(state, heap_allocations.load(std::memory_order_relaxed) - heap_before);
	report(state, counter.contacts);
	for (ConvexPolygonVolume *box : boxes) {
		memdelete(box);
	}
}

void BM_SphereBox_Separator(benchmark::State &state) {
	sphere_boxes<SphereConvexSeparator>(state);
}

void BM_SphereBox_LibccdGJK(benchmark::State &state) {
	// The box functions come first because box_of is passed as the first accessor below. Swapping
	// only one of the two would make libccd read a box as a sphere.
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::box_support, ccd_shapes::box_centre, ccd_shapes::sphere_support, ccd_shapes::sphere_centre);
	ccd_penetration(state, sphere_box_pairs(), ccd, false, box_of, sphere_of);
}

void BM_SphereBox_LibccdMPR(benchmark::State &state) {
	ccd_t ccd = ccd_shapes::setup(ccd_shapes::box_support, ccd_shapes::box_centre, ccd_shapes::sphere_support, ccd_shapes::sphere_centre);
	ccd_penetration(state, sphere_box_pairs(), ccd, true, box_of, sphere_of);
}

// 50,000 triangles: a terrain of 20,000 and a soup of 30,000.
void BM_MeshBuild50000(benchmark::State &state) {
	// The first argument n gives 2 * n * n terrain triangles, so 100 gives 20,000; the second adds
	// the 30,000 loose ones.
	std::vector<Face3> faces = mesh_test::terrain_and_soup(100, 30000, 21);
	DVector<Face3> list = mesh_test::to_dvector(faces);
	for (auto _ : state) {
		// The mesh is a local of the loop body, so its destruction is timed along with its
		// construction. Converting the faces to a DVector happens once, outside the timing.
		TriangleMeshVolume mesh(list);
		benchmark::DoNotOptimize(mesh.get_root_index());
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)faces.size());
}

// from[i] and to[i] are the two ends of one segment, so both vectors must keep the same length.
struct MeshSegments {
	std::vector<Face3> faces;
	std::vector<Vector3> from, to;
};

// 5,000 triangles and segments across their cube, as in the tests.
const MeshSegments &mesh_segments() {
	static MeshSegments s;
	if (s.faces.empty()) {
		// A terrain size of 35 gives 2 * 35 * 35 = 2,450 triangles, and the 2,550 loose ones
		// appended next bring the list to 5,000.
		s.faces = mesh_test::terrain_and_soup(35, 0, 1);
		std::vector<Face3> soup = mesh_test::terrain_and_soup(0, 2550, 2);
		s.faces.insert(s.faces.end(), soup.begin(), soup.end());
		std::mt19937 rng(11);
		std::uniform_real_distribution<float> coord(-12, 12);
		for (int i = 0; i < 256; i++) {
			s.from.push_back(Vector3(coord(rng), coord(rng), coord(rng)));
			s.to.push_back(Vector3(coord(rng), coord(rng), coord(rng)));
		}
	}
	return s;
}

void BM_MeshSegments_Tree(benchmark::State &state) {
	const MeshSegments &s = mesh_segments();
	// The tree is built before the loop, so only the queries are timed; BM_MeshBuild50000 covers
	// building.
	TriangleMeshVolume mesh(mesh_test::to_dvector(s.faces));
	int64_t hits = 0;
	for (auto _ : state) {
		for (size_t i = 0; i < s.from.size(); i++) {
			Vector3 point, normal;
			// The identity matrix leaves the mesh in the space the segments were drawn in. The
			// scan below passes no matrix at all, so both benchmarks answer the same question.
			hits += mesh.intersect_segment(Matrix4(), s.from[i], s.to[i], point, normal) ? 1 : 0;
		}
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.from.size());
	// The hits are summed over all iterations and are not a rate. Divide by the iteration count
	// before comparing them with the scan, which usually runs a different number of iterations.
	state.counters["hits"] = (double)hits;
}

void BM_MeshSegments_ScanEveryTriangle(benchmark::State &state) {
	const MeshSegments &s = mesh_segments();
	int64_t hits = 0;
	for (auto _ : state) {
		for (size_t i = 0; i < s.from.size(); i++) {
			// The conversion of both ends to D3 takes place inside the timed loop and is part of
			// the scan's cost.
			hits += mesh_test::brute_force_scan(s.faces, mesh_test::D3(s.from[i]), mesh_test::D3(s.to[i])).hit ? 1 : 0;
		}
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.from.size());
	state.counters["hits"] = (double)hits;
}

// One step of 64 volumes resting on a terrain of 9,800 triangles with 200
// loose ones over it: every volume separated from the mesh once.
template <class MakeVolume>
void mesh_contacts(benchmark::State &state, MakeVolume p_make) {
	// A terrain size of 70 gives 2 * 70 * 70 = 9,800 triangles, with 200 loose ones added.
	std::vector<Face3> faces = mesh_test::terrain_and_soup(70, 200, 31);
	TriangleMeshVolume mesh(mesh_test::to_dvector(faces));
	std::vector<Volume *> volumes;
	std::vector<Matrix4> places;
	std::mt19937 rng(5);
	std::uniform_real_distribution<float> coord(-9, 9);
	for (int i = 0; i < 64; i++) {
		// p_make must return a new volume from memnew on each call. This function takes ownership
		// and deletes it after the loop.
		volumes.push_back(p_make());
		Vector3 above(coord(rng), 20, coord(rng));
		Vector3 point, normal;
		// A vertical segment from y = 20 to y = -20 finds a surface under a random spot. On a miss
		// the output point cannot be relied on, so the volume is placed relative to y = 0 instead.
		if (!mesh.intersect_segment(Matrix4(), above, Vector3(above.x, -20, above.z), point, normal)) {
			point = Vector3(above.x, 0, above.z);
		}
		// Sunk a little into the ground.
		places.push_back(at(point + Vector3(0, 0.45f, 0)));
	}
	ConcaveSeparator separator;
	Counter counter;
	for (auto _ : state) {
		for (size_t i = 0; i < volumes.size(); i++) {
			separator.separate(mesh, Matrix4(), *volumes[i], places[i], &counter);
		}
	}
	for (Volume *v : volumes) {
		memdelete(v);
	}
	// An item here is a whole step of 64 separations, not a single pair, so these figures cannot
	// be set beside those from report.
	state.SetItemsProcessed(state.iterations());
	state.counters["steps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.counters["contacts"] = benchmark::Counter((double)counter.contacts, benchmark::Counter::kIsRate);
}

void BM_MeshContacts_Spheres(benchmark::State &state) {
	mesh_contacts(state, []() -> Volume * { return memnew(SphereVolume(0.5f)); });
}

void BM_MeshContacts_Boxes(benchmark::State &state) {
	// The three half sizes are equal, so the builder's swapped order of the first two makes no
	// difference here.
	mesh_contacts(state, []() -> Volume * { return memnew(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f))); });
}

// Standing, sunk 0.05 like the others: the pill's own separating-axis test.
void BM_MeshContacts_Pills(benchmark::State &state) {
	mesh_contacts(state, []() -> Volume * { return memnew(PillVolume(0.5f, 0.25f)); });
}

// Through the support-mapping separator, one triangle at a time.
void BM_MeshContacts_Ellipsoids(benchmark::State &state) {
	// With three equal radii this is a sphere of radius 0.5 in another form, so the result can be
	// compared with BM_MeshContacts_Spheres: same shape, same places, different volume type.
	mesh_contacts(state, []() -> Volume * { return memnew(EllipsoidVolume(Vector3(0.5f, 0.5f, 0.5f))); });
}

void BM_EllipsoidEllipsoid_Separator(benchmark::State &state) {
	const std::vector<EllipsoidPair> &pairs = ellipsoid_pairs();
	std::vector<EllipsoidVolume> a, b;
	for (const EllipsoidPair &p : pairs) {
		a.emplace_back(p.radius_A);
		b.emplace_back(p.radius_B);
	}
	GJK_Separator separator;
	Counter counter;
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			separator.separate(a[i], pairs[i].at_A, b[i], pairs[i].at_B, &counter);
		}
	}
	report(state, counter.contacts);
}

const void *ellipsoid_A(const EllipsoidPair &p) {
	return &p.ccd_A;
}
const void *ellipsoid_B(const EllipsoidPair &p) {
	return &p.ccd_B;
}

void BM_EllipsoidEllipsoid_LibccdGJK(benchmark::State &state) {
	// The same support and centre functions serve both shapes, and the radii and the turn come
	// from each Ellipsoid built by from_placement.
	ccd_t ccd = ccd_shapes::setup(ccd_ellipsoids::support, ccd_ellipsoids::centre, ccd_ellipsoids::support, ccd_ellipsoids::centre);
	ccd_penetration(state, ellipsoid_pairs(), ccd, false, ellipsoid_A, ellipsoid_B);
}

void BM_EllipsoidEllipsoid_LibccdMPR(benchmark::State &state) {
	ccd_t ccd = ccd_shapes::setup(ccd_ellipsoids::support, ccd_ellipsoids::centre, ccd_ellipsoids::support, ccd_ellipsoids::centre);
	ccd_penetration(state, ellipsoid_pairs(), ccd, true, ellipsoid_A, ellipsoid_B);
}

// The sphere-box placements through the support-mapping separator, beside the
// separating-axis one above.
void BM_SphereBox_SupportMapping(benchmark::State &state) {
	// The template only needs a separator that can be default constructed and has a matching
	// separate method. The heap check comes with it, so this separator must also stop allocating
	// after the first pass.
	sphere_boxes<GJK_Separator>(state);
}

// Pills against pills and boxes: the placements of the random overlap test,
// about half of them touching.
struct PillPair {
	ccd_pills::Pill a, b;
	ccd_pills::Capsule ccd_a, ccd_b;
};

// The box comes before the pill in both forms, matching the order of the separator call and of the
// libccd accessors.
struct PillBoxPair {
	ccd_boxes::Box box;
	ccd_pills::Pill pill;
	ccd_shapes::Box ccd_box;
	ccd_pills::Capsule ccd_pill;
};

const std::vector<PillPair> &pill_pairs() {
	static std::vector<PillPair> pairs;
	if (pairs.empty()) {
		std::mt19937 rng(13);
		std::vector<ccd_pills::Pill> a = ccd_pills::random_pills(rng, PLACEMENTS, 0);
		// Both lists draw from one generator, so this one continues where the first ended.
		// Swapping the two calls would change the placements.
		std::vector<ccd_pills::Pill> b = ccd_pills::random_pills(rng, PLACEMENTS, 2.5f);
		for (int i = 0; i < PLACEMENTS; i++) {
			pairs.push_back({ a[i], b[i], ccd_pills::as_ccd(a[i]), ccd_pills::as_ccd(b[i]) });
		}
	}
	return pairs;
}

const std::vector<PillBoxPair> &pill_box_pairs() {
	static std::vector<PillBoxPair> pairs;
	if (pairs.empty()) {
		std::mt19937 rng(17);
		std::vector<ccd_pills::Pill> pills = ccd_pills::random_pills(rng, PLACEMENTS, 2.2f);
		std::vector<ccd_boxes::Pair> boxes = ccd_boxes::random_pairs(19, PLACEMENTS);
		for (int i = 0; i < PLACEMENTS; i++) {
			// Only the first box of each random pair is used. The braces fill the fields in
			// declared order, so reordering the struct means reordering this line.
			pairs.push_back({ boxes[i].a, pills[i], ccd_boxes::as_ccd(boxes[i].a, 0), ccd_pills::as_ccd(pills[i]) });
		}
	}
	return pairs;
}

void BM_PillPill_Separator(benchmark::State &state) {
	const std::vector<PillPair> &pairs = pill_pairs();
	std::vector<PillVolume> a, b;
	for (const PillPair &p : pairs) {
		// The constructor takes the height first and the radius second.
		a.emplace_back(p.a.height, p.a.radius);
		b.emplace_back(p.b.height, p.b.radius);
	}
	PillPillSeparator separator;
	Counter counter;
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			separator.separate(a[i], pairs[i].a.transform, b[i], pairs[i].b.transform, &counter);
		}
	}
	report(state, counter.contacts);
}

const void *pill_A(const PillPair &p) {
	return &p.ccd_a;
}
const void *pill_B(const PillPair &p) {
	return &p.ccd_b;
}
const void *box_of_pill_pair(const PillBoxPair &p) {
	return &p.ccd_box;
}
const void *pill_of(const PillBoxPair &p) {
	return &p.ccd_pill;
}

void BM_PillPill_LibccdMPR(benchmark::State &state) {
	ccd_penetration(state, pill_pairs(), ccd_pills::pill_pill_solver(), true, pill_A, pill_B);
}

void BM_PillBox_Separator(benchmark::State &state) {
	const std::vector<PillBoxPair> &pairs = pill_box_pairs();
	std::vector<ConvexPolygonVolume *> boxes;
	std::vector<PillVolume> pills;
	for (const PillBoxPair &p : pairs) {
		// The half sizes go through builder_extents before they reach the constructor, at the
		// point where sphere_boxes swaps the first two by hand.
		boxes.push_back(memnew(ConvexPolygonVolume(ccd_boxes::builder_extents(p.box.half))));
		pills.emplace_back(p.pill.height, p.pill.radius);
	}
	PillConvexSeparator separator;
	Counter counter;
	Counter first_pass;
	// As in sphere_boxes, every pair goes through once untimed, with its own contact counter,
	// before the heap count is read. Without this pass, one-time allocations would fail the check
	// below.
	for (int i = 0; i < PLACEMENTS; i++) {
		separator.separate(*boxes[i], pairs[i].box.transform, pills[i], pairs[i].pill.transform, &first_pass);
	}
	uint64_t heap_before = heap_allocations.load(std::memory_order_relaxed);
	for (auto _ : state) {
		for (int i = 0; i < PLACEMENTS; i++) {
			separator.separate(*boxes[i], pairs[i].box.transform, pills[i], pairs[i].pill.transform, &counter);
		}
	}
	report_heap(state, heap_allocations.load(std::memory_order_relaxed) - heap_before);
	report(state, counter.contacts);
	for (ConvexPolygonVolume *box : boxes) {
		memdelete(box);
	}
}

void BM_PillBox_LibccdMPR(benchmark::State &state) {
	// The box accessor is passed first to match box_pill_solver, and true selects MPR.
	ccd_penetration(state, pill_box_pairs(), ccd_pills::box_pill_solver(), true, box_of_pill_pair, pill_of);
}

} // namespace

// The macro registers each benchmark under its function's name. main looks six of them up by that
// text, so renaming one of those functions means changing its string there too.
BENCHMARK(BM_SphereSphere_Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereSphere_Registry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereSphere_LibccdGJK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereSphere_LibccdMPR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereBox_Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereBox_LibccdGJK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereBox_LibccdMPR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshBuild50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshSegments_Tree)->Unit(benchmark::kMicrosecond);
// Shown in milliseconds while the tree version is shown in microseconds: a scan of 2 ms compares
// with 2,000 us there.
BENCHMARK(BM_MeshSegments_ScanEveryTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshContacts_Spheres)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshContacts_Boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshContacts_Pills)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshContacts_Ellipsoids)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereBox_SupportMapping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EllipsoidEllipsoid_Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EllipsoidEllipsoid_LibccdGJK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EllipsoidEllipsoid_LibccdMPR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PillPill_Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PillPill_LibccdMPR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PillBox_Separator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PillBox_LibccdMPR)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	// The separations are timed through the metrics, as in the program.
	TimePosix time;
	// time is declared before this call and lives until main returns, so it exists for the whole
	// run. The lambda only lists the limits; each one names two benchmarks whose results are
	// compared.
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		checks.at_most("sphere-box separator / libccd MPR", "BM_SphereBox_Separator", "BM_SphereBox_LibccdMPR", 1.0);
		// The limit applies to the first benchmark's cost divided by the second's. With 1.5, a
		// separator set against 200 us of MPR may take up to 300 us; the limits of 1.0 allow no
		// more than MPR's own time.
		checks.at_most("pill-box separator / libccd MPR", "BM_PillBox_Separator", "BM_PillBox_LibccdMPR", 1.5);
		checks.at_most("pill-pill separator / libccd MPR", "BM_PillPill_Separator", "BM_PillPill_LibccdMPR", 1.0);
	});
	return 0;
}
