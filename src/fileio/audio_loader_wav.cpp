// AudioFormatLoaderWAV: the RIFF chunk walk, the format checks and the conversion to signed 8- or 16-bit frames.
#include "fileio/audio_loader_wav.h"

#include <string.h>

#include "audio/audio_sample_manager.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/open_file_scope.h"
#include "types/typedefs.h"

namespace {

struct WavFormat {
	int channels = 0;
	uint32_t rate = 0;
	int bits = 0;
};

// Fails the walk: answers -1 (the walk's scope closes the file).
int refuse(FileAccess *p_file, const char *p_report) {
	(void)p_file;
	if (p_report) {
		ERR_PRINT(p_report);
	}
	return -1;
}

// The frames' block and the sample they fill while the file is read into
// them: every read may be a script stream's, whose error unwinds the load,
// and the block must not stay locked nor the half-made sample in the store.
class SampleUnderLoad {
	AudioSampleManager *store;
	MID buffer;
	bool locked = false;

public:
	int sample;

	SampleUnderLoad(AudioSampleManager *p_store, int p_sample) :
			store(p_store), sample(p_sample) {}
	~SampleUnderLoad() {
		if (locked) {
			Memory::unlock(buffer);
		}
		if (!buffer.is_null()) {
			Memory::free_dynamic(buffer);
		}
		if (sample != AUDIO_SAMPLE_INVALID_ID) {
			store->destroy(sample);
		}
	}
	// A locked block of p_bytes; null when it cannot be had.
	void *lock_block(int p_bytes) {
		buffer = Memory::alloc_dynamic(p_bytes, "AudioFormatLoaderWAV::data_ptr");
		locked = !buffer.is_null() && Memory::lock(buffer) == OK;
		return locked ? Memory::get(buffer) : nullptr;
	}
	// The sample stays in the store.
	int keep() {
		int kept = sample;
		sample = AUDIO_SAMPLE_INVALID_ID;
		return kept;
	}
	SampleUnderLoad(const SampleUnderLoad &) = delete;
	SampleUnderLoad &operator=(const SampleUnderLoad &) = delete;
};

const char *read_format(FileAccess *p_file, uint32_t p_chunk_size, WavFormat &r_format) {
	// The fields below take 16 bytes: a shorter chunk would have them read
	// from whatever follows it.
	if (p_chunk_size < 16) {
		return "Format not supported for WAVE file (not PCM)";
	}
	if (p_file->get_16() != 1) {
		return "Format not supported for WAVE file (not PCM)";
	}
	r_format.channels = p_file->get_16();
	if (r_format.channels != 1 && r_format.channels != 2) {
		return "Format not supported for WAVE file (not stereo or mono)";
	}
	r_format.rate = p_file->get_32();
	p_file->get_32(); // byte rate
	p_file->get_16(); // block align
	r_format.bits = p_file->get_16();
	// Widths past 32 bits are not PCM that anything writes.
	if (r_format.bits == 0 || r_format.bits % 8 != 0 || r_format.bits > 32) {
		return "Strange number of bits in sample (not 8,16,24,32)";
	}
	return nullptr;
}

// Reads the frames into p_dest (signed 8-bit, or 16-bit from each value's two
// most significant bytes), a block of whole frames at a time.
void convert_frames(FileAccess *p_file, const WavFormat &p_format, int p_frames, uint8_t *p_dest) {
	const int bytes = p_format.bits / 8;
	const int frame_bytes = bytes * p_format.channels;
	enum {
		BLOCK = 4096,
	};
	uint8_t block[BLOCK];
	const int frames_per_block = BLOCK / frame_bytes;
	int16_t *dest16 = (int16_t *)p_dest;
	int8_t *dest8 = (int8_t *)p_dest;
	int done = 0;
	while (done < p_frames) {
		int n = p_frames - done < frames_per_block ? p_frames - done : frames_per_block;
		memset(block, 0, (size_t)(n * frame_bytes));
		p_file->get_buffer(block, n * frame_bytes);
		const uint8_t *src = block;
		for (int i = 0; i < n * p_format.channels; i++) {
			if (bytes == 1) {
				*dest8++ = (int8_t)((int)src[0] - 128);
			} else {
				// Little-endian: the last two bytes are the most significant.
				*dest16++ = (int16_t)(uint16_t)(((uint16_t)src[bytes - 1] << 8) | src[bytes - 2]);
			}
			src += bytes;
		}
		done += n;
	}
}

} // namespace

