// AudioStreamOGGVorbis: loading through the decoder's file callbacks, the per-frame refill of the ring, and the linear resampling into the mix.
#include "audio/audio_stream_ogg_vorbis.h"

#include "audio/audio_server.h"
#include "audio/audio_server_lock.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "scene/main/scene_main_loop.h"
#include "types/typedefs.h"

namespace {

// Wrapping with a mask works only while RB_LEN is a power of two.
const int RING_MASK = AudioStreamOGGVorbis::RB_LEN - 1;
// Of the 27 bits, 13 are fraction and 14 the frame index, so the mix position wraps after 16384
// frames; RB_LEN has to agree with that.
const int32_t MIX_POS_MASK = (1 << 27) - 1;
const int FRACTION_BITS = 13;
// Below this much free space poll leaves the ring alone, so decoding is done in larger batches.
const int MIN_FREE_FRAMES = 2048;
// A mix that has not moved for this long while the ring is played out has
// stopped (no audio device): the stream ends rather than stay playing.
const float DRAIN_STALL_SECONDS = 1.0f;

} // namespace

/* Decoder callbacks over the stream's own file */

size_t AudioStreamOGGVorbis::_read_func(void *p_dst, size_t p_size, size_t p_count, void *p_src) {
	FileAccess *fa = static_cast<FileAccess *>(p_src);
	if (!fa || !fa->is_open() || fa->eof_reached()) {
		return 0;
	}
	// Keeps the product below from wrapping to a small size.
	if (p_size != 0 && p_count > SIZE_MAX / p_size) {
		return 0;
	}
	size_t total = p_size * p_count;
	uint8_t *dst = static_cast<uint8_t *>(p_dst);
	size_t stored = 0;
	while (stored < total) {
		uint8_t byte = fa->get_8();
		// The end shows only once a read has gone past it, so the byte just fetched is not data: a
		// 3-byte file stores three and drops the fourth.
		if (fa->eof_reached()) {
			break;
		}
		dst[stored++] = byte;
	}
	return stored;
}

int AudioStreamOGGVorbis::_seek_func(void *p_src, ogg_int64_t p_offset, int p_whence) {
	FileAccess *fa = static_cast<FileAccess *>(p_src);
	if (!fa || !fa->is_open()) {
		return -1;
	}
	// Only the low 32 bits are kept, so a negative offset becomes a large unsigned number until it
	// is cast back.
	uint32_t offset = (uint32_t)(p_offset & 0xFFFFFFFF);
	switch (p_whence) {
		case 0:
			fa->seek(offset);
			break;
		case 1:
			fa->seek(fa->get_pos() + offset);
			break;
		case 2:
			// The cast restores the sign: -10 arrives here as 4294967286 and is passed on as -10.
			fa->seek_end((int32_t)offset);
			break;
		default:
			ERR_PRINT("BUG, wtf was whence set to?\n");
			break;
	}
	return fa->eof_reached() ? -1 : 0;
}

// The decoder calls this from ov_clear, which is why other places test is_open before they close
// the file.
int AudioStreamOGGVorbis::_close_func(void *p_src) {
	FileAccess *fa = static_cast<FileAccess *>(p_src);
	if (fa && fa->is_open()) {
		fa->close();
	}
	return 0;
}

long AudioStreamOGGVorbis::_tell_func(void *p_src) {
	FileAccess *fa = static_cast<FileAccess *>(p_src);
	if (!fa || !fa->is_open()) {
		return -1;
	}
	return (long)fa->get_pos();
}

/* Reflection */

void AudioStreamOGGVorbis::set(String p_path, const Variant &p_value) {
	if (p_path != "file") {
		return;
	}
	String path = p_value.get_string();
	if (path == "") {
		clear_stream();
		file = "";
	} else {
		// Cleared before the attempt: load_stream sets the name again only on success, so a failed
		// load reads back as an empty path.
		file = "";
		load_stream(path);
	}
}

Variant AudioStreamOGGVorbis::get(String p_path) const {
	if (p_path == "file") {
		return file;
	}
	return Variant();
}

void AudioStreamOGGVorbis::get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_front(PropertyInfo(Variant::STRING, "file"));
}

