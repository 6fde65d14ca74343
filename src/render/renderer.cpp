// The current renderer, the driver's factory and the built-in resources made from the driver's own factories.
#include "render/renderer.h"

#include <math.h>

#include "types/dvector.h"
#include "types/image/image.h"
#include "types/math/math_funcs.h"
#include "types/real_array_writer.h"
#include "types/typedefs.h"
#include "types/variant.h"

// Keeps one renderer registered for the whole program and builds the shared materials, texture and
// meshes on demand through the virtual create_ calls, so the same code serves whatever driver
// class is installed. A driver sets create_func, create runs it, and the base constructor does the
// registering. The shared getters follow one path: return the held resource, otherwise make it,
// fill it and keep it for the next call. When making one fails the member stays empty, so a later
// call tries again. The test cube draws on the error texture getter, which is why teardown order
// matters, while spheres are never kept here.
Renderer *Renderer::singleton = nullptr;
Renderer::CreateFunc Renderer::create_func = nullptr;

Renderer *Renderer::get_singleton() {
	return singleton;
}

// Nothing is assigned to singleton here: the factory's object registers itself in the Renderer
// constructor. Both conditions are tested before the factory runs, so a refused call constructs
// nothing.
Renderer *Renderer::create() {
	ERR_FAIL_COND_V(singleton, __null);
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func();
}

Renderer::Renderer() {
	// On failure the macro only leaves the constructor body; the object still exists,
	// unregistered. The destructor therefore compares with this before it clears the pointer.
	ERR_FAIL_COND(singleton && singleton!=this);
	singleton = this;
}

Renderer::~Renderer() {
	// Unregistering comes first, so anything destroyed by the releases below finds no current
	// renderer through get_singleton. The driver's derived part is already gone by then, as base
	// destructors run last.
	if (singleton == this) {
		singleton = nullptr;
	}
	// Newest first: the test cube's material holds the error texture.
	test_cube.clear();
	error_texture.clear();
	indicator_material.clear();
	gui_material.clear();
	default_material.clear();
}

namespace {

struct MaterialRow {
	const char *name;
	Variant value;
};

// The cached material, or a new one from the factory with the rows set in
// order (a material that refuses one reports it itself). The member holds it
// as soon as the factory has made it; an empty reference reports itself.
template <size_t N>
IRef<Material> cached_material(IRef<Material> &r_member, Renderer *p_renderer, const MaterialRow (&p_rows)[N]) {
	// A held material is returned without setting the rows again, so changes made by callers
	// survive later calls.
	if (!r_member.is_null()) {
		return r_member;
	}
	r_member = p_renderer->create_material();
	if (!r_member.ptr()) {
		return r_member;
	}
	for (const MaterialRow &row : p_rows) {
		r_member->set(row.name, row.value);
	}
	return r_member;
}

} // namespace

IRef<Material> Renderer::get_default_material() {
	// A function-local static is built on the first call and outlives the renderer, so a later
	// renderer reuses the same rows. The array's length is deduced by cached_material, so rows can
	// be added without a count to update.
	static const MaterialRow rows[] = {
		{ "color/ambient", Color(50, 50, 50, 255) },
		{ "color/diffuse", Color(190, 190, 190, 255) },
		{ "color/specular", Color(255, 255, 255, 255) },
		{ "color/emission", Color(0, 0, 0, 255) },
		{ "flags/visible", true },
		{ "flags/double_sided", false },
		{ "flags/invert_normals", false },
		{ "flags/shaded", true },
		{ "flags/draw_z", true },
		{ "flags/test_z", (int)DEPTH_TEST_LESS },
		{ "flags/wireframe", false },
		{ "vars/transparency", 0.0f },
		{ "vars/shininess", 0.2f },
		{ "vars/line_thickness", 1.0f },
		{ "vars/normalmap_depth", 0.5f },
	};
	return cached_material(default_material, this, rows);
}

IRef<Material> Renderer::get_gui_material() {
	static const MaterialRow rows[] = {
		{ "color/ambient", Color(255, 255, 255, 255) },
		{ "color/diffuse", Color(255, 255, 255, 255) },
		{ "color/specular", Color(255, 255, 255, 255) },
		{ "color/emission", Color(0, 0, 0, 255) },
		{ "flags/visible", true },
		{ "flags/double_sided", true },
		{ "flags/invert_normals", false },
		{ "flags/shaded", false },
		{ "flags/draw_z", false },
		// A boolean: the material reads false as DEPTH_TEST_NONE.
		{ "flags/test_z", false },
		{ "flags/wireframe", false },
		{ "vars/transparency", 0.0f },
		{ "vars/shininess", 0.2f },
		{ "vars/line_thickness", 1.0f },
		{ "vars/normalmap_depth", 0.5f },
	};
	return cached_material(gui_material, this, rows);
}

