// The OpenGL renderer's frame commands: frames, scenes, matrices, fog, meshes, lights, immediate primitives and screen copies.
#include "drivers/opengl/renderer_gl14.h"

#include <GL/glew.h>

#include "types/typedefs.h"

void Renderer_GL14::keep_for_frame(const IObjRef &p_object) {
	if (!p_object.is_null()) {
		frame_resources.push_back(p_object);
	}
}

void Renderer_GL14::render_set_fog(FogMode p_mode, float p_density, float p_start, float p_end, float p_index,
		Color p_color, FogCoordSrc p_source) {
	(void)p_mode;
	(void)p_density;
	(void)p_start;
	(void)p_end;
	(void)p_index;
	(void)p_color;
	(void)p_source;
}

void Renderer_GL14::render_scene_begin() {}

void Renderer_GL14::render_set_matrix(MatrixMode p_mode, const Matrix4 &p_matrix) {
	ERR_FAIL_INDEX(p_mode, 3);
	matrices[p_mode] = p_matrix;
	matrix_set[p_mode] = true;
}

Matrix4 Renderer_GL14::render_get_matrix(MatrixMode p_mode) const {
	ERR_FAIL_INDEX_V(p_mode, 3, Matrix4());
	return matrix_set[p_mode] ? matrices[p_mode] : Matrix4();
}

void Renderer_GL14::render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) {
	keep_for_frame(p_mesh);
	keep_for_frame(p_skeleton);
	keep_for_frame(p_material);
}

void Renderer_GL14::render_set_lights(IRef<Light> *p_lights, int p_count) {
	if (!p_lights) {
		return;
	}
	for (int i = 0; i < p_count; i++) {
		keep_for_frame(p_lights[i]);
	}
}

void Renderer_GL14::render_primitive_set_material(IRef<Material> p_material) {
	keep_for_frame(p_material);
}

void Renderer_GL14::render_primitive_change_texture(IRef<Texture> p_texture) {
	keep_for_frame(p_texture);
}

void Renderer_GL14::render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals,
		const Vector3 *p_third, const Color *p_colors, const float *p_uvs) {
	(void)p_points;
	(void)p_vertices;
	(void)p_normals;
	(void)p_third;
	(void)p_colors;
	(void)p_uvs;
}

void Renderer_GL14::render_scene_end() {}

void Renderer_GL14::render_to_texture(IRef<Texture> p_texture) {
	keep_for_frame(p_texture);
}

void Renderer_GL14::frame_begin() {
	for (int i = 0; i < 3; i++) {
		matrix_set[i] = false;
	}
	frame_resources.resize(0);
	if (!gl_ready) {
		return;
	}
	glColor3f(1, 1, 1);
	glDisable(GL_FOG);
}

void Renderer_GL14::frame_end() {}

SpatialIndexer *Renderer_GL14::get_spatial_indexer() {
	return nullptr;
}
