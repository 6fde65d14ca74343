// A Lua test with a GUI window over the tests' image painter: a skin, a root column, and script values read as the engine's objects.
#ifndef TESTS_LUA_BINDINGS_SCRIPT_GUI_TEST_H
#define TESTS_LUA_BINDINGS_SCRIPT_GUI_TEST_H

#include <string>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "lua/lua_test_support.h"

class ScriptGuiTest : public lua_test::LuaTest {
protected:
	ImagePainter painter{ 120, 80, GUI::Color(0, 0, 0) };
	GUI::Skin skin;
	GUI::Window *window = nullptr;
	ColumnContainer *root = nullptr;
	// Run before the window goes, so that no script value outlives what it names.
	std::string clear_globals;

	void SetUp() override {
		LuaTest::SetUp();
		window = new GUI::Window(&painter, nullptr, &skin);
		root = memnew(ColumnContainer);
		window->set_root_frame(root);
	}
	void TearDown() override {
		if (!clear_globals.empty()) {
			lua(clear_globals);
		}
		lua_gc(L, LUA_GCCOLLECT, 0);
		delete window;
		LuaTest::TearDown();
	}
	// Gives the window the painter's size and names it "win" for scripts (the
	// dialogs' tests open their dialogs over it).
	void publish_window() {
		window->set_size(GUI::Point(120, 80));
		tolua_pushusertype(L, window, "GUI::Window");
		lua_setglobal(L, "win");
	}
	// The object a global names, as the engine sees it.
	template <class T>
	T *global_object(const char *p_name) {
		lua_getglobal(L, p_name);
		T *object = (T *)tolua_tousertype(L, -1, 0);
		lua_pop(L, 1);
		return object;
	}
	GUI::Frame *global_frame(const char *p_name) { return global_object<GUI::Frame>(p_name); }
	std::string eval(const std::string &p_expr) {
		lua("result = tostring(" + p_expr + ")");
		return global("result");
	}
	// The Lua error the code raises, or "no error" (through the globals ok and err).
	std::string error_of(const std::string &p_code) {
		lua("ok, err = pcall(function() " + p_code + " end)");
		return eval("ok") == "true" ? "no error" : global("err");
	}
};

#endif