IRef<Material> Renderer::get_indicator_material() {
	// Colours, depth test and normal-map depth stay the material's own.
	static const MaterialRow rows[] = {
		{ "flags/visible", true },
		{ "flags/double_sided", true },
		{ "flags/invert_normals", false },
		{ "flags/shaded", false },
		{ "flags/draw_z", true },
		{ "flags/wireframe", false },
		{ "vars/transparency", 0.0f },
		{ "vars/shininess", 0.0f },
		{ "vars/line_thickness", 1.0f },
	};
	return cached_material(indicator_material, this, rows);
}

IRef<Texture> Renderer::get_error_texture() {
	if (!error_texture.is_null()) {
		return error_texture;
	}
	// The member is set before the pixels are loaded, and the result of load is not looked at:
	// later calls return this texture whatever load did.
	error_texture = create_texture();
	// An empty reference reports itself.
	if (!error_texture.ptr()) {
		return error_texture;
	}
	const int size = 256;
	Image image(size, size, Image::FORMAT_RGB);
	for (int x = 0; x < size; x++) {
		for (int y = 0; y < size; y++) {
			// x + y runs from 0 to 510, so h falls from 255 to 0 without wrapping. At x = 40, y =
			// 100 there is no line and h is 255 - 70 = 185, giving (185, 40, 100); at x = 64, y =
			// 100 a line gives (100, 173, 64).
			uint8_t h = (uint8_t)(255 - (x + y) / 2);
			// Lines two pixels wide every 32 pixels rotate the channels.
			bool line = (x % 32) < 2 || (y % 32) < 2;
			if (line) {
				image.put_pixel(x, y, Color((uint8_t)y, h, (uint8_t)x));
			} else {
				image.put_pixel(x, y, Color(h, (uint8_t)x, (uint8_t)y));
			}
		}
	}
	error_texture->load(image, Texture::FLAG_MIPMAPS | Texture::FLAG_REPEAT | Texture::FLAG_FILTER);
	return error_texture;
}

