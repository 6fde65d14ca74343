// Shared pieces of the XM stream tests: a fixture with a locked server and a folder for module files, and the cell each file cell reads back as.
#ifndef XM_TEST_SUPPORT_H
#define XM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "audio/audio_stream_xm.h"
#include "audio_test_support.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "support/temp_folder.h"
#include "types/iapi/iapi_persist.h"
#include "xm_writer.h"

namespace xm_test {

class XmFixture : public ::testing::Test {
protected:
	IAPI_Persist *objects = nullptr;
	audio_test::LockedServer *server = nullptr;
	test_support::TempFolder folder;
	int module_count = 0;

	void SetUp() override {
		test_support::ensure_memory_pools();
		FileAccessPosix::set_as_default();
		Mutex_SDL::set_as_default();
		objects = memnew(IAPI_Persist(nullptr));
		server = new audio_test::LockedServer;
	}
	void TearDown() override {
		delete server;
		memdelete(objects);
	}
	std::string save_bytes(const std::vector<uint8_t> &p_bytes) {
		std::string path = folder.path() + "/module" + std::to_string(module_count++) + ".xm";
		test_support::write_file(path, p_bytes);
		return path;
	}
	std::string save_module(const Module &p_module) { return save_bytes(write(p_module)); }
};

// The cell the replayer is handed for a cell of the file.
inline XM_Note expected_note(const Cell &c) {
	XM_Note n = AudioStreamXM::xm_empty_note;
	if (c.note >= 1 && c.note <= 97) {
		n.note = c.note;
	}
	if (c.instrument) {
		n.instrument = (uint8_t)(c.instrument - 1);
	}
	if (c.volume >= 0x10) {
		n.volume = c.volume;
	}
	if ((c.effect || c.parameter) && c.effect != 255) {
		n.effect = c.effect;
	}
	n.parameter = c.parameter;
	return n;
}

inline bool same_note(const XM_Note &a, const XM_Note &b) {
	return a.note == b.note && a.instrument == b.instrument && a.volume == b.volume && a.effect == b.effect && a.parameter == b.parameter;
}

inline std::string describe(const XM_Note &n) {
	return "{" + std::to_string(n.note) + "," + std::to_string(n.instrument) + "," + std::to_string(n.volume) + "," + std::to_string(n.effect) + "," +
			std::to_string(n.parameter) + "}";
}

} // namespace xm_test

#endif