IAPI::PropertyHint AudioStreamOGGVorbis::get_property_hint(String p_path) const {
	if (p_path == "file") {
		return PropertyHint(PropertyHint::HINT_FILE, ".ogg", Variant(), "Set to load an OGG-Vorbis stream.");
	}
	return PropertyHint();
}

/* Stream operations */

AudioStream::Status AudioStreamOGGVorbis::get_status() const {
	return (Status)status.load(std::memory_order_relaxed);
}

String AudioStreamOGGVorbis::get_name() const {
	return "";
}

void AudioStreamOGGVorbis::set_volume(float p_volume) {
	(void)p_volume;
}

// The stream has no level of its own: poll takes it from the server's music or effects volume.
float AudioStreamOGGVorbis::get_volume() const {
	return 1.0f;
}

int AudioStreamOGGVorbis::get_length() const {
	return 0;
}

int AudioStreamOGGVorbis::get_pos() const {
	return -1;
}

unsigned int AudioStreamOGGVorbis::seek(unsigned int p_position) {
	(void)p_position;
	return 0;
}

int AudioStreamOGGVorbis::get_repeats() const {
	return repeats;
}

int AudioStreamOGGVorbis::get_BPM() const {
	return -1;
}

uint64_t AudioStreamOGGVorbis::get_BPM_sync() const {
	return 0;
}

Error AudioStreamOGGVorbis::load_stream(String p_path) {
	if (loaded) {
		clear_stream();
	}
	ERR_FAIL_COND_V(!file_access, ERR_UNAVAILABLE);
	int result;
	{
		// Keeps mix_callback out while the ring positions, channel count and rate are replaced.
		AudioServerLock lock;
		status.store(STOP);
		// set_status passes this very member as the path; p_path is a separate value, so clearing
		// the name here does not lose it.
		file = "";
		Error err = file_access->open(p_path, FileAccess::READ);
		if (err) {
			ERR_FAIL_COND_V(err, err);
		}
		result = ov_open_callbacks(file_access, &vorbis_file, nullptr, 0, callbacks);
		rb_read_pos.store(0);
		rb_write_pos.store(0);
		if (result == 0) {
			vorbis_info *info = ov_info(&vorbis_file, -1);
			channels = info ? info->channels : 0;
			rate = info ? (int)info->rate : 0;
			// A stream without channels, or a rate whose fixed-point step
			// would not fit, cannot be mixed: refuse it here.
			if (channels < 1 || rate < 1 || rate > 262143) {
				// The highest rate let through, 262143, shifted by 13 bits is 2147475456, just
				// inside a signed 32-bit integer. The error code set below sends the refusal
				// through the same switch as the decoder's own failures.
				ov_clear(&vorbis_file);
				result = OV_EBADHEADER;
			}
		}
		rb_mix_pos = 0;
	}
	if (result != 0) {
		// When opening fails, the decoder leaves its source to the caller. After the refusal
		// above, ov_clear has closed it already.
		if (file_access->is_open()) {
			file_access->close();
		}
		switch (result) {
			case OV_EREAD:
				ERR_FAIL_V(ERR_FILE_CANT_READ);
			case OV_EFAULT:
				ERR_FAIL_V(ERR_BUG);
			case OV_ENOTVORBIS:
			case OV_EVERSION:
				ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
			case OV_EBADHEADER:
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			default:
				ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
		}
	}
	file = p_path;
	repeats = 0;
	// Set only once the decoder is open, because clear_stream takes it as leave to call ov_clear.
	loaded = true;
	return OK;
}

// Buffers are made at the first play and kept until the destructor. Each is tested on its own, so
// a later call retries just the one that failed. The ring holds two samples per frame, even for a
// mono file.
bool AudioStreamOGGVorbis::make_buffers() {
	if (!decode_buffer) {
		decode_buffer = (int16_t *)Memory::alloc_static(sizeof(int16_t) * DECODE_SAMPLES, "");
	}
	if (!ring_buffer) {
		ring_buffer = (int16_t *)Memory::alloc_static(sizeof(int16_t) * RB_LEN * 2, "");
		if (ring_buffer) {
			for (int i = 0; i < RB_LEN * 2; i++) {
				ring_buffer[i] = 0;
			}
		}
	}
	return decode_buffer && ring_buffer;
}

