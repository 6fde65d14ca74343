// The animation loader registry: loaders asked in registration order, the first answer kept, the file stream made and destroyed or passed through, and the capacity.
#include <gtest/gtest.h>

#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/animation_loader.h"
#include "types/iapi/iapi_test_support.h"

using test_support::ReportCapture;

namespace {

// A loader whose answer each case chooses; it records what it was given.
class ScriptedLoader : public AnimationFormatLoader {
public:
	bool answers = false;
	int asked = 0;
	FileAccess *file = nullptr;
	String path;
	IRef<Animation> load_animation(String p_path, FileAccess *p_file) override {
		asked++;
		file = p_file;
		path = p_path;
		if (!answers) {
			return IRef<Animation>();
		}
		IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
		a->add_track(p_path);
		return a;
	}
};

// The registry keeps its loaders for the whole process and has no removal, so
// the cases share one full set and each sets the answers it needs.
ScriptedLoader loaders[AnimationLoader::MAX_LOADERS];

void register_all() {
	while (AnimationLoader::get_loader_count() < AnimationLoader::MAX_LOADERS) {
		AnimationLoader::add_animation_format_loader(&loaders[AnimationLoader::get_loader_count()]);
	}
	for (ScriptedLoader &l : loaders) {
		l = ScriptedLoader();
	}
}

class LoaderRegistry : public iapi_test::StoreTest {
protected:
	void SetUp() override {
		StoreTest::SetUp();
		FileAccessPosix::set_as_default();
		register_all();
	}
};

} // namespace

TEST_F(LoaderRegistry, WhenNoLoaderAnswersTheResultIsNull) {
	EXPECT_TRUE(AnimationLoader::load_animation("res://none.dae", nullptr).is_null());
	for (const ScriptedLoader &l : loaders) {
		EXPECT_EQ(l.asked, 1);
	}
}

TEST_F(LoaderRegistry, TheFirstLoaderThatAnswersWinsAndLaterOnesAreNotAsked) {
	loaders[2].answers = true;
	loaders[5].answers = true;
	IRef<Animation> a = AnimationLoader::load_animation("res://walk.dae", nullptr);
	ASSERT_FALSE(a.is_null());
	EXPECT_EQ(test_support::str(a->get_track_name(0)), "res://walk.dae");
	std::vector<int> asked;
	for (const ScriptedLoader &l : loaders) {
		asked.push_back(l.asked);
	}
	EXPECT_EQ(asked, (std::vector<int>{ 1, 1, 1, 0, 0, 0, 0, 0 }));
}

TEST_F(LoaderRegistry, WithoutAFileEveryLoaderGetsOneMadeForTheLoad) {
	AnimationLoader::load_animation("x", nullptr);
	EXPECT_NE(loaders[0].file, nullptr);
	for (const ScriptedLoader &l : loaders) {
		EXPECT_EQ(l.file, loaders[0].file);
	}
}

TEST_F(LoaderRegistry, AGivenFileReachesEveryLoaderAndStaysTheCallers) {
	FileAccess *mine = FileAccess::create();
	ASSERT_NE(mine, nullptr);
	AnimationLoader::load_animation("x", mine);
	for (const ScriptedLoader &l : loaders) {
		EXPECT_EQ(l.file, mine);
	}
	EXPECT_FALSE(mine->file_exists("/nonexistent/file")); // still a live stream
	memdelete(mine);
}

TEST_F(LoaderRegistry, ANinthLoaderIsRefused) {
	ScriptedLoader extra;
	ReportCapture capture;
	AnimationLoader::add_animation_format_loader(&extra);
	EXPECT_EQ(capture.single(), "Condition ' loader_count==MAX_LOADERS ' failed.");
	EXPECT_EQ(capture.reports()[0].file, "fileio/animation_loader");
	EXPECT_EQ(AnimationLoader::get_loader_count(), 8);
	AnimationLoader::load_animation("x", nullptr);
	EXPECT_EQ(extra.asked, 0);
}

TEST_F(LoaderRegistry, ImportReplacesTheAnimationByTheLoadedOne) {
	loaders[0].answers = true;
	IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
	a->add_track("old");
	a->set_length(9);
	a->import("res://run.dae");
	EXPECT_EQ(a->get_track_count(), 1);
	EXPECT_EQ(test_support::str(a->get_track_name(0)), "res://run.dae");
	EXPECT_EQ(a->get_length(), 0);
}
