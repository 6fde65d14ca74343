// Helpers of the window tests of surfaces: a buffer object's bytes as GL gives them, and a surface's coloured triangles drawn straight from its stores.
#ifndef SURFACE_GL_SUPPORT_H
#define SURFACE_GL_SUPPORT_H

#include <GL/glew.h>
#include <stdint.h>

#include <vector>

#include "drivers/opengl/surface_gl14.h"
#include "os/memory.h"

namespace surface_test {

// A buffer's bytes and size as GL itself gives them.
inline std::vector<uint8_t> buffer_bytes(GLenum p_target, unsigned int p_id) {
	glBindBufferARB(p_target, p_id);
	GLint size = 0;
	glGetBufferParameterivARB(p_target, GL_BUFFER_SIZE_ARB, &size);
	std::vector<uint8_t> out((size_t)size);
	if (size > 0) {
		glGetBufferSubDataARB(p_target, 0, size, out.data());
	}
	glBindBufferARB(p_target, 0);
	return out;
}

// Clears a 64 × 64 view to black and draws the surface's indexed triangles,
// positions and colours only, unlit, with identity matrices, from its own
// stores as the rasteriser points GL at them: buffer offsets or addresses.
inline void draw_colored_triangles(const Surface_GL14 &p_surface) {
	glViewport(0, 0, 64, 64);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_LIGHTING);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	const Surface_GL14::ArrayData *vertex = p_surface.find_array_data(Surface::ARRAY_VERTEX);
	const Surface_GL14::ArrayData *color = p_surface.find_array_data(Surface::ARRAY_COLOR);
	if (!vertex || !color || !p_surface.has_index_store()) {
		return;
	}
	const uint8_t *base = nullptr;
	if (p_surface.uses_buffers()) {
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, p_surface.get_vertex_buffer());
		glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, p_surface.get_index_buffer());
	} else {
		Memory::lock(p_surface.get_vertex_mem());
		base = (const uint8_t *)Memory::get(p_surface.get_vertex_mem());
	}
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_COLOR_ARRAY);
	// With a buffer bound the pointers are offsets into it.
	auto at = [base](int p_offset) -> const void * {
		return base ? (const void *)(base + p_offset) : (const void *)(uintptr_t)p_offset;
	};
	glVertexPointer(3, GL_FLOAT, p_surface.get_stride(), at(vertex->offset));
	glColorPointer(4, GL_UNSIGNED_BYTE, p_surface.get_stride(), at(color->offset));
	GLenum index_type = p_surface.get_index_width() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
	int count = p_surface.get_index_array_len();
	if (p_surface.uses_buffers()) {
		glDrawElements(GL_TRIANGLES, count, index_type, nullptr);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
	} else {
		Memory::lock(p_surface.get_index_mem());
		glDrawElements(GL_TRIANGLES, count, index_type, Memory::get(p_surface.get_index_mem()));
		Memory::unlock(p_surface.get_index_mem());
		Memory::unlock(p_surface.get_vertex_mem());
	}
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_COLOR_ARRAY);
	glFinish();
}

} // namespace surface_test

#endif