// Callers hold the server's lock and have already cleared the decoder. Cancelling the output
// stream ends the calls to mix_callback, and a later play has to load the file again.
void AudioStreamOGGVorbis::end_stream() {
	AudioServer *server = AudioServer::get_singleton();
	if (file_access->is_open()) {
		file_access->close();
	}
	if (server) {
		server->cancel_output_stream(Method2<int *, int>(this, &AudioStreamOGGVorbis::mix_callback));
	}
	status.store(STOP);
	loaded = false;
	draining = false;
}

// Runs after ov_clear. From here on draining tells clear_stream not to clear the decoder a second
// time, and poll to wait for the ring instead of refilling it.
void AudioStreamOGGVorbis::finish_decoding(int p_write_pos) {
	if (file_access->is_open()) {
		file_access->close();
	}
	// The last frame interpolates towards silence, not towards whatever an
	// earlier turn of the ring left behind it. The slot is the writer's: the
	// mix reads it only as the neighbour of the last frame.
	ring_buffer[p_write_pos * 2] = 0;
	ring_buffer[p_write_pos * 2 + 1] = 0;
	draining = true;
	drain_read_pos = rb_read_pos.load(std::memory_order_relaxed);
	drain_stalled_seconds = 0.0f;
}

bool AudioStreamOGGVorbis::ring_played_out(int p_read_pos, int p_write_pos) const {
	AudioServer *server = AudioServer::get_singleton();
	int mix_rate = server ? server->get_stream_mix_rate() : 0;
	// Without a mix rate mix_callback returns at once, so waiting for it to empty the ring would
	// be pointless.
	if (mix_rate <= 0 || p_read_pos == p_write_pos) {
		return true;
	}
	// The mix's own bound: it advances only while a whole step fits in the
	// frames after its position.
	int64_t step = ((int64_t)rate << FRACTION_BITS) / mix_rate;
	// One frame is held back as the neighbour for interpolation. With read at 10 and write at 12,
	// one is available, enough for a step of 8192 (equal rates); with write at 11 none is, and the
	// ring counts as played out.
	int64_t available = ((p_write_pos - p_read_pos) & RING_MASK) - 1;
	return step <= 0 || (available << FRACTION_BITS) < step;
}

void AudioStreamOGGVorbis::clear_stream() {
	if (!loaded) {
		return;
	}
	{
		AudioServerLock lock;
		status.store(STOP);
		// While draining, the decoder has already been cleared by refill_ring.
		if (!draining) {
			ov_clear(&vorbis_file);
		}
		end_stream();
	}
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (loop) {
		loop->frame_process_signal.disconnect(Method1<float>(this, &AudioStreamOGGVorbis::poll));
	}
}

void AudioStreamOGGVorbis::set_status(Status p_status) {
	Status current = get_status();
	if (p_status == current) {
		return;
	}
	switch (p_status) {
		case PAUSE:
			status.store(PAUSE);
			break;
		case STOP:
			clear_stream();
			// clear_stream returns early when nothing is loaded, so the status is set here as
			// well.
			status.store(STOP);
			break;
		case PLAY: {
			ERR_FAIL_COND(!make_buffers());
			if (current == PAUSE) {
				// Pausing kept the decoder and the ring, so the sound resumes where it was.
				status.store(PLAY);
				break;
			}
			// Playing from STOP opens the file anew and starts at its beginning. On failure the
			// status remains STOP.
			if (load_stream(file) != OK) {
				return;
			}
			{
				AudioServerLock lock;
				if (lock.get()) {
					lock.get()->request_output_stream(Method2<int *, int>(this, &AudioStreamOGGVorbis::mix_callback));
				}
			}
			SceneMainLoop *loop = SceneMainLoop::get_singleton();
			if (loop) {
				// connect() refuses a second connection of the same method.
				loop->frame_process_signal.connect(Method1<float>(this, &AudioStreamOGGVorbis::poll));
			}
			// Set last, when the stream is loaded and connected. The ring is still empty, so the
			// first sound comes after the next poll.
			status.store(PLAY);
		} break;
	}
}

