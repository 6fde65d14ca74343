// The current renderer, the driver's factory and the built-in resources made from the driver's own factories.
#include "render/renderer.h"

#include "types/image/image.h"
#include "types/typedefs.h"
#include "types/variant.h"

Renderer *Renderer::singleton = nullptr;
Renderer::CreateFunc Renderer::create_func = nullptr;

Renderer *Renderer::get_singleton() {
	return singleton;
}

Renderer *Renderer::create() {
	ERR_FAIL_COND_V(singleton, __null);
	ERR_FAIL_COND_V(!create_func, __null);
	return create_func();
}

Renderer::Renderer() {
	ERR_FAIL_COND(singleton && singleton!=this);
	singleton = this;
}

Renderer::~Renderer() {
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

// Sets the rows in order; a material that refuses one reports it itself.
template <size_t N>
void set_rows(const IRef<Material> &p_material, const MaterialRow (&p_rows)[N]) {
	for (const MaterialRow &row : p_rows) {
		p_material->set(row.name, row.value);
	}
}

} // namespace

IRef<Material> Renderer::get_default_material() {
	if (!default_material.is_null()) {
		return default_material;
	}
	default_material = create_material();
	// An empty reference reports itself.
	if (!default_material.ptr()) {
		return default_material;
	}
	const MaterialRow rows[] = {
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
	set_rows(default_material, rows);
	return default_material;
}

IRef<Material> Renderer::get_gui_material() {
	if (!gui_material.is_null()) {
		return gui_material;
	}
	gui_material = create_material();
	// An empty reference reports itself.
	if (!gui_material.ptr()) {
		return gui_material;
	}
	const MaterialRow rows[] = {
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
	set_rows(gui_material, rows);
	return gui_material;
}

IRef<Material> Renderer::get_indicator_material() {
	if (!indicator_material.is_null()) {
		return indicator_material;
	}
	indicator_material = create_material();
	// An empty reference reports itself.
	if (!indicator_material.ptr()) {
		return indicator_material;
	}
	// Colours, depth test and normal-map depth stay the material's own.
	const MaterialRow rows[] = {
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
	set_rows(indicator_material, rows);
	return indicator_material;
}

IRef<Texture> Renderer::get_error_texture() {
	if (!error_texture.is_null()) {
		return error_texture;
	}
	error_texture = create_texture();
	// An empty reference reports itself.
	if (!error_texture.ptr()) {
		return error_texture;
	}
	const int size = 256;
	Image image(size, size, Image::FORMAT_RGB);
	for (int x = 0; x < size; x++) {
		for (int y = 0; y < size; y++) {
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

IRef<Mesh> Renderer::get_test_cube() {
	return test_cube;
}

IRef<Mesh> Renderer::make_sphere(int p_lats, int p_lons, float p_radius, Vector3 p_scale) {
	(void)p_radius;
	(void)p_scale;
	ERR_FAIL_COND_V(p_lats < 1 || p_lons < 1, IRef<Mesh>());
	return IRef<Mesh>();
}
