// Shaders compiled and linked by a real OpenGL context under Xvfb: programs that link, compile and link failures with their logs as the driver itself reports them, files read byte for byte, and rebuilds.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/shader_gl2.h"
#include "drivers/sdl/main_sdl.h"
#include "os/memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

// Builds Shader_GL2 programs in a live GL context and checks them through GL's own queries as well
// as the shader's getters. The fixture creates a main object, which brings the renderer with it,
// and frees it after the test. A text is kept for its stage and a build starts once both stages
// have one, so tests set one stage first and watch the call that sets the other. Expected error
// logs are not written out: compile_log and link_log give the same texts to the driver and the
// tests compare the shader's reports with what it answers.
const char *const VERTEX_OK = "void main() { gl_Position = ftransform(); }\n";
const char *const FRAGMENT_OK = "void main() { gl_FragColor = vec4(1.0, 0.5, 0.25, 1.0); }\n";
// Not GLSL: every compiler refuses it.
const char *const BROKEN = "void main() { this is not glsl }\n";
// Compiles, but the function it calls is defined nowhere: only the link fails.
const char *const FRAGMENT_UNRESOLVED = "vec4 undefined_colour();\nvoid main() { gl_FragColor = undefined_colour(); }\n";

// The file name that the shader's reports carry, without an extension.
const char *const SHADER_FILE = "drivers/opengl/shader_gl2";

class ShaderGL2Window : public ::testing::Test {
protected:
	// As a member it is constructed before SetUp and destroyed after TearDown, so it exists for as
	// long as main does.
	TimePosix time;
	// Null means there is nothing to free: either creation failed or a test has deleted the object
	// itself.
	Main *main = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		// The three defaults must be set before Main::create(), which makes the application from
		// whatever drivers are registered at that time.
		FileAccessPosix::set_as_default();
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
		ReportCapture capture;
		main = Main::create();
		ASSERT_NE(main, nullptr);
		// The message is evaluated only when the check fails, so texts()[0] is read only if there
		// is at least one report.
		ASSERT_TRUE(capture.reports().empty()) << capture.texts()[0];
		ASSERT_NE(Renderer_GL14::get_singleton(), nullptr);
		ASSERT_TRUE(Shader_GL2::can_use_gl());
	}
	void TearDown() override {
		// TearDown runs even when an assertion in SetUp has failed, so main may still be null
		// here.
		if (main) {
			memdelete(main);
		}
	}
};

// The compiler's own log for a text, asked of GL directly.
std::string compile_log(GLenum p_type, const char *p_source) {
	GLuint shader = glCreateShader(p_type);
	glShaderSource(shader, 1, &p_source, nullptr);
	glCompileShader(shader);
	GLint length = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
	// GL counts the terminating NUL in the length and gives 0 when there is no log. The extra
	// zeroed byte makes the result an empty string in that case.
	std::vector<char> log((size_t)length + 1, 0);
	glGetShaderInfoLog(shader, length + 1, nullptr, log.data());
	glDeleteShader(shader);
	return std::string(log.data());
}

// The linker's own log for two texts, asked of GL directly.
std::string link_log(const char *p_vertex, const char *p_fragment) {
	// Goes through the steps of a full build, vertex stage before fragment stage. Compile results
	// are not looked at, so the log is only meaningful for texts that compile on their own.
	GLuint program = glCreateProgram();
	GLuint shaders[2] = { glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER) };
	const char *texts[2] = { p_vertex, p_fragment };
	for (int i = 0; i < 2; i++) {
		glShaderSource(shaders[i], 1, &texts[i], nullptr);
		glCompileShader(shaders[i]);
		glAttachShader(program, shaders[i]);
	}
	glLinkProgram(program);
	GLint length = 0;
	glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
	std::vector<char> log((size_t)length + 1, 0);
	glGetProgramInfoLog(program, length + 1, nullptr, log.data());
	// A shader that is still attached is only marked by the delete. It goes away when the program
	// is deleted below.
	glDeleteShader(shaders[0]);
	glDeleteShader(shaders[1]);
	glDeleteProgram(program);
	return std::string(log.data());
}

GLint program_int(GLuint p_program, GLenum p_name) {
	// GL leaves the value alone when a query fails, so the -1 shows through and cannot be mistaken
	// for GL_TRUE or for a count.
	GLint v = -1;
	glGetProgramiv(p_program, p_name, &v);
	return v;
}