void AudioStreamOGGVorbis::poll(float p_frame_time) {
	if (get_status() != PLAY || !loaded || !ring_buffer) {
		return;
	}
	// Pairs with the release at the end of mix_callback: frames before this position are no longer
	// being read and may be overwritten.
	int read_pos_cache = rb_read_pos.load(std::memory_order_acquire);
	int write_pos = rb_write_pos.load(std::memory_order_relaxed);
	// One slot stays unused so that a full ring differs from an empty one. With equal positions
	// RB_LEN - 1 frames are free; with read at 2 and write at 5, three are taken and RB_LEN - 4
	// remain.
	int free_frames = (read_pos_cache - write_pos - 1) & RING_MASK;

	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		// Read before the draining branch, so a volume change still applies to the tail of the
		// sound.
		float v = get_audio_type() == MUSIC ? server->get_music_volume() : server->get_sfx_volume();
		volume_byte.store(AudioServer::volume_byte(v), std::memory_order_relaxed);
	}

	if (draining) {
		// Any movement of the mix restarts the stall clock, so a slow mix is not taken for a
		// stopped one.
		if (read_pos_cache != drain_read_pos) {
			drain_read_pos = read_pos_cache;
			drain_stalled_seconds = 0.0f;
		} else if (p_frame_time > 0.0f) {
			drain_stalled_seconds += p_frame_time;
		}
		if (ring_played_out(read_pos_cache, write_pos) || drain_stalled_seconds >= DRAIN_STALL_SECONDS) {
			AudioServerLock lock;
			end_stream();
		}
		return;
	}

	if (free_frames < MIN_FREE_FRAMES) {
		return;
	}

	// Published once the refill is whole: a mix that ran in the middle of it
	// would take only its start and leave silence in the rest of its buffer.
	rb_write_pos.store(refill_ring(read_pos_cache, write_pos, free_frames), std::memory_order_release);
}

int AudioStreamOGGVorbis::refill_ring(int p_read_pos, int p_write_pos, int p_free_frames) {
	// A looping file that reaches its end again before giving a single frame
	// would be reopened without end: it ends instead.
	bool empty_since_restart = false;
	while (p_free_frames > 0) {
		// The decode buffer is counted in samples over all channels, so more channels mean fewer
		// frames per read.
		int frames = DECODE_SAMPLES / channels;
		if (frames > p_free_frames) {
			frames = p_free_frames;
		}
		// This form of ov_read gives interleaved signed 16-bit samples and takes and returns
		// bytes, hence the factor 2. It may deliver less than asked, so the loop goes on until the
		// free space is used up.
		long bytes = ov_read(&vorbis_file, reinterpret_cast<char *>(decode_buffer), frames * channels * 2, &current_section);
		if (bytes < 0) {
			// Retrying the same broken data would report every frame forever;
			// what was decoded before it is still heard.
			ERR_PRINT("Error reading OGG Vorbis File");
			ov_clear(&vorbis_file);
			finish_decoding(p_write_pos);
			return p_write_pos;
		}
		if (bytes == 0) {
			ov_clear(&vorbis_file);
			if (file_access->is_open()) {
				file_access->close();
			}
			bool restarted = false;
			// Looping reopens the file. The write position carries on, so the first frame of the
			// new round directly follows the last one of the old.
			if (has_loop() && !empty_since_restart && file_access->open(file, FileAccess::READ) == OK) {
				if (ov_open_callbacks(file_access, &vorbis_file, nullptr, 0, callbacks) == 0) {
					vorbis_info *info = ov_info(&vorbis_file, -1);
					// A file changed under a looping stream must still fit the mix.
					if (info && info->channels == channels && info->rate == rate) {
						restarted = true;
						repeats++;
					} else {
						// Leaves the decoder cleared, as finish_decoding expects.
						ov_clear(&vorbis_file);
					}
				}
			}
			if (!restarted) {
				finish_decoding(p_write_pos);
				return p_write_pos;
			}
			empty_since_restart = true;
			continue;
		}
		// For stereo, 4096 bytes are 1024 frames.
		int got = (int)(bytes / channels / 2);
		if (got > 0) {
			empty_since_restart = false;
		}
		const int16_t *src = decode_buffer;
		for (int i = 0; i < got; i++) {
			int16_t left = src[0];
			// Mono is doubled to both sides. Of more than two channels the first two are used and
			// the step below skips the rest.
			int16_t right = channels > 1 ? src[1] : src[0];
			src += channels;
			ring_buffer[p_write_pos * 2] = left;
			ring_buffer[p_write_pos * 2 + 1] = right;
			p_write_pos = (p_write_pos + 1) & RING_MASK;
			// Meeting the read position would make a full ring look empty. The limit on frames
			// keeps one slot between them, so this is only a guard.
			if (p_write_pos == p_read_pos) {
				ERR_PRINT("Condition ' rb_write_pos==p_read_pos ' failed.");
				return p_write_pos;
			}
		}
		p_free_frames -= got;
	}
	return p_write_pos;
}

