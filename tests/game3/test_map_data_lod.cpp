// The floor LOD texture of the theme registry, made by the OpenGL renderer (without a GL context) from a real PNG file under "res://".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/texture_test_support.h"
#include "game3/map_data.h"

using test_support::ReportCapture;

namespace {

// The size a PNG file declares in its header chunk (big-endian words at bytes 16 and 20).
bool png_size(const std::string &p_file, int *r_width, int *r_height) {
	std::ifstream in(p_file, std::ios::binary);
	std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (b.size() < 24) {
		return false;
	}
	*r_width = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
	*r_height = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
	return true;
}

class MapDataLOD : public texture_test::TextureTest {
protected:
	Renderer *renderer = nullptr;

	void SetUp() override {
		TextureTest::SetUp();
		ReportCapture no_context;
		renderer = memnew(Renderer_GL14);
	}
	void TearDown() override {
		memdelete(renderer);
		TextureTest::TearDown();
	}
};

TEST_F(MapDataLOD, TheTextureIsReadFromTheResourcesFolder) {
	const std::string source = png_test::RGB_FILE;
	int width = 0, height = 0;
	ASSERT_TRUE(png_size(source, &width, &height)) << source;
	std::ifstream in(source, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	test_support::write_file(resources.path() + "/textures/floor_lod.png", bytes);

	Quorvel::MapData *data = new Quorvel::MapData;
	IRef<Texture> lod = data->get_floor_lod();
	ASSERT_FALSE(lod.is_null());
	EXPECT_EQ(lod->get_width(), width);
	EXPECT_EQ(lod->get_height(), height);
	EXPECT_EQ(lod->get_flags(), (unsigned int)Texture::FLAGS_DEFAULT);
	EXPECT_EQ(texture_test::S8(lod->get_file()), "res://textures/floor_lod.png");
	delete data;
}

TEST_F(MapDataLOD, AMissingImageStillGivesATexture) {
	ReportCapture reports;
	Quorvel::MapData *data = new Quorvel::MapData;
	ASSERT_FALSE(data->get_floor_lod().is_null());
	EXPECT_EQ(data->get_floor_lod()->get_width(), 8); // the placeholder
	EXPECT_EQ(data->get_floor_count(), 0);
	delete data;
}

} // namespace
