// The image loader registry: registration limit, asking loaders in order, the file access it makes, the PNG loader through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "fileio/test_png_files.h"
#include "os/file_access.h"
#include "support/remove_driver.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// The names of the scripted loaders called, in order. The registry is emptied
// after each case (support/engine_state.h); the loaders are static all the same,
// so that none dangles while registered.
std::vector<std::string> calls;

// A loader that records its calls and gives a fixed answer.
struct ScriptedLoader : ImageFormatLoader {
	// Returned unchanged from load_image. The registry passes on to the next loader for
	// ERR_FILE_UNRECOGNIZED alone, so this value decides whether later loaders are asked.
	Error answer;
	std::string name;
	// Kept for comparing addresses only. An access the registry made for the call is released
	// afterwards, so this pointer must not be followed once load_image has returned.
	FileAccess *seen_access = nullptr;
	bool saw_posix_access = false;

	ScriptedLoader(Error p_answer, std::string p_name) :
			answer(p_answer), name(std::move(p_name)) {}

	Error load_image(String p_path, Image *p_image, FileAccess *p_fileaccess) override {
		(void)p_path;
		(void)p_image;
		seen_access = p_fileaccess;
		// The type is tested here, during the call, because an access made by the registry no
		// longer exists when the test could look at it.
		saw_posix_access = dynamic_cast<FileAccessPosix *>(p_fileaccess) != nullptr;
		// The list is shared by the cases in this file, so a case that checks it clears it first.
		calls.push_back(name);
		return answer;
	}
};

} // namespace

TEST(ImageLoader, WithNoLoaderNothingIsRecognized) {
	ASSERT_EQ(ImageLoader::get_loader_count(), 0) << "each case starts with the process's empty registry";
	FileAccessPosix f;
	Image img;
	ReportCapture capture;
	// The access is never opened. With no loader to ask, the search falls through to the
	// unrecognized answer, without a report and without touching the image.
	EXPECT_EQ(ImageLoader::load_image(String(png_test::RGB_FILE.c_str()), &img, &f), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_TRUE(img.empty());
}

TEST(ImageLoader, AsksTheLoadersInOrderUntilOneRecognizesTheData) {
	calls.clear();
	static ScriptedLoader first(ERR_FILE_UNRECOGNIZED, "first");
	static ScriptedLoader second(ERR_FILE_CORRUPT, "second");
	// This loader would answer OK, so if the search went past the second one, both the result and
	// the call list would change.
	static ScriptedLoader third(OK, "third");
	ImageLoader::add_image_format_loader(&first);
	ImageLoader::add_image_format_loader(&second);
	ImageLoader::add_image_format_loader(&third);

	FileAccessPosix f;
	Image img;
	EXPECT_EQ(ImageLoader::load_image("a.png", &img, &f), ERR_FILE_CORRUPT) << "any answer but unrecognized ends the search";
	EXPECT_EQ(calls, (std::vector<std::string>{ "first", "second" }));
	// The caller's own access reaches the loader; the registry does not replace it with another.
	EXPECT_EQ(first.seen_access, &f);
}

TEST(ImageLoader, MakesAFileAccessForTheCallWhenNoneIsGiven) {
	// Leaving out the access makes the registry create one through the installed driver, so a
	// driver has to be in place before the call.
	FileAccessPosix::set_as_default();
	calls.clear();
	static ScriptedLoader only(ERR_FILE_UNRECOGNIZED, "only");
	ImageLoader::add_image_format_loader(&only);
	Image img;
	EXPECT_EQ(ImageLoader::load_image("a.png", &img), ERR_FILE_UNRECOGNIZED);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_TRUE(only.saw_posix_access) << "an access of the installed driver, released after the call";
}

TEST(ImageLoader, WithoutAFileDriverAndNoAccessGivenNothingIsRead) {
	// Without a driver there is no create function, so creating an access gives null and the
	// registry returns before it asks a loader.
	test_support::remove_driver<FileAccess>();
	calls.clear();
	static ScriptedLoader only(OK, "only");
	ImageLoader::add_image_format_loader(&only);
	Image img;
	ReportCapture capture;
	EXPECT_EQ(ImageLoader::load_image("a.png", &img), ERR_FILE_CANT_OPEN);
	// Two reports come from one failure: first the factory finds no create function, then the
	// registry finds the null access it got back.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0",
									   "Condition ' !f ' failed. returned: ERR_FILE_CANT_OPEN" }));
	EXPECT_TRUE(calls.empty());
}