void AudioStreamOGGVorbis::mix_callback(int *p_buffer, int p_frames) {
	if (get_status() != PLAY || p_frames <= 0 || !ring_buffer) {
		return;
	}
	// Pairs with the release in poll, so every frame before this position is completely written.
	int write_pos = rb_write_pos.load(std::memory_order_acquire);
	AudioServer *server = AudioServer::get_singleton();
	int mix_rate = server ? server->get_stream_mix_rate() : 0;
	if (mix_rate <= 0) {
		return;
	}
	// The distance in the file per output frame, in 1/8192 of a frame: 22050 played at 44100 gives
	// 4096, half a frame.
	int64_t step = ((int64_t)rate << FRACTION_BITS) / mix_rate;
	int read_pos = rb_read_pos.load(std::memory_order_relaxed);
	if (write_pos == read_pos || step <= 0) {
		return;
	}
	int64_t available = ((write_pos - read_pos) & RING_MASK) - 1;
	// With read at 10 and write at 110, 99 frames are available, which at a step of 4096 make 198
	// output frames. If that is fewer than asked, the rest of the buffer is left as it was.
	int64_t n = (available << FRACTION_BITS) / step;
	if (n > p_frames) {
		n = p_frames;
	}
	int vol = volume_byte.load(std::memory_order_relaxed);
	int32_t pos = rb_mix_pos;
	for (int64_t i = 0; i < n; i++) {
		// The mask wraps the position at the ring's end and keeps the fraction: 16383.5 plus one
		// frame becomes 0.5.
		pos = (int32_t)((pos + step) & MIX_POS_MASK);
		int index = pos >> FRACTION_BITS;
		int fraction = pos & ((1 << FRACTION_BITS) - 1);
		int next = (index + 1) & RING_MASK;
		for (int c = 0; c < 2; c++) {
			int a = ring_buffer[index * 2 + c];
			int b = ring_buffer[next * 2 + c];
			// Halfway between 100 and 200 the fraction is 4096, giving 100 + 50. The largest
			// difference, 65535 * 8191, still fits in 32 bits.
			int value = a + (((b - a) * fraction) >> FRACTION_BITS);
			// Added, not assigned, since the buffer already holds the other sounds. At volume byte
			// 255 this meets the server's scale of v * 255.
			p_buffer[i * 2 + c] += value * vol;
		}
	}
	// The fraction is kept between mixes, so the next buffer continues without a jump.
	rb_mix_pos = pos;
	// Published after the loop, so that poll cannot refill frames this mix was still reading.
	rb_read_pos.store(pos >> FRACTION_BITS, std::memory_order_release);
}

AudioStreamOGGVorbis::AudioStreamOGGVorbis() :
		file_access(FileAccess::create()),
		decode_buffer(nullptr),
		ring_buffer(nullptr),
		rb_read_pos(0),
		rb_write_pos(0),
		rb_mix_pos(0),
		loaded(false),
		status(STOP),
		channels(0),
		rate(0),
		current_section(0),
		repeats(0),
		volume_byte(255),
		draining(false),
		drain_read_pos(0),
		drain_stalled_seconds(0.0f) {
	// The decoder's C interface takes plain functions, so these are static and receive file_access
	// as their source pointer.
	callbacks.read_func = _read_func;
	callbacks.seek_func = _seek_func;
	callbacks.close_func = _close_func;
	callbacks.tell_func = _tell_func;
}

AudioStreamOGGVorbis::~AudioStreamOGGVorbis() {
	// Has to come first: it disconnects mix_callback, which reads the ring, and closes the file
	// through file_access, and both are released below.
	clear_stream();
	if (file_access) {
		memdelete(file_access);
	}
	if (decode_buffer) {
		Memory::free_static(decode_buffer);
	}
	if (ring_buffer) {
		Memory::free_static(ring_buffer);
	}
}
