// AudioSampleManagerSoftware: sample records over one pool; writes under the audio server's lock.
#include "audio/audio_sample_manager_software.h"

#include <string.h>

#include "audio/audio_server.h"
#include "types/singleton_chain.h"
#include "types/typedefs.h"

// Keeps up to MAX_SAMPLES samples, each a record whose index is the sample's id and whose data
// lies in one block of a shared pool, between zeroed guard bytes. create() claims a free record
// and a block, store_data() fills it, and destroy() gives both back. Changes are made under the
// audio server's lock, because the mixer reads the same records and data while it renders. The
// mixer uses this class's own singleton, since get_data_ptr() and get_serial() are not part of the
// AudioSampleManager interface.
AudioSampleManagerSoftware *AudioSampleManagerSoftware::singleton = nullptr;

AudioSampleManagerSoftware *AudioSampleManagerSoftware::get_singleton() {
	return singleton;
}

// A store made without a server (a tool, a test) has no audio thread to keep out.
void AudioSampleManagerSoftware::lock_server() {
	// Lock and unlock each look the server up anew, so lock_owner and the server singleton must
	// not change between the two.
	AudioServer *server = lock_owner ? lock_owner : AudioServer::get_singleton();
	if (server) {
		server->lock();
	}
}

void AudioSampleManagerSoftware::unlock_server() {
	AudioServer *server = lock_owner ? lock_owner : AudioServer::get_singleton();
	if (server) {
		server->unlock();
	}
}

// The data bytes of an active record: the block less its guards.
int AudioSampleManagerSoftware::data_bytes(int p_id) const {
	// The record must hold a valid pool handle, so callers test active first.
	return pool.get_size(sample_data[p_id].pool_handle) - GUARD_BYTES;
}

int AudioSampleManagerSoftware::create(AudioSampleFormat p_format, bool p_stereo, int p_len) {
	ERR_FAIL_COND_V(p_len<=0, AUDIO_SAMPLE_INVALID_ID);
	// Counted in 64 bits because the product can pass 32: 1,000,000,000 stereo PCM16 frames make
	// 4,000,000,000 bytes.
	int64_t bytes = (int64_t)p_len * (p_stereo ? 2 : 1) * (p_format == AUDIO_SAMPLE_FORMAT_PCM16 ? 2 : 1);
	int smpid = -1;
	// The lowest free id wins, so a destroyed sample's id is soon used again; the serial below
	// tells the two apart.
	for (int i = 0; i < MAX_SAMPLES; i++) {
		if (!sample_data[i].active) {
			smpid = i;
			break;
		}
	}
	ERR_FAIL_COND_V(smpid==-1, AUDIO_SAMPLE_INVALID_ID);
	// A length whose block cannot be counted in 32 bits is more than any pool holds.
	if (bytes + GUARD_BYTES > 0x7FFFFFFF) {
		ERR_PRINT("Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
		return AUDIO_SAMPLE_INVALID_ID;
	}

	lock_server();
	int handle = pool.alloc((int)bytes + GUARD_BYTES);
	if (handle < 0) {
		// Each way out after lock_server() must unlock, or the audio thread stays shut out.
		unlock_server();
		return AUDIO_SAMPLE_INVALID_ID;
	}
	SampleData &sd = sample_data[smpid];
	sd.pool_handle = handle;
	sd.stereo = p_stereo;
	sd.format = p_format;
	sd.loop_begin = 0;
	sd.loop_type = AUDIO_SAMPLE_LOOP_NONE;
	sd.active = true;
	// A voice remembers the serial it started with. If id 5 had serial 7 and is destroyed and
	// created again with serial 8, mix_voice sees the difference and ends the old voice.
	sd.serial = ++serial_counter;
	if (sd.serial == 0) {
		sd.serial = ++serial_counter; // 0 stands for no sample
	}
	// A new sample is silence until store_data() fills it, and the guards start at zero too.
	memset(pool.get(handle), 0, (size_t)bytes + GUARD_BYTES);
	unlock_server();
	return smpid;
}

void AudioSampleManagerSoftware::store_data(int p_id, const void *p_data) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	ERR_FAIL_COND(!sample_data[p_id].active);
	ERR_FAIL_COND(!p_data);
	lock_server();
	uint8_t *block = (uint8_t *)pool.get(sample_data[p_id].pool_handle);
	int bytes = data_bytes(p_id);
	memcpy(block + GUARD_BEFORE, p_data, (size_t)bytes);
	memset(block, 0, GUARD_BEFORE);
	// Linear interpolation reads the frame after the current one, so at the last frame it reaches
	// past the data; the zeros there make it fade towards silence rather than into a neighbouring
	// block.
	memset(block + GUARD_BEFORE + bytes, 0, GUARD_AFTER);
	unlock_server();
}

void AudioSampleManagerSoftware::retrieve_data(int p_id, void *p_data) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	ERR_FAIL_COND(!sample_data[p_id].active);
	ERR_FAIL_COND(!p_data);
	lock_server();
	const uint8_t *block = (const uint8_t *)pool.get(sample_data[p_id].pool_handle);
	memcpy(p_data, block + GUARD_BEFORE, (size_t)data_bytes(p_id));
	unlock_server();
}

void AudioSampleManagerSoftware::destroy(int p_id) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	ERR_FAIL_COND(!sample_data[p_id].active);
	// Under the lock no chunk is being mixed, so the block is not freed while a kernel reads it.
	lock_server();
	pool.free(sample_data[p_id].pool_handle);
	sample_data[p_id].pool_handle = -1;
	sample_data[p_id].active = false;
	unlock_server();
}