TEST(ImageLoader, ANinthLoaderIsRefusedAndTheFirstEightStay) {
	calls.clear();
	std::vector<ScriptedLoader> loaders; // never reallocated: the registry holds their addresses
	// Nine slots, for the eight loaders that are kept and the one that is refused. Growing past
	// the reserve would move the elements and leave the registered pointers dangling.
	loaders.reserve(ImageLoader::MAX_LOADERS + 1);
	// Starting from an empty registry, this adds kept0 to kept7 and stops at a count of 8.
	while (ImageLoader::get_loader_count() < ImageLoader::MAX_LOADERS) {
		loaders.emplace_back(ERR_FILE_UNRECOGNIZED, "kept" + std::to_string(loaders.size()));
		ImageLoader::add_image_format_loader(&loaders.back());
	}
	// It answers OK where the others answer unrecognized, so a ninth loader that got in after all
	// would also change the result of the search below.
	loaders.emplace_back(OK, "ninth");
	ReportCapture capture;
	ImageLoader::add_image_format_loader(&loaders.back());
	EXPECT_EQ(capture.single(), "Condition ' loader_count >=MAX_LOADERS ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "fileio/image_loader");
	EXPECT_EQ(ImageLoader::get_loader_count(), 8);

	FileAccessPosix f;
	Image img;
	EXPECT_EQ(ImageLoader::load_image("a.png", &img, &f), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(calls.size(), 8u);
	EXPECT_EQ(std::count(calls.begin(), calls.end(), "ninth"), 0);
}

TEST(ImageLoader, ANullLoaderIsRefused) {
	// The count is compared with its earlier value, so the check holds whatever the registry
	// contains.
	int before = ImageLoader::get_loader_count();
	ReportCapture capture;
	ImageLoader::add_image_format_loader(nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !p_loader ' failed.");
	EXPECT_EQ(ImageLoader::get_loader_count(), before);
}

TEST(ImageLoader, NoFormatReadsLineByLine) {
	FileAccessPosix f;
	ImageLoader_PNG png;
	// The registry is empty here, so this shows its answer without loaders; the next line asks the
	// PNG loader directly.
	EXPECT_EQ(ImageLoader::open_image("a.png", &f), nullptr);
	EXPECT_EQ(png.open_image("a.png", &f), nullptr);
}

TEST(ImageLoader, ThePngLoaderReadsRealFilesThroughTheRegistry) {
	FileAccessPosix::set_as_default();
	static ImageLoader_PNG png;
	image_loader_png = &png;
	ImageLoader::add_image_format_loader(image_loader_png);

	Image img;
	// No access is passed, so the registry makes one from the default driver and the PNG loader
	// opens the path with it.
	ASSERT_EQ(ImageLoader::load_image(png_test::RGBA_FILE.c_str(), &img), OK);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(img.get_width(), 24);
	EXPECT_EQ(img.get_height(), 22);

	// A path that cannot be opened ends the search with the open's error.
	calls.clear();
	// Registered behind the PNG loader and answering OK, it would hide the open error if the
	// search ever reached it.
	static ScriptedLoader after(OK, "after");
	ImageLoader::add_image_format_loader(&after);
	ReportCapture capture;
	EXPECT_EQ(ImageLoader::load_image("/nonexistent/x.png", &img), ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(calls.empty());
	// The image still holds the 24-pixel-wide picture loaded above, so the failed open did not
	// clear it.
	EXPECT_EQ(img.get_width(), 24);

	// Data that is not a PNG goes on to the next loader.
	EXPECT_EQ(ImageLoader::load_image("/usr/share/cmake-3.25/Modules/CMakeCCompiler.cmake.in", &img), OK);
	// The OK above is the scripted loader's answer: the PNG loader found no signature in the text
	// file and left the search running.
	EXPECT_EQ(calls, (std::vector<std::string>{ "after" }));
}