namespace {


// Each face of the test cube: its normal and its four corners, each face drawn
// as the corners 0, 1, 2 and 2, 3, 0 (clockwise seen from outside).
const float CUBE_FACES[6][5][3] = {
	{ { 1, 0, 0 }, { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },
	{ { 0, 1, 0 }, { 1, 1, 1 }, { -1, 1, 1 }, { -1, 1, -1 }, { 1, 1, -1 } },
	{ { 0, 0, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, 1, 1 } },
	{ { -1, 0, 0 }, { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
	{ { 0, -1, 0 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
	{ { 0, 0, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, -1 } },
};
const int CUBE_CORNER_ORDER[6] = { 0, 1, 2, 2, 3, 0 };
const float CUBE_CORNER_UV[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
const int CUBE_VERTICES = 36;

// Past this many vertices a sphere is refused: its arrays would be hundreds
// of megabytes.
const int64_t MAX_SPHERE_VERTICES = 1 << 20;

// Writes three doubles and moves r_at past them. There is no bounds test, so the caller must have
// sized the array for every point it appends.
void append_point(double *p_to, int &r_at, const Vector3 &p_point) {
	p_to[r_at++] = p_point.x;
	p_to[r_at++] = p_point.y;
	p_to[r_at++] = p_point.z;
}

} // namespace

IRef<Mesh> Renderer::get_test_cube() {
	if (!test_cube.is_null()) {
		return test_cube;
	}
	IRef<Surface> surface = create_surface();
	if (!surface.ptr()) {
		return IRef<Mesh>();
	}
	surface->create(Surface::PRIMITIVE_TRIANGLES,
			Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_INDEX,
			0, CUBE_VERTICES, CUBE_VERTICES);

	RealArrayWriter positions(CUBE_VERTICES * 3);
	RealArrayWriter normals(CUBE_VERTICES * 3);
	RealArrayWriter uvs(CUBE_VERTICES * 2);
	DVector<int> indices;
	// All four arrays must exist before any is filled. Returning here leaves test_cube empty.
	if (!positions.write || !normals.write || !uvs.write || indices.resize(CUBE_VERTICES) != OK) {
		ERR_FAIL_V(IRef<Mesh>());
	}
	int v = 0;
	for (int face = 0; face < 6; face++) {
		for (int i = 0; i < 6; i++, v++) {
			// Entry 0 of a face is its normal, hence corner + 1. For face 1 and i = 4, v is 10 and
			// the corner is 3: the position (1, 1, -1) goes to elements 30 to 32, with normal (0,
			// 1, 0) and uv (1, 0).
			int corner = CUBE_CORNER_ORDER[i];
			for (int axis = 0; axis < 3; axis++) {
				positions.write[v * 3 + axis] = CUBE_FACES[face][corner + 1][axis];
				normals.write[v * 3 + axis] = CUBE_FACES[face][0][axis];
			}
			uvs.write[v * 2] = CUBE_CORNER_UV[corner][0];
			uvs.write[v * 2 + 1] = CUBE_CORNER_UV[corner][1];
		}
	}
	// The six corners of each face are already written out in drawing order, so the indices simply
	// count from 0 to 35. The pointer is used only between the lock and the unlock.
	indices.write_lock();
	int *index = indices.write();
	for (int i = 0; i < CUBE_VERTICES; i++) {
		index[i] = i;
	}
	indices.write_unlock();
	Variant index_array;
	index_array.set_int_array(indices);

	surface->set_array(Surface::ARRAY_VERTEX, positions.variant());
	surface->set_array(Surface::ARRAY_NORMAL, normals.variant());
	surface->set_array(Surface::ARRAY_TEX_UV_0, uvs.variant());
	surface->set_array(Surface::ARRAY_INDEX, index_array);

	IRef<Material> material = create_material();
	// A missing material does not stop the cube: its surface then has none of its own and is drawn
	// with the default material.
	if (material.ptr()) {
		material->set("textures/diffuse", Variant(get_error_texture()));
		surface->set_material(material);
	}

	// The member is assigned only once the surface is complete, so an earlier failure never leaves
	// a half-built cube to be returned later.
	test_cube = create_mesh();
	if (!test_cube.ptr()) {
		return IRef<Mesh>();
	}
	test_cube->add_surface(surface);
	return test_cube;
}

IRef<Mesh> Renderer::make_sphere(int p_lats, int p_lons, float p_radius, Vector3 p_scale) {
	ERR_FAIL_COND_V(p_lats < 1 || p_lons < 1, IRef<Mesh>());
	// Each of the (p_lats + 1) * (p_lons + 1) grid steps below appends six vertices, except the
	// first. The arithmetic is 64-bit because 50000 by 50000 already gives about 15 billion. A 417
	// by 417 sphere needs 1048338 vertices and passes; 418 by 418 is refused. This must change
	// together with the loops, which fill exactly this many.
	int64_t count = 6 * ((int64_t)p_lats + 1) * ((int64_t)p_lons + 1) - 6;
	ERR_FAIL_COND_V(count > MAX_SPHERE_VERTICES, IRef<Mesh>());
	int vertex_count = (int)count;

	IRef<Surface> surface = create_surface();
	if (!surface.ptr()) {
		return IRef<Mesh>();
	}
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0,
			vertex_count, Surface::NO_INDEX_ARRAY);

	RealArrayWriter positions(vertex_count * 3);
	if (!positions.write) {
		ERR_FAIL_V(IRef<Mesh>());
	}
	int at = 0;
	Vector3 previous_low;
	Vector3 previous_high;
	const double sx = (double)p_scale.x * p_radius;
	const double sy = (double)p_scale.y * p_radius;
	const double sz = (double)p_scale.z * p_radius;
	for (int i = 0; i <= p_lats; i++) {
		// Row i spans one latitude step ending at high_lat: with p_lats = 4, row 4 runs from 45 to
		// 90 degrees, and row 0 ends at the lower pole.
		double low_lat = Math_PI * ((double)(i - 1) / p_lats - 0.5);
		double high_lat = Math_PI * ((double)i / p_lats - 0.5);
		double low_sin = sin(low_lat), low_cos = cos(low_lat);
		double high_sin = sin(high_lat), high_cos = cos(high_lat);
		// Running on to -1 closes the ring, since that column has the same angle as p_lons - 1.
		// With p_lons = 4 the angles are 270, 180, 90, 0 and -90 degrees.
		for (int k = p_lons - 1; k >= -1; k--) {
			double angle = 2 * Math_PI * k / p_lons;
			double c = cos(angle), s = sin(angle);
			Vector3 low((float)(sx * low_cos * c), (float)(sy * low_sin), (float)(sz * low_cos * s));
			Vector3 high((float)(sx * high_cos * c), (float)(sy * high_sin), (float)(sz * high_cos * s));
			// The very first step has no previous column to join. At the start of later rows the
			// previous points come from the end of the row below, where previous_high meets low,
			// so those two triangles have practically no area.
			if (i != 0 || k != p_lons - 1) {
				// (previous-high, low, previous-low) and (low, previous-high, high)
				append_point(positions.write, at, previous_high);
				append_point(positions.write, at, low);
				append_point(positions.write, at, previous_low);
				append_point(positions.write, at, low);
				append_point(positions.write, at, previous_high);
				append_point(positions.write, at, high);
			}
			previous_low = low;
			previous_high = high;
		}
	}
	Variant vertices = positions.variant();
	// Each normal is its vertex's position.
	surface->set_array(Surface::ARRAY_VERTEX, vertices);
	surface->set_array(Surface::ARRAY_NORMAL, vertices);

	IRef<Mesh> mesh = create_mesh();
	if (!mesh.ptr()) {
		return IRef<Mesh>();
	}
	mesh->add_surface(surface);
	return mesh;
}
