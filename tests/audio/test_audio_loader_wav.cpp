// The WAV reader: chunk walking, the conversion of every width, files made by sox and shipped by Debian, and headers that lie, truncated data and unknown formats refused.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "audio_test_support.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/audio_loader_wav.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "wav_bytes.h"

namespace {

using namespace audio_test;
using test_support::ReportCapture;
using test_support::TempFolder;

// WAV bytes are built in memory, made by sox or taken from the system's sound folder, then loaded
// from a real file, and the resulting sample is read back from a software store created for each
// test. Good files are checked for format, rate, channels and every value; bad ones must give -1,
// the expected report where one is named, and no sample left in the store. The expected values
// come from hand-worked bytes or from sox's own raw output, not from the reader under test.
class WavReader : public ::testing::Test {
protected:
	AudioSampleManagerSoftware *store = nullptr;
	AudioFormatLoaderWAV loader;
	TempFolder folder;

	void SetUp() override {
		test_support::ensure_memory_pools();
		FileAccessPosix::set_as_default();
		store = new AudioSampleManagerSoftware(1 << 24);
	}
	void TearDown() override { delete store; }

	// Passes the file object in unopened and returns the sample's id, or -1 on refusal. The reader
	// opens the path itself and has to close it again on both outcomes, which is checked before
	// the object is freed.
	int load(const std::string &p_path) {
		FileAccess *f = FileAccess::create();
		int id = loader.load_sample(String(p_path.c_str()), f);
		EXPECT_FALSE(f->is_open()) << "the file is closed again";
		memdelete(f);
		return id;
	}
	// Each call writes to the same name, so only the latest bytes are on disk.
	int load_bytes(const std::vector<uint8_t> &p_bytes) { return load(folder.write("test.wav", p_bytes)); }

