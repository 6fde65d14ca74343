// Shader_GL2: GLSL texts compiled and linked into one program through the OpenGL 2.0 shader calls, every log reported.
#include "drivers/opengl/shader_gl2.h"

#include <string.h>

#include <GL/glew.h>

#include "drivers/opengl/renderer_gl14.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "types/typedefs.h"

namespace {

// Reports the heading followed by the log that p_fetch writes into a buffer of
// p_log_length + 1 bytes; one block holds both.
template <class F>
void report_log(const char *p_heading, int p_log_length, F p_fetch) {
	size_t heading_length = strlen(p_heading);
	char *text = (char *)Memory::alloc_static((uint32_t)(heading_length + (size_t)p_log_length + 1), "Shader_GL2 log");
	if (!text) {
		// Without room for the log the heading still tells what failed.
		ERR_PRINT(p_heading);
		return;
	}
	memcpy(text, p_heading, heading_length);
	char *log = text + heading_length;
	log[0] = 0;
	p_fetch(log, p_log_length + 1);
	log[p_log_length] = 0;
	ERR_PRINT(text);
	Memory::free_static(text);
}

} // namespace

bool Shader_GL2::can_use_gl() {
	Renderer_GL14 *renderer = Renderer_GL14::get_singleton();
	// The entry points are null until GLEW has loaded them for a context that offers them.
	return renderer && renderer->can_render() && GLEW_VERSION_2_0;
}

void Shader_GL2::set(String p_path, const Variant &p_value) {
	(void)p_path;
	(void)p_value;
}

Variant Shader_GL2::get(String p_path) const {
	(void)p_path;
	return Variant();
}

void Shader_GL2::get_property_list(List<PropertyInfo> *p_list) const {
	(void)p_list;
}

IAPI::PropertyHint Shader_GL2::get_property_hint(String p_path) const {
	(void)p_path;
	return PropertyHint();
}

Shader::StorageMode Shader_GL2::get_storage_mode() const {
	return storage_mode;
}

void Shader_GL2::set_storage_mode(StorageMode p_mode) {
	storage_mode = p_mode;
}

Error Shader_GL2::parse_code(String p_code, Type p_type) {
	// A text is never split: each call sets one stage.
	if (p_type == TYPE_VERTEX) {
		vertex_code = p_code;
		vertex_file = "";
	} else if (p_type == TYPE_FRAGMENT) {
		fragment_code = p_code;
		fragment_file = "";
	}
	return reload();
}

Error Shader_GL2::load_code(String p_path, Type p_type) {
	FileAccess *f = FileAccess::create();
	ERR_FAIL_COND_V(!f, ERR_UNCONFIGURED);
	Error err = f->open(p_path, FileAccess::READ);
	if (err) {
		memdelete(f);
		ERR_FAIL_COND_V(err, err);
	}
	// Bytes become characters one for one: the compiler sees the file's bytes
	// (those above 127 as "?"), not a decoded text.
	String text;
	while (true) {
		uint8_t byte = f->get_8();
		if (f->eof_reached()) {
			break;
		}
		text += (String::CharType)byte;
	}
	f->close();
	memdelete(f);
	// Some editors begin a UTF-8 file with its byte order mark, which the
	// compiler would take for the source's first characters.
	if (text.length() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
		text = text.substr(3, text.length() - 3);
	}

	err = parse_code(text, p_type);
	ERR_FAIL_COND_V(err, err);
	if (p_type == TYPE_VERTEX) {
		vertex_file = p_path;
	} else if (p_type == TYPE_FRAGMENT) {
		fragment_file = p_path;
	}
	return OK;
}

String Shader_GL2::get_code(Type p_type) const {
	if (p_type == TYPE_VERTEX) {
		return vertex_code;
	}
	if (p_type == TYPE_FRAGMENT) {
		return fragment_code;
	}
	return "";
}

String Shader_GL2::get_file(Type p_type) const {
	if (p_type == TYPE_VERTEX) {
		return vertex_file;
	}
	if (p_type == TYPE_FRAGMENT) {
		return fragment_file;
	}
	return "";
}