// The source texts of the program's shaders, as GL holds them, vertex stage first.
std::vector<std::string> attached_sources(GLuint p_program) {
	// Room for more than the two expected shaders.
	GLuint names[4] = { 0, 0, 0, 0 };
	GLsizei count = 0;
	glGetAttachedShaders(p_program, 4, &count, names);
	std::vector<std::string> sources(2);
	for (GLsizei i = 0; i < count; i++) {
		GLint type = 0, length = 0;
		glGetShaderiv(names[i], GL_SHADER_TYPE, &type);
		glGetShaderiv(names[i], GL_SHADER_SOURCE_LENGTH, &length);
		std::vector<char> text((size_t)length + 1, 0);
		glGetShaderSource(names[i], length + 1, nullptr, text.data());
		// GL promises no order for attached shaders, so the slot is chosen by type: 0 for vertex,
		// 1 for fragment. A stage that is not attached leaves its string empty.
		sources[type == GL_VERTEX_SHADER ? 0 : 1] = text.data();
	}
	return sources;
}

std::string code_bytes(const String &p_text) {
	std::string out;
	for (int i = 0; i < p_text.length(); i++) {
		// Keeps the low byte of each character, which undoes a load that made one character from
		// each byte. E9 stays the single byte E9, where a UTF-8 conversion would give two bytes.
		out += (char)(p_text[i] & 0xFF);
	}
	return out;
}

} // namespace

TEST_F(ShaderGL2Window, AVertexTextAloneMakesNoProgramAndTheFragmentTextLinksBoth) {
	Shader_GL2 shader;
	ReportCapture capture;
	// The stages may arrive in either order. With only one text there is nothing to link, so the
	// call succeeds and the program stays 0.
	EXPECT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	EXPECT_EQ(shader.get_program(), 0u);
	EXPECT_EQ(shader.parse_code(FRAGMENT_OK, Shader::TYPE_FRAGMENT), OK);
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	GLuint program = shader.get_program();
	ASSERT_NE(program, 0u);
	EXPECT_TRUE(shader.is_linked());
	EXPECT_TRUE(glIsProgram(program));
	EXPECT_EQ(program_int(program, GL_LINK_STATUS), GL_TRUE);
	EXPECT_EQ(program_int(program, GL_ATTACHED_SHADERS), 2);
	// Comparing whole sources shows that nothing is added to the texts, such as a version line, on
	// their way to GL.
	EXPECT_EQ(attached_sources(program), (std::vector<std::string>{ VERTEX_OK, FRAGMENT_OK }));
	// No part of the engine makes a program current.
	GLint current = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	EXPECT_EQ(current, 0);
}

TEST_F(ShaderGL2Window, AVertexCompileErrorReportsItsLogAndSkipsTheFragmentStage) {
	std::string expected_log = compile_log(GL_VERTEX_SHADER, BROKEN);
	// An empty log would make the comparison with the report below say very little, so the test
	// stops here in that case.
	ASSERT_FALSE(expected_log.empty());
	Shader_GL2 shader;
	// A fragment text that does not compile either: its log would appear if it were compiled.
	ASSERT_EQ(shader.parse_code(BROKEN, Shader::TYPE_FRAGMENT), OK);
	ReportCapture capture;
	EXPECT_EQ(shader.parse_code(BROKEN, Shader::TYPE_VERTEX), ERR_COMPILATION_FAILED);
	// The exact list is what proves the skipped stage: a fragment log would be a third entry. The
	// first report carries the log and the second comes from the failing return.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "VertexShader Compilation Failed:\n" + expected_log,
									   "Method/Function Failed, returning: ERR_COMPILATION_FAILED" }));
	for (const test_support::Report &r : capture.reports()) {
		EXPECT_EQ(r.file, SHADER_FILE);
	}
	EXPECT_EQ(shader.get_program(), 0u);
	EXPECT_FALSE(shader.is_linked());
	// The texts stay as set.
	EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_VERTEX)), BROKEN);
}

TEST_F(ShaderGL2Window, CorrectingTheFailedStageBuildsTheProgram) {
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(FRAGMENT_OK, Shader::TYPE_FRAGMENT), OK);
	{
		// Swallows the two reports this failure is known to raise, so the capture below starts
		// empty.
		ReportCapture quiet;
		ASSERT_EQ(shader.parse_code(BROKEN, Shader::TYPE_VERTEX), ERR_COMPILATION_FAILED);
	}
	ReportCapture capture;
	// Only the vertex text is sent again. The fragment text was kept through the failed build and
	// is used as it stands.
	EXPECT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	EXPECT_TRUE(capture.reports().empty());
	ASSERT_NE(shader.get_program(), 0u);
	EXPECT_EQ(program_int(shader.get_program(), GL_LINK_STATUS), GL_TRUE);
}