	// T must match the stored width, int8_t for PCM8 and int16_t for PCM16, because the data is
	// copied out into a buffer sized by it. A stereo sample has two values for each frame: 100
	// frames fill 200 entries.
	template <class T>
	std::vector<T> frames_of(int p_id) {
		int values = store->get_size(p_id) * (store->is_stereo(p_id) ? 2 : 1);
		std::vector<T> v((size_t)values);
		store->retrieve_data(p_id, v.data());
		return v;
	}
	// Counts the occupied slots over the store's whole range, which shows whether a refused load
	// left a sample behind.
	int samples_held() {
		int n = 0;
		for (int i = 0; i < AudioSampleManagerSoftware::MAX_SAMPLES; i++) {
			n += store->check(i) ? 1 : 0;
		}
		return n;
	}
};

// WAV keeps 8-bit values unsigned with silence at 0x80, so 128 is subtracted: 0xFF becomes 127 and
// 0x00 becomes -128.
TEST_F(WavReader, EightBitValuesAreCentredOnZero) {
	int id = load_bytes(simple_wav(1, 8000, 8, { 0x80, 0xFF, 0x00 }));
	ASSERT_GE(id, 0);
	EXPECT_EQ(store->get_format(id), AUDIO_SAMPLE_FORMAT_PCM8);
	EXPECT_EQ(frames_of<int8_t>(id), (std::vector<int8_t>{ 0, 127, -128 }));
	EXPECT_EQ(store->get_c5_freq(id), 8000);
	EXPECT_EQ(store->get_loop_type(id), AUDIO_SAMPLE_LOOP_NONE);
}

TEST_F(WavReader, WiderValuesKeepTheirTwoTopBytes) {
	// Bytes are stored lowest first. The first value is 0x11, 0x22, 0x83: the low 0x11 is dropped
	// and 0x8322 remains.
	int id24 = load_bytes(simple_wav(2, 48000, 24, { 0x11, 0x22, 0x83, 0x44, 0x55, 0x66 }));
	ASSERT_GE(id24, 0);
	EXPECT_TRUE(store->is_stereo(id24));
	EXPECT_EQ(frames_of<int16_t>(id24), (std::vector<int16_t>{ (int16_t)0x8322, (int16_t)0x6655 }));
	// Four bytes a value here, of which the lower two go: 1, 2, 3, 4 leaves 0x0403.
	int id32 = load_bytes(simple_wav(1, 22050, 32, { 1, 2, 3, 4, 5, 6, 0xF7, 0xF8 }));
	EXPECT_EQ(frames_of<int16_t>(id32), (std::vector<int16_t>{ 0x0403, (int16_t)0xF8F7 }));
	// Ten bytes at four to a stereo frame make two whole frames, with two bytes over.
	int id16 = load_bytes(simple_wav(2, 44100, 16, { 1, 0, 2, 0, 3, 0, 4, 0, 5, 0 }));
	EXPECT_EQ(store->get_size(id16), 2) << "the odd bytes are left out";
}

TEST_F(WavReader, TheWalkSkipsOtherChunksAndStopsAtTheData) {
	std::vector<uint8_t> chunks;
	put_chunk(chunks, "LIST", { 'I', 'N', 'F', 'O', 'a', 'b' });
	put_chunk(chunks, "fmt ", fmt_body(1, 1, 11025, 16, 2)); // 18 bytes
	// Its tag 3, seven channels and 12 bits would each get the file refused if this chunk were
	// taken over the first.
	put_chunk(chunks, "fmt ", fmt_body(3, 7, 1, 12)); // a second one is skipped
	put_chunk(chunks, "data", { 0x10, 0x00, 0xF0, 0xFF });
	put_chunk(chunks, "smpl", { 1, 2, 3, 4 }, 0x7FFFFFF0); // after the data: never read
	int id = load_bytes(riff(chunks));
	ASSERT_GE(id, 0);
	// Lowest byte first, 0x10 0x00 is 16 and 0xF0 0xFF is -16.
	EXPECT_EQ(frames_of<int16_t>(id), (std::vector<int16_t>{ 16, -16 }));
	EXPECT_EQ(store->get_c5_freq(id), 11025);
}

TEST_F(WavReader, ARateOfZeroStillLoads) {
	ReportCapture reports;
	int id = load_bytes(simple_wav(1, 0, 16, { 1, 0 }));
	ASSERT_GE(id, 0);
	// The store refuses the rate of 0 with a report, but the load goes on and the sample's rate
	// reads 1.
	EXPECT_EQ(store->get_c5_freq(id), 1);
	EXPECT_EQ(reports.single(), "Condition ' p_freq<=0 ' failed.");
}

struct RefusedCase {
	const char *name;
	std::vector<uint8_t> bytes;
	const char *report; // null: refused without a report
};

// The data chunk is sound in every case, so a refusal can only come from the format fields. A
// p_fmt_size below the body's length cuts the chunk short; a larger one changes nothing.
std::vector<uint8_t> with_fmt(int p_tag, int p_channels, int p_bits, uint32_t p_fmt_size = 16) {
	std::vector<uint8_t> chunks;
	std::vector<uint8_t> body = fmt_body(p_tag, p_channels, 44100, p_bits);
	body.resize(p_fmt_size < body.size() ? p_fmt_size : body.size());
	put_chunk(chunks, "fmt ", body);
	put_chunk(chunks, "data", std::vector<uint8_t>(64, 0x40));
	return riff(chunks);
}

TEST_F(WavReader, BadFilesAreRefusedWithTheirReports) {
	// Both chunks are well formed; only their order is wrong.
	std::vector<uint8_t> data_first;
	put_chunk(data_first, "data", { 1, 2, 3, 4 });
	put_chunk(data_first, "fmt ", fmt_body(1, 1, 8000, 8));
	std::vector<uint8_t> long_data;
	put_chunk(long_data, "fmt ", fmt_body(1, 2, 44100, 16));
	// Holds 400 bytes but claims 0xFFFFFFF0, which is -16 when taken as a signed 32-bit number, so
	// a careless size check could let it pass.
	put_chunk(long_data, "data", std::vector<uint8_t>(400, 1), 0xFFFFFFF0);
	std::vector<uint8_t> lying_list;
	// Skipping by this size in 32-bit arithmetic would step one byte back instead of past the end.
	// The good chunks behind it must not be reached.
	put_chunk(lying_list, "LIST", { 1, 2, 3, 4 }, 0xFFFFFFFF);
	put_chunk(lying_list, "fmt ", fmt_body(1, 1, 8000, 8));
	put_chunk(lying_list, "data", { 1, 2 });
	std::vector<uint8_t> no_data;
	put_chunk(no_data, "fmt ", fmt_body(1, 1, 8000, 8));
	std::vector<uint8_t> header_only = riff(no_data);
	// Three of the eight bytes of a chunk header, so the file ends inside the chunk's name.
	header_only.insert(header_only.end(), { 'd', 'a', 't' });

	const RefusedCase cases[] = {
		{ "floating point", with_fmt(3, 1, 32), "Format not supported for WAVE file (not PCM)" },
		{ "extensible", with_fmt(0xFFFE, 2, 16), "Format not supported for WAVE file (not PCM)" },
		{ "three channels", with_fmt(1, 3, 16), "Format not supported for WAVE file (not stereo or mono)" },
		{ "no channels", with_fmt(1, 0, 16), "Format not supported for WAVE file (not stereo or mono)" },
		{ "12 bits", with_fmt(1, 1, 12), "Strange number of bits in sample (not 8,16,24,32)" },
		{ "0 bits", with_fmt(1, 1, 0), "Strange number of bits in sample (not 8,16,24,32)" },
		{ "40 bits", with_fmt(1, 1, 40), "Strange number of bits in sample (not 8,16,24,32)" },
		{ "a format chunk too short for its fields", with_fmt(1, 1, 16, 8), "Format not supported for WAVE file (not PCM)" },
		{ "data before the format", riff(data_first), "'data' chunk before 'format' chunk found." },
		{ "a data block past the end", riff(long_data), "EOF REACH" },
		{ "a chunk claiming more than the file", riff(lying_list), "EOF REACH" },
		{ "a chunk header cut short", header_only, "EOF REACH" },
		{ "data too short for a frame", simple_wav(2, 8000, 16, { 1, 2 }), "Condition ' p_len<=0 ' failed. returned: AUDIO_SAMPLE_INVALID_ID" },
		{ "not RIFF", { 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }, nullptr },
		{ "not WAVE", { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ' }, nullptr },
		{ "empty", {}, nullptr },
	};
	for (const RefusedCase &c : cases) {
		// A new capture for each case keeps one file's reports out of the next comparison.
		ReportCapture reports;
		EXPECT_EQ(load_bytes(c.bytes), -1) << c.name;
		if (c.report) {
			// The whole list is compared, so a second report after the right one fails as well.
			EXPECT_EQ(reports.texts(), std::vector<std::string>{ c.report }) << c.name;
		} else {
			EXPECT_TRUE(reports.texts().empty()) << c.name;
		}
		EXPECT_EQ(samples_held(), 0) << c.name << ": no sample is left behind";
	}
	EXPECT_EQ(load(folder / "missing.wav"), -1);
}

// The data as sox itself writes it raw, turned into what the store keeps.
std::vector<int16_t> expected_from_raw(const std::string &p_raw, int p_bits) {
	std::vector<int16_t> out;
	int bytes = p_bits / 8;
	// Steps over whole values only; bytes at the end that do not fill one are left out.
	for (size_t i = 0; i + (size_t)bytes <= p_raw.size(); i += (size_t)bytes) {
		const uint8_t *b = (const uint8_t *)p_raw.data() + i;
		if (bytes == 1) {
			// The raw output keeps the unsigned form of 8-bit files, so it is centred here just as
			// the reader does it.
			out.push_back((int16_t)((int)b[0] - 128));
		} else {
			// Takes the last two bytes of a value, its highest ones. For 24 bits the bytes 0x11,
			// 0x22, 0x83 give 0x8322; for 16 bits both bytes are used.
			out.push_back((int16_t)(uint16_t)((b[bytes - 1] << 8) | b[bytes - 2]));
		}
	}
	return out;
}

// Changes the type but not the scale: an 8-bit -128 stays -128, so both widths can be compared as
// one type.
template <class T>
std::vector<int16_t> widened(const std::vector<T> &p_values) {
	return std::vector<int16_t>(p_values.begin(), p_values.end());
}

TEST_F(WavReader, FilesMadeBySoxLoadAsSoxReadsThem) {
	for (int bits : { 8, 16, 24, 32 }) {
		for (int channels : { 1, 2 }) {
			std::string name = "sox_" + std::to_string(bits) + "_" + std::to_string(channels);
			std::string wav = folder / (name + ".wav");
			std::string raw = folder / (name + ".raw");
			// "wavpcm": the plain PCM format tag at every width, not the extensible one.
			test_support::run_tool_checked({ "sox", "-n", "-r", "32000", "-e", bits == 8 ? "unsigned-integer" : "signed-integer", "-b",
					std::to_string(bits), "-c", std::to_string(channels), "-t", "wavpcm", wav, "synth", "0.3", "sine", "300", "sine", "770", "vol", "0.6" });
			// No encoding is given for the raw file, so it keeps the width and signedness of the
			// WAV, which the conversion above relies on.
			test_support::run_tool_checked({ "sox", wav, "-t", "raw", raw });
			int id = load(wav);
			ASSERT_GE(id, 0) << name;
			EXPECT_EQ(store->get_c5_freq(id), 32000) << name;
			EXPECT_EQ(store->is_stereo(id), channels == 2) << name;
			// soxi -s counts samples per channel, which is what the store calls the size, so
			// stereo needs no halving.
			std::string frames = test_support::run_tool_checked({ "soxi", "-s", wav });
			EXPECT_EQ(store->get_size(id), std::stoi(frames)) << name;
			std::vector<int16_t> expected = expected_from_raw(test_support::read_file(raw), bits);
			std::vector<int16_t> got = bits == 8 ? widened(frames_of<int8_t>(id)) : frames_of<int16_t>(id);
			EXPECT_EQ(got, expected) << name;
			store->destroy(id);
		}
	}
}

// Returns an empty list when the folder cannot be opened; the test then fails with a hint about
// the package rather than passing with nothing checked.
std::vector<std::string> debian_wavs() {
	std::vector<std::string> files;
	const char *dir = "/usr/share/sounds/alsa";
	DIR *d = opendir(dir);
	if (!d) {
		return files;
	}
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		// The length is tested first, since substr with a start below zero would wrap to a huge
		// position and throw. A file named just ".wav" is left out.
		if (n.size() > 4 && n.substr(n.size() - 4) == ".wav") {
			files.push_back(std::string(dir) + "/" + n);
		}
	}
	closedir(d);
	return files;
}

TEST_F(WavReader, DebiansSoundsLoadAndTheirDamagedCopiesAreRefused) {
	std::vector<std::string> files = debian_wavs();
	ASSERT_FALSE(files.empty()) << "alsa-utils ships its sounds in /usr/share/sounds/alsa";
	for (const std::string &path : files) {
		int id = load(path);
		ASSERT_GE(id, 0) << path;
		EXPECT_EQ(store->get_size(id), std::stoi(test_support::run_tool_checked({ "soxi", "-s", path }))) << path;
		EXPECT_EQ(store->get_c5_freq(id), std::stoi(test_support::run_tool_checked({ "soxi", "-r", path }))) << path;
		EXPECT_EQ(store->is_stereo(id), std::stoi(test_support::run_tool_checked({ "soxi", "-c", path })) == 2) << path;
		std::string raw = folder / "debian.raw";
		// Asks for signed 16-bit output, the form in which the store's values are read on the next
		// line.
		test_support::run_tool_checked({ "sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", raw });
		EXPECT_EQ(frames_of<int16_t>(id), expected_from_raw(test_support::read_file(raw), 16)) << path;
		store->destroy(id);

		std::vector<uint8_t> bytes = test_support::read_file_bytes(path);
		// Half the bytes are gone while the sizes in the headers still describe the whole file.
		std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (long)(bytes.size() / 2));
		ReportCapture reports;
		EXPECT_EQ(load_bytes(cut), -1) << path << " cut in half";
		// The same file claiming a data chunk twice as long as it holds.
		for (size_t i = 12; i + 8 <= bytes.size();) {
			// Assembles the size from lowest byte to highest. The top byte is widened to unsigned
			// first, because shifting it by 24 as an int could reach the sign bit.
			uint32_t size = bytes[i + 4] | (bytes[i + 5] << 8) | (bytes[i + 6] << 16) | ((uint32_t)bytes[i + 7] << 24);
			if (std::string((const char *)&bytes[i], 4) == "data") {
				std::vector<uint8_t> lying = bytes;
				// A size of 100 becomes a claim of 202. The extra 2 keeps the claim above the true
				// size even for an empty chunk.
				uint32_t claimed = size * 2 + 2;
				for (int b = 0; b < 4; b++) {
					lying[i + 4 + (size_t)b] = (uint8_t)(claimed >> (8 * b));
				}
				EXPECT_EQ(load_bytes(lying), -1) << path << " with a lying data size";
				break;
			}
			// Moves past the eight header bytes and the chunk's body to the next header.
			i += 8 + size;
		}
		EXPECT_EQ(samples_held(), 0) << path;
	}
}

// Counts how often it is asked and always declines with -1, so the registry has to move on to the
// next loader.
class NeverLoader : public AudioFormatLoader {
public:
	int asked = 0;
	int load_sample(String, FileAccess *) override {
		asked++;
		return -1;
	}
};

TEST_F(WavReader, TheRegistryAsksItsLoadersInTurnAndTakesEight) {
	// Seven of these and the real reader fill the eight places, so never[8] is the one turned
	// away.
	NeverLoader never[9];
	for (int i = 0; i < 7; i++) {
		AudioLoader::add_audio_format_loader(&never[i]);
	}
	// Registered after the seven that decline, so a successful load proves that a refusal does not
	// end the search.
	AudioLoader::add_audio_format_loader(&loader);
	ReportCapture reports;
	AudioLoader::add_audio_format_loader(&never[8]);
	EXPECT_EQ(reports.single(), "Condition ' loader_count==MAX_LOADERS ' failed.");
	std::string path = folder.write("one.wav", simple_wav(1, 8000, 8, { 1, 2, 3 }));
	EXPECT_GE(AudioLoader::load_sample(String(path.c_str())), 0);
	EXPECT_EQ(never[0].asked, 1);
	// The refused loader must not be asked, which shows that nothing was stored for it.
	EXPECT_EQ(never[8].asked, 0);
	EXPECT_EQ(AudioLoader::load_sample("no/such.wav"), -1);
	// The last of the seven was asked once for each of the two loads, so a missing file still goes
	// through them all.
	EXPECT_EQ(never[6].asked, 2);
}

} // namespace