bool Shader_GL2::bind_shader_source(String p_source, unsigned long p_gl_type, unsigned long &r_shader) {
	if (!can_use_gl()) {
		return false;
	}
	GLuint shader = glCreateShader((GLenum)p_gl_type);
	r_shader = shader;
	if (shader == 0) {
		return false;
	}
	CharString text = p_source.ascii(false);
	const GLchar *source = text.get_data();
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);

	GLint status = GL_FALSE;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if (status) {
		return true;
	}
	GLint iloglen = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &iloglen);
	if (iloglen <= 0) {
		glDeleteShader(shader);
		ERR_FAIL_COND_V(iloglen<=0, false);
	}
	const char *heading = p_gl_type == GL_VERTEX_SHADER ? "VertexShader Compilation Failed:\n" : "FragmentShader Compilation Failed:\n";
	report_log(heading, iloglen, [shader](char *p_buffer, int p_size) {
		glGetShaderInfoLog(shader, p_size, nullptr, p_buffer);
	});
	glDeleteShader(shader);
	return false;
}

void Shader_GL2::release_program() {
	// Names made in a context that is gone are only forgotten.
	if (program != 0 && can_use_gl()) {
		glDeleteShader(fragment_shader);
		glDeleteShader(vertex_shader);
		glDeleteProgram(program);
	}
	fragment_shader = 0;
	vertex_shader = 0;
	program = 0;
	linked = false;
}

Error Shader_GL2::reload() {
	if (program != 0) {
		release_program();
	}
	// No program exists until both texts are set.
	if (fragment_code.empty() || vertex_code.empty()) {
		return OK;
	}
	// The texts stay: a reload once the renderer is ready builds them.
	ERR_FAIL_COND_V(!can_use_gl(), ERR_UNCONFIGURED);

	GLuint program_id = glCreateProgram();
	ERR_FAIL_COND_V(program_id==0, ERR_COMPILATION_FAILED);
	program = program_id;

	unsigned long shader = 0;
	if (!bind_shader_source(vertex_code, GL_VERTEX_SHADER, shader)) {
		glDeleteProgram(program);
		program = 0;
		ERR_FAIL_V(ERR_COMPILATION_FAILED);
	}
	vertex_shader = (unsigned int)shader;
	if (!bind_shader_source(fragment_code, GL_FRAGMENT_SHADER, shader)) {
		glDeleteShader(vertex_shader);
		vertex_shader = 0;
		glDeleteProgram(program);
		program = 0;
		ERR_FAIL_V(ERR_COMPILATION_FAILED);
	}
	fragment_shader = (unsigned int)shader;

	glAttachShader(program, vertex_shader);
	glAttachShader(program, fragment_shader);
	glLinkProgram(program);

	GLint status = GL_FALSE;
	glGetProgramiv(program, GL_LINK_STATUS, &status);
	if (status) {
		linked = true;
		return OK;
	}
	GLint iloglen = 0;
	glGetProgramiv(program, GL_INFO_LOG_LENGTH, &iloglen);
	if (iloglen <= 0) {
		glDeleteShader(vertex_shader);
		glDeleteShader(fragment_shader);
		glDeleteProgram(program);
		vertex_shader = 0;
		fragment_shader = 0;
		program = 0;
		ERR_FAIL_COND_V(iloglen<=0, ERR_LINK_FAILED);
	}
	GLuint failed = program;
	report_log("Shader Program LINK FAILED:\n", iloglen, [failed](char *p_buffer, int p_size) {
		glGetProgramInfoLog(failed, p_size, nullptr, p_buffer);
	});
	glDeleteShader(vertex_shader);
	glDeleteShader(fragment_shader);
	glDeleteProgram(program);
	vertex_shader = 0;
	fragment_shader = 0;
	program = 0;
	ERR_FAIL_V(ERR_LINK_FAILED);
}

Shader_GL2::~Shader_GL2() {
	release_program();
}