TEST_F(ShaderGL2Window, AFragmentCompileErrorReportsItsLog) {
	std::string expected_log = compile_log(GL_FRAGMENT_SHADER, BROKEN);
	ASSERT_FALSE(expected_log.empty());
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	ReportCapture capture;
	EXPECT_EQ(shader.parse_code(BROKEN, Shader::TYPE_FRAGMENT), ERR_COMPILATION_FAILED);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "FragmentShader Compilation Failed:\n" + expected_log,
									   "Method/Function Failed, returning: ERR_COMPILATION_FAILED" }));
	// The vertex stage did compile, but a build that stops halfway leaves no program behind.
	EXPECT_EQ(shader.get_program(), 0u);
}

TEST_F(ShaderGL2Window, ALinkErrorReportsTheLinkerLog) {
	std::string expected_log = link_log(VERTEX_OK, FRAGMENT_UNRESOLVED);
	ASSERT_FALSE(expected_log.empty());
	EXPECT_EQ(compile_log(GL_FRAGMENT_SHADER, FRAGMENT_UNRESOLVED), "") << "the text itself compiles";
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	ReportCapture capture;
	// Both stages compile, so the failure has its own error code and its own heading in the
	// report.
	EXPECT_EQ(shader.parse_code(FRAGMENT_UNRESOLVED, Shader::TYPE_FRAGMENT), ERR_LINK_FAILED);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Shader Program LINK FAILED:\n" + expected_log,
									   "Method/Function Failed, returning: ERR_LINK_FAILED" }));
	for (const test_support::Report &r : capture.reports()) {
		EXPECT_EQ(r.file, SHADER_FILE);
	}
	EXPECT_EQ(shader.get_program(), 0u);
	EXPECT_FALSE(shader.is_linked());
}

TEST_F(ShaderGL2Window, AFileIsReadByteForByteAndForgottenByALaterText) {
	TempFolder folder;
	std::string path = folder / "plain.vert";
	// The carriage return would be lost or changed if the file were read as text with newline
	// translation, so it has to come back in the code and in GL's copy.
	test_support::write_file(path, std::string("// from a file\r\n") + VERTEX_OK);
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(FRAGMENT_OK, Shader::TYPE_FRAGMENT), OK);
	ReportCapture capture;
	EXPECT_EQ(shader.load_code(path.c_str(), Shader::TYPE_VERTEX), OK);
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_VERTEX)), test_support::read_file(path));
	EXPECT_EQ(shader.get_file(Shader::TYPE_VERTEX), String(path.c_str()));
	EXPECT_EQ(shader.get_file(Shader::TYPE_FRAGMENT), String(""));
	ASSERT_NE(shader.get_program(), 0u);
	EXPECT_EQ(attached_sources(shader.get_program())[0], test_support::read_file(path));

	// A text given directly belongs to no file, so the path recorded by the load is cleared and
	// cannot name a file that no longer matches the code.
	EXPECT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	EXPECT_EQ(shader.get_file(Shader::TYPE_VERTEX), String(""));
}

TEST_F(ShaderGL2Window, AFileByteAbove127ReachesTheCompilerAsAQuestionMark) {
	TempFolder folder;
	std::string path = folder / "accent.frag";
	// E9 stands alone here, which is not valid UTF-8. It sits in a GLSL comment, so the
	// replacement cannot affect whether the text compiles.
	std::string text = std::string("// caf\xE9 au lait\n") + FRAGMENT_OK;
	test_support::write_file(path, text);
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	ASSERT_EQ(shader.load_code(path.c_str(), Shader::TYPE_FRAGMENT), OK);
	// The code keeps the byte itself.
	EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_FRAGMENT)), text);
	ASSERT_NE(shader.get_program(), 0u);
	std::string seen = text;
	// The text holds one such byte, so a single replacement gives the whole expected source. Code
	// and compiled source therefore differ in exactly this character.
	seen[seen.find('\xE9')] = '?';
	EXPECT_EQ(attached_sources(shader.get_program())[1], seen);
}

TEST_F(ShaderGL2Window, AFileThatFailsToCompileKeepsItsTextButNotItsPath) {
	TempFolder folder;
	std::string path = folder / "broken.frag";
	test_support::write_file(path, BROKEN);
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	ReportCapture capture;
	EXPECT_EQ(shader.load_code(path.c_str(), Shader::TYPE_FRAGMENT), ERR_COMPILATION_FAILED);
	// The compiler's log comes first and is not compared here. The failing return of the build is
	// second, and load_code adds the third when it passes the error on.
	ASSERT_EQ(capture.texts().size(), 3u);
	EXPECT_EQ(capture.texts()[1], "Method/Function Failed, returning: ERR_COMPILATION_FAILED");
	EXPECT_EQ(capture.texts()[2], "Condition ' err ' failed. returned: err");
	EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_FRAGMENT)), BROKEN);
	// The path is recorded only after a successful build, so a failed load leaves a text that no
	// file name is tied to.
	EXPECT_EQ(shader.get_file(Shader::TYPE_FRAGMENT), String(""));
}

