// The sample store: ids, sizes, the zeroed data, loop points kept inside the sample, and the reports of ids that hold no sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_test_support.h"

namespace {

using test_support::ReportCapture;

// Checks the software sample store on its own: what create() hands out, how data and settings are
// written and read back, and how bad input is turned away. Each test starts with an empty store
// and works on the ids that create() returns. Nothing is mixed; only the last test brings in a
// server, to count the locks taken by writes.
class SampleStore : public ::testing::Test {
protected:
	AudioSampleManagerSoftware *store = nullptr;
	void SetUp() override {
		test_support::ensure_memory_pools();
		store = new AudioSampleManagerSoftware(1 << 20);
	}
	void TearDown() override { delete store; }
};

TEST_F(SampleStore, AFreshStoreHoldsNoSample) {
	ReportCapture reports;
	EXPECT_FALSE(store->check(0));
	EXPECT_EQ(store->get_size(0), -1);
	EXPECT_EQ(reports.single(), "Condition ' !sample_data[p_id].active ' failed. returned: -1");
	reports.clear();
	// check() can be asked about an id on either side of the valid 0 to 255 without a report; the
	// getters do report it.
	EXPECT_FALSE(store->check(-1));
	EXPECT_FALSE(store->check(256));
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_EQ(store->get_format(300), AUDIO_SAMPLE_FORMAT_PCM8);
	EXPECT_EQ(reports.single(), "Index p_id out of size (MAX_SAMPLES).");
}

TEST_F(SampleStore, SizesFollowFormatAndChannels) {
	struct Case {
		AudioSampleFormat format;
		bool stereo;
		int frames;
	};
	const Case cases[] = { { AUDIO_SAMPLE_FORMAT_PCM16, true, 10 }, { AUDIO_SAMPLE_FORMAT_PCM8, false, 10 },
		{ AUDIO_SAMPLE_FORMAT_PCM16, false, 777 }, { AUDIO_SAMPLE_FORMAT_PCM8, true, 1 } };
	for (const Case &c : cases) {
		int id = store->create(c.format, c.stereo, c.frames);
		ASSERT_GE(id, 0);
		EXPECT_EQ(store->get_size(id), c.frames);
		EXPECT_EQ(store->get_format(id), c.format);
		EXPECT_EQ(store->is_stereo(id), c.stereo);
		// Sizes are given in frames, data in bytes: 10 stereo frames of PCM16 take 10 * 2 * 2 =
		// 40.
		int bytes = c.frames * (c.stereo ? 2 : 1) * (c.format == AUDIO_SAMPLE_FORMAT_PCM16 ? 2 : 1);
		// Filled with 0xAB so that the zeros can only come from retrieve_data().
		std::vector<uint8_t> data((size_t)bytes, 0xAB);
		store->retrieve_data(id, data.data());
		EXPECT_EQ(data, std::vector<uint8_t>((size_t)bytes, 0)) << "a new sample reads as silence";
		std::vector<uint8_t> written((size_t)bytes);
		for (int i = 0; i < bytes; i++) {
			written[(size_t)i] = (uint8_t)(i * 7 + 1);
		}
		store->store_data(id, written.data());
		store->retrieve_data(id, data.data());
		EXPECT_EQ(data, written);
		// Beyond both ends of the data the mixer reads zeros.
		const uint8_t *p = (const uint8_t *)store->get_data_ptr(id);
		// Read after store_data(), so the write must leave these margins alone too.
		for (int i = 1; i <= 4; i++) {
			EXPECT_EQ(p[-i], 0);
		}
		for (int i = 0; i < 8; i++) {
			EXPECT_EQ(p[bytes + i], 0);
		}
		store->destroy(id);
	}
}

TEST_F(SampleStore, CreateRefusesEmptySamplesAndA257th) {
	ReportCapture reports;
	EXPECT_EQ(store->create(AUDIO_SAMPLE_FORMAT_PCM8, false, 0), AUDIO_SAMPLE_INVALID_ID);
	EXPECT_EQ(reports.single(), "Condition ' p_len<=0 ' failed. returned: AUDIO_SAMPLE_INVALID_ID");
	reports.clear();
	// Ids are handed out from 0 upwards and 255 is the last; a destroyed id is given out again,
	// whatever the format of the new sample.
	for (int i = 0; i < 256; i++) {
		ASSERT_EQ(store->create(AUDIO_SAMPLE_FORMAT_PCM8, false, 4), i);
	}
	EXPECT_EQ(store->create(AUDIO_SAMPLE_FORMAT_PCM8, false, 4), AUDIO_SAMPLE_INVALID_ID);
	EXPECT_EQ(reports.single(), "Condition ' smpid==-1 ' failed. returned: AUDIO_SAMPLE_INVALID_ID");
	store->destroy(5);
	EXPECT_EQ(store->create(AUDIO_SAMPLE_FORMAT_PCM16, true, 3), 5);
}

TEST_F(SampleStore, ASampleLargerThanThePoolIsRefused) {
	ReportCapture reports;
	EXPECT_EQ(store->create(AUDIO_SAMPLE_FORMAT_PCM16, true, 1 << 20), AUDIO_SAMPLE_INVALID_ID);
	// At 4 bytes a frame this length needs about 8.6 billion bytes, more than 32 bits can count;
	// the size must not wrap round to something that fits.
	EXPECT_EQ(store->create(AUDIO_SAMPLE_FORMAT_PCM16, true, 0x7FFFFFFF), AUDIO_SAMPLE_INVALID_ID);
	EXPECT_FALSE(store->check(0));
}

TEST_F(SampleStore, TheC5RateKeepsItsRange) {
	int id = store->create(AUDIO_SAMPLE_FORMAT_PCM8, false, 4);
	// A new sample starts at 1, the lowest rate allowed; the highest is 16777214, and a refused
	// value leaves the old one in place.
	EXPECT_EQ(store->get_c5_freq(id), 1);
	ReportCapture reports;
	store->set_c5_freq(id, 16777215);
	store->set_c5_freq(id, 0);
	EXPECT_EQ(reports.texts(), (std::vector<std::string>{ "Condition ' p_freq>=0xFFFFFF ' failed.", "Condition ' p_freq<=0 ' failed." }));
	EXPECT_EQ(store->get_c5_freq(id), 1);
	store->set_c5_freq(id, 16777214);
	EXPECT_EQ(store->get_c5_freq(id), 16777214);
}

TEST_F(SampleStore, LoopPointsStayInsideTheSample) {
	int id = store->create(AUDIO_SAMPLE_FORMAT_PCM16, false, 100);
	store->set_loop_begin(id, 150);
	EXPECT_EQ(store->get_loop_begin(id), 99);
	EXPECT_EQ(store->get_loop_end(id), 100);
	// An end of 0 is raised to 1, and the begin moves down from 99 to 0, since it must stay below
	// the end.
	store->set_loop_end(id, 0);
	EXPECT_EQ(store->get_loop_end(id), 1);
	EXPECT_EQ(store->get_loop_begin(id), 0);
	store->set_loop_begin(id, -5);
	EXPECT_EQ(store->get_loop_begin(id), 0);
	store->set_loop_end(id, 60);
	store->set_loop_begin(id, 20);
	EXPECT_EQ(store->get_loop_begin(id), 20);
	EXPECT_EQ(store->get_loop_end(id), 60);
}

TEST_F(SampleStore, WritesTakeTheServersLock) {
	audio_test::LockedServer server(1 << 16);
	// The server's own store has replaced the fixture's as the singleton. Taking the count now
	// leaves out any locks from the server's start; the four writes then add one each.
	AudioSampleManagerSoftware *own = AudioSampleManagerSoftware::get_singleton();
	int before = server.lock_count;
	int id = own->create(AUDIO_SAMPLE_FORMAT_PCM8, false, 8);
	int8_t data[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	own->store_data(id, data);
	own->set_c5_freq(id, 8000);
	own->destroy(id);
	EXPECT_EQ(server.lock_count - before, 4);
}

} // namespace