bool AudioSampleManagerSoftware::check(int p_id) const {
	return p_id >= 0 && p_id < MAX_SAMPLES && sample_data[p_id].active;
}

void AudioSampleManagerSoftware::set_c5_freq(int p_id, int p_freq) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND(!sd.active);
	ERR_FAIL_COND(p_freq<=0);
	// The bound is exclusive: the highest rate accepted is 0xFFFFFE.
	ERR_FAIL_COND(p_freq>=0xFFFFFF);
	lock_server();
	sd.c5_freq = p_freq;
	unlock_server();
}

// Clamps to 0..size - 1, which leaves room for an end after it. With 100 frames and a loop of
// 20..50, a begin of 80 gives 80..81 and a begin of 500 gives 99..100. The nested set_loop_end()
// then finds begin < end and does not call back.
void AudioSampleManagerSoftware::set_loop_begin(int p_id, int p_begin) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND(!sd.active);
	int size = get_size(p_id);
	int frame = p_begin < 0 ? 0 : p_begin;
	if (frame >= size) {
		frame = size - 1;
	}
	lock_server();
	sd.loop_begin = frame;
	unlock_server();
	if (sd.loop_begin >= sd.loop_end) {
		set_loop_end(p_id, sd.loop_begin + 1);
	}
}

// The mirror of set_loop_begin(), clamped to 1..size: on a loop of 20..50, an end of 10 gives
// 9..10 and an end of 0 gives 0..1.
void AudioSampleManagerSoftware::set_loop_end(int p_id, int p_end) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND(!sd.active);
	int size = get_size(p_id);
	int frame = p_end < 1 ? 1 : p_end;
	if (frame > size) {
		frame = size;
	}
	lock_server();
	sd.loop_end = frame;
	unlock_server();
	if (sd.loop_begin >= sd.loop_end) {
		set_loop_begin(p_id, sd.loop_end - 1);
	}
}

void AudioSampleManagerSoftware::set_loop_type(int p_id, AudioSampleLoopType p_type) {
	ERR_FAIL_INDEX(p_id, MAX_SAMPLES);
	SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND(!sd.active);
	lock_server();
	// The mixer reads the type once per voice and chunk, so a change is heard from the next chunk
	// on.
	sd.loop_type = p_type;
	unlock_server();
}

int AudioSampleManagerSoftware::get_loop_begin(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	const SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND_V(!sd.active, -1);
	return sd.loop_begin;
}

int AudioSampleManagerSoftware::get_loop_end(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	const SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND_V(!sd.active, -1);
	return sd.loop_end;
}

AudioSampleLoopType AudioSampleManagerSoftware::get_loop_type(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, AUDIO_SAMPLE_LOOP_NONE);
	const SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND_V(!sd.active, AUDIO_SAMPLE_LOOP_NONE);
	return sd.loop_type;
}

int AudioSampleManagerSoftware::get_c5_freq(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	const SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND_V(!sd.active, -1);
	return sd.c5_freq;
}

int AudioSampleManagerSoftware::get_size(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, -1);
	ERR_FAIL_COND_V(!sample_data[p_id].active, -1);
	const SampleData &sd = sample_data[p_id];
	// For 4000 data bytes of stereo PCM16, the halvings give 2000 values, then 1000 frames.
	int frames = data_bytes(p_id);
	if (sd.format == AUDIO_SAMPLE_FORMAT_PCM16) {
		frames /= 2;
	}
	if (sd.stereo) {
		frames /= 2;
	}
	return frames;
}

AudioSampleFormat AudioSampleManagerSoftware::get_format(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, AUDIO_SAMPLE_FORMAT_PCM8);
	const SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND_V(!sd.active, AUDIO_SAMPLE_FORMAT_PCM8);
	return sd.format;
}

bool AudioSampleManagerSoftware::is_stereo(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, false);
	const SampleData &sd = sample_data[p_id];
	ERR_FAIL_COND_V(!sd.active, false);
	return sd.stereo;
}

const void *AudioSampleManagerSoftware::get_data_ptr(int p_id) const {
	ERR_FAIL_INDEX_V(p_id, MAX_SAMPLES, nullptr);
	if (!sample_data[p_id].active) {
		ERR_PRINT("Condition ' !sample_data[p_id].active ' failed. returned: __null");
		return nullptr;
	}
	// The pointer skips the front guard and holds only while the sample lives; mix_voice fetches
	// it again for each chunk.
	const uint8_t *block = (const uint8_t *)pool.get(sample_data[p_id].pool_handle);
	return block ? block + GUARD_BEFORE : nullptr;
}

// Answers 0 without an error for an id that holds no sample; create() never gives a sample that
// serial.
uint32_t AudioSampleManagerSoftware::get_serial(int p_id) const {
	return check(p_id) ? sample_data[p_id].serial : 0;
}

AudioSampleManagerSoftware::AudioSampleManagerSoftware(int p_sample_ram) :
		pool(p_sample_ram, false, MAX_SAMPLES) {
	singleton_chain_enter(singleton, this, &AudioSampleManagerSoftware::previous);
}

AudioSampleManagerSoftware::~AudioSampleManagerSoftware() {
	for (int i = 0; i < MAX_SAMPLES; i++) {
		if (sample_data[i].active) {
			// The blocks go back while the pool still exists, as members are destroyed after this
			// body.
			pool.free(sample_data[i].pool_handle);
			sample_data[i].active = false;
		}
	}
	singleton_chain_leave(singleton, this, &AudioSampleManagerSoftware::previous);
}