TEST_F(ShaderGL2Window, ReloadReplacesTheProgramAndItsShaders) {
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	ASSERT_EQ(shader.parse_code(FRAGMENT_OK, Shader::TYPE_FRAGMENT), OK);
	// The old names have to be noted before the reload, as the shader gives no access to them
	// afterwards.
	GLuint old_program = shader.get_program();
	GLuint old_shaders[2] = { 0, 0 };
	GLsizei count = 0;
	glGetAttachedShaders(old_program, 2, &count, old_shaders);
	ASSERT_EQ(count, 2);

	EXPECT_EQ(shader.reload(), OK);
	GLuint program = shader.get_program();
	ASSERT_NE(program, 0u);
	EXPECT_TRUE(glIsProgram(program));
	EXPECT_EQ(program_int(program, GL_LINK_STATUS), GL_TRUE);
	// The old names were deleted, so GL no longer knows them (new ones may reuse them).
	GLuint shaders[2] = { 0, 0 };
	glGetAttachedShaders(program, 2, &count, shaders);
	for (GLuint old : { old_program, old_shaders[0], old_shaders[1] }) {
		bool reused = old == program || old == shaders[0] || old == shaders[1];
		if (!reused) {
			// Shaders and programs share one set of names in GL, so both questions are asked of
			// each old name.
			EXPECT_FALSE(glIsProgram(old) || glIsShader(old)) << old;
		}
	}
}

TEST_F(ShaderGL2Window, ATextForNoStageChangesNothingAndRebuildsFromTheCurrentTexts) {
	Shader_GL2 shader;
	ASSERT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
	ASSERT_EQ(shader.parse_code(FRAGMENT_OK, Shader::TYPE_FRAGMENT), OK);
	// 2 is neither stage, so the text is dropped. The OK comes from the rebuild, which uses the
	// two good texts already held.
	EXPECT_EQ(shader.parse_code(BROKEN, (Shader::Type)2), OK);
	EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_VERTEX)), VERTEX_OK);
	EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_FRAGMENT)), FRAGMENT_OK);
	EXPECT_EQ(shader.get_code((Shader::Type)2), String(""));
	ASSERT_NE(shader.get_program(), 0u);
	EXPECT_EQ(attached_sources(shader.get_program()), (std::vector<std::string>{ VERTEX_OK, FRAGMENT_OK }));
}

TEST_F(ShaderGL2Window, TextsKeptWithoutARendererAreBuiltByALaterReload) {
	// The application object takes its renderer with it; the window and its context stay.
	memdelete(main);
	// Keeps TearDown from deleting the object a second time.
	main = nullptr;
	ASSERT_FALSE(Shader_GL2::can_use_gl());
	// Declared outside the block so that the renderer outlives the shader: the shader is destroyed
	// at the closing brace, while its program can still be deleted through a usable GL.
	Renderer *again = nullptr;
	{
		Shader_GL2 shader;
		ReportCapture capture;
		EXPECT_EQ(shader.parse_code(VERTEX_OK, Shader::TYPE_VERTEX), OK);
		EXPECT_TRUE(capture.reports().empty()) << "one text needs no GL";
		EXPECT_EQ(shader.parse_code(FRAGMENT_OK, Shader::TYPE_FRAGMENT), ERR_UNCONFIGURED);
		EXPECT_EQ(capture.single(), "Condition ' !can_use_gl() ' failed. returned: ERR_UNCONFIGURED");
		EXPECT_EQ(capture.reports()[0].file, SHADER_FILE);
		EXPECT_EQ(shader.get_program(), 0u);
		EXPECT_EQ(code_bytes(shader.get_code(Shader::TYPE_FRAGMENT)), FRAGMENT_OK);

		// Makes a renderer from the default that SetUp registered. The GL context is still there,
		// so can_use_gl() turns true again.
		again = Renderer::create();
		ASSERT_NE(again, nullptr);
		ASSERT_TRUE(Shader_GL2::can_use_gl());
		// Neither text is given again: reload builds from the two that were kept while there was
		// no renderer.
		EXPECT_EQ(shader.reload(), OK);
		EXPECT_NE(shader.get_program(), 0u);
		EXPECT_TRUE(glIsProgram(shader.get_program()));
	}
	// TearDown knows only main, so this renderer has to be freed here.
	memdelete(again);
}