int AudioFormatLoaderWAV::load_sample(String p_path, FileAccess *p_file) {
	if (!p_file || p_file->open(p_path, FileAccess::READ) != OK) {
		return -1;
	}
	OpenFileScope opened(p_file);
	uint8_t magic[4];
	p_file->get_buffer(magic, 4);
	if (memcmp(magic, "RIFF", 4) != 0) {
		return refuse(p_file, nullptr);
	}
	p_file->get_32(); // the RIFF size is not trusted
	p_file->get_buffer(magic, 4);
	if (memcmp(magic, "WAVE", 4) != 0) {
		return refuse(p_file, nullptr);
	}

	const uint64_t file_len = p_file->get_len();
	WavFormat format;
	bool format_seen = false;
	uint32_t data_size = 0;
	for (;;) {
		if (p_file->eof_reached()) {
			return refuse(p_file, nullptr);
		}
		uint8_t id[4];
		p_file->get_buffer(id, 4);
		uint32_t chunk_size = p_file->get_32();
		uint64_t chunk_start = p_file->get_pos();
		if (p_file->eof_reached()) {
			return refuse(p_file, "EOF REACH");
		}
		// A chunk claiming bytes past the end of the file lies about its size.
		if (chunk_start + chunk_size > file_len) {
			return refuse(p_file, "EOF REACH");
		}
		if (memcmp(id, "fmt ", 4) == 0 && !format_seen) {
			const char *problem = read_format(p_file, chunk_size, format);
			if (problem) {
				return refuse(p_file, problem);
			}
			format_seen = true;
		}
		if (memcmp(id, "data", 4) != 0) {
			p_file->seek((uint32_t)(chunk_start + chunk_size));
			continue;
		}
		if (!format_seen) {
			return refuse(p_file, "'data' chunk before 'format' chunk found.");
		}
		data_size = chunk_size;
		break;
	}

	AudioSampleManager *store = AudioSampleManager::get_singleton();
	if (!store) {
		return refuse(p_file, "Condition ' !AudioSampleManager::get_singleton() ' failed.");
	}
	uint32_t frames = data_size / (uint32_t)format.channels / (uint32_t)(format.bits / 8);
	if (frames > 0x7FFFFFFF) {
		frames = 0x7FFFFFFF; // more than any store holds: refused there
	}
	bool eight_bit = format.bits == 8;
	SampleUnderLoad loading(store,
			store->create(eight_bit ? AUDIO_SAMPLE_FORMAT_PCM8 : AUDIO_SAMPLE_FORMAT_PCM16, format.channels == 2, (int)frames));
	if (loading.sample == AUDIO_SAMPLE_INVALID_ID) {
		return refuse(p_file, nullptr);
	}
	store->set_c5_freq(loading.sample, format.rate > 0x7FFFFFFF ? -1 : (int)format.rate);

	// The store accepted the sample, so its byte size fits in an int.
	int bytes = (int)frames * format.channels * (eight_bit ? 1 : 2);
	void *frames_block = loading.lock_block(bytes);
	if (!frames_block) {
		return refuse(p_file, "Condition ' !mem ' failed. returned: failptr");
	}
	convert_frames(p_file, format, (int)frames, (uint8_t *)frames_block);
	store->store_data(loading.sample, frames_block);

	if (p_file->eof_reached()) {
		return refuse(p_file, nullptr);
	}
	opened.close();
	return loading.keep();
}
