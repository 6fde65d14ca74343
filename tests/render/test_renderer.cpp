// The renderer's singleton and factory: refusals with their reports, and a second renderer that never takes over.
#include <gtest/gtest.h>

#include "os/memory.h"
#include "render/renderer.h"
#include "support/fake_renderer.h"
#include "support/test_support.h"

using test_support::FakeRenderer;
using test_support::ReportCapture;

namespace {

int factory_calls = 0;
Renderer *make_fake() {
	factory_calls++;
	return memnew(FakeRenderer);
}
Renderer *make_nothing() {
	factory_calls++;
	return nullptr;
}

class RendererFactory : public ::testing::Test {
protected:
	void SetUp() override {
		test_support::ensure_memory_pools();
		factory_calls = 0;
		Renderer::create_func = nullptr;
	}
	void TearDown() override { Renderer::create_func = nullptr; }
};

} // namespace

TEST_F(RendererFactory, NoRendererBeforeOneIsMade) {
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
}

TEST_F(RendererFactory, CreateWithoutFactoryGivesNull) {
	ReportCapture capture;
	EXPECT_EQ(Renderer::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: __null");
	EXPECT_EQ(capture.reports()[0].file, "render/renderer");
}

TEST_F(RendererFactory, CreateMakesTheSingletonAndRefusesASecond) {
	Renderer::create_func = make_fake;
	Renderer *first = Renderer::create();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(Renderer::get_singleton(), first);
	EXPECT_EQ(factory_calls, 1);

	ReportCapture capture;
	EXPECT_EQ(Renderer::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' singleton ' failed. returned: __null");
	EXPECT_EQ(factory_calls, 1);
	EXPECT_EQ(Renderer::get_singleton(), first);

	memdelete(first);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	// The place is free again.
	Renderer *again = Renderer::create();
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(Renderer::get_singleton(), again);
	memdelete(again);
}

TEST_F(RendererFactory, AFailingFactoryGivesNull) {
	Renderer::create_func = make_nothing;
	EXPECT_EQ(Renderer::create(), nullptr);
	EXPECT_EQ(factory_calls, 1);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
}

TEST_F(RendererFactory, ASecondRendererMadeDirectlyNeverTakesOver) {
	FakeRenderer first;
	ReportCapture capture;
	{
		FakeRenderer second;
		EXPECT_EQ(capture.single(), "Condition ' singleton && singleton!=this ' failed.");
		EXPECT_EQ(Renderer::get_singleton(), &first);
	}
	EXPECT_EQ(Renderer::get_singleton(), &first);
}

TEST(RendererConstants, KeepTheirValues) {
	EXPECT_EQ(Renderer::MATRIX_PROJECTION, 0);
	EXPECT_EQ(Renderer::MATRIX_CAMERA, 1);
	EXPECT_EQ(Renderer::MATRIX_WORLD, 2);
	EXPECT_EQ(Renderer::DEPTH_TEST_NONE, 0);
	EXPECT_EQ(Renderer::DEPTH_TEST_LEQUAL, 4);
	EXPECT_EQ(Renderer::DEPTH_TEST_ALWAYS, 8);
	EXPECT_EQ(Renderer::CLEAR_COLOR, 1);
	EXPECT_EQ(Renderer::CLEAR_DEPTH, 2);
	EXPECT_EQ(Renderer::CLEAR_STENCIL, 4);
	EXPECT_EQ(Renderer::CLEAR_COLOR_DEPTH, 3);
	EXPECT_EQ(Renderer::FOG_DISABLED, 0);
	EXPECT_EQ(Renderer::FOG_EXP2, 3);
	EXPECT_EQ(Renderer::FOG_DEFAULT, Renderer::FOG_LINEAR);
	EXPECT_EQ(Renderer::SRC_FRAGMENT_DEPTH, 1);
	EXPECT_EQ(Renderer::SRC_FOG_DEFAULT, Renderer::SRC_FOG_COORD);
}
