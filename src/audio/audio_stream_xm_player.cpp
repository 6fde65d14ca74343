// AudioStreamXM: the replayer: ticks, rows and orders, note triggering, periods and frequencies, and the hand-over of every channel to its mixer voice.
#include "audio/audio_stream_xm.h"

#include <cstring>

#include "audio/audio_mixer.h"
#include "audio/audio_server_lock.h"

// floor(535232 * 2^(-i/768)), 535232 being 8363 * 64.
const uint32_t AudioStreamXM::xm_linear_frequency_table[768] = {
	535232, 534749, 534266, 533784, 533303, 532822, 532341, 531861, 531381, 530902, 530423, 529944,
	529466, 528988, 528511, 528034, 527558, 527082, 526607, 526131, 525657, 525183, 524709, 524236,
	523763, 523290, 522818, 522346, 521875, 521404, 520934, 520464, 519994, 519525, 519057, 518588,
	518121, 517653, 517186, 516720, 516253, 515788, 515322, 514858, 514393, 513929, 513465, 513002,
	512539, 512077, 511615, 511154, 510692, 510232, 509771, 509312, 508852, 508393, 507934, 507476,
	507018, 506561, 506104, 505647, 505191, 504735, 504280, 503825, 503371, 502917, 502463, 502010,
	501557, 501104, 500652, 500201, 499749, 499298, 498848, 498398, 497948, 497499, 497050, 496602,
	496154, 495706, 495259, 494812, 494366, 493920, 493474, 493029, 492585, 492140, 491696, 491253,
	490809, 490367, 489924, 489482, 489041, 488600, 488159, 487718, 487278, 486839, 486400, 485961,
	485522, 485084, 484647, 484210, 483773, 483336, 482900, 482465, 482029, 481595, 481160, 480726,
	480292, 479859, 479426, 478994, 478562, 478130, 477699, 477268, 476837, 476407, 475977, 475548,
	475119, 474690, 474262, 473834, 473407, 472979, 472553, 472126, 471701, 471275, 470850, 470425,
	470001, 469577, 469153, 468730, 468307, 467884, 467462, 467041, 466619, 466198, 465778, 465358,
	464938, 464518, 464099, 463681, 463262, 462844, 462427, 462010, 461593, 461177, 460760, 460345,
	459930, 459515, 459100, 458686, 458272, 457859, 457446, 457033, 456621, 456209, 455797, 455386,
	454975, 454565, 454155, 453745, 453336, 452927, 452518, 452110, 451702, 451294, 450887, 450481,
	450074, 449668, 449262, 448857, 448452, 448048, 447644, 447240, 446836, 446433, 446030, 445628,
	445226, 444824, 444423, 444022, 443622, 443221, 442821, 442422, 442023, 441624, 441226, 440828,
	440430, 440033, 439636, 439239, 438843, 438447, 438051, 437656, 437261, 436867, 436473, 436079,
	435686, 435293, 434900, 434508, 434116, 433724, 433333, 432942, 432551, 432161, 431771, 431382,
	430992, 430604, 430215, 429827, 429439, 429052, 428665, 428278, 427892, 427506, 427120, 426735,
	426350, 425965, 425581, 425197, 424813, 424430, 424047, 423665, 423283, 422901, 422519, 422138,
	421757, 421377, 420997, 420617, 420237, 419858, 419479, 419101, 418723, 418345, 417968, 417591,
	417214, 416838, 416462, 416086, 415711, 415336, 414961, 414586, 414212, 413839, 413465, 413092,
	412720, 412347, 411975, 411604, 411232, 410862, 410491, 410121, 409751, 409381, 409012, 408643,
	408274, 407906, 407538, 407170, 406803, 406436, 406069, 405703, 405337, 404971, 404606, 404241,
	403876, 403512, 403148, 402784, 402421, 402058, 401695, 401333, 400970, 400609, 400247, 399886,
	399525, 399165, 398805, 398445, 398086, 397727, 397368, 397009, 396651, 396293, 395936, 395579,
	395222, 394865, 394509, 394153, 393798, 393442, 393087, 392733, 392378, 392024, 391671, 391317,
	390964, 390612, 390259, 389907, 389556, 389204, 388853, 388502, 388152, 387802, 387452, 387102,
	386753, 386404, 386056, 385707, 385359, 385012, 384664, 384317, 383971, 383624, 383278, 382932,
	382587, 382242, 381897, 381552, 381208, 380864, 380521, 380177, 379834, 379492, 379149, 378807,
	378466, 378124, 377783, 377442, 377102, 376762, 376422, 376082, 375743, 375404, 375065, 374727,
	374389, 374051, 373714, 373377, 373040, 372703, 372367, 372031, 371695, 371360, 371025, 370690,
	370356, 370022, 369688, 369355, 369021, 368688, 368356, 368023, 367691, 367360, 367028, 366697,
	366366, 366036, 365706, 365376, 365046, 364717, 364388, 364059, 363731, 363403, 363075, 362747,
	362420, 362093, 361766, 361440, 361114, 360788, 360463, 360137, 359813, 359488, 359164, 358840,
	358516, 358193, 357869, 357547, 357224, 356902, 356580, 356258, 355937, 355616, 355295, 354974,
	354654, 354334, 354014, 353695, 353376, 353057, 352739, 352420, 352103, 351785, 351468, 351150,
	350834, 350517, 350201, 349885, 349569, 349254, 348939, 348624, 348310, 347995, 347682, 347368,
	347055, 346741, 346429, 346116, 345804, 345492, 345180, 344869, 344558, 344247, 343936, 343626,
	343316, 343006, 342697, 342388, 342079, 341770, 341462, 341154, 340846, 340539, 340231, 339924,
	339618, 339311, 339005, 338700, 338394, 338089, 337784, 337479, 337175, 336870, 336566, 336263,
	335959, 335656, 335354, 335051, 334749, 334447, 334145, 333844, 333542, 333242, 332941, 332641,
	332341, 332041, 331741, 331442, 331143, 330844, 330546, 330247, 329950, 329652, 329355, 329057,
	328761, 328464, 328168, 327872, 327576, 327280, 326985, 326690, 326395, 326101, 325807, 325513,
	325219, 324926, 324633, 324340, 324047, 323755, 323463, 323171, 322879, 322588, 322297, 322006,
	321716, 321426, 321136, 320846, 320557, 320267, 319978, 319690, 319401, 319113, 318825, 318538,
	318250, 317963, 317676, 317390, 317103, 316817, 316532, 316246, 315961, 315676, 315391, 315106,
	314822, 314538, 314254, 313971, 313688, 313405, 313122, 312839, 312557, 312275, 311994, 311712,
	311431, 311150, 310869, 310589, 310309, 310029, 309749, 309470, 309190, 308911, 308633, 308354,
	308076, 307798, 307521, 307243, 306966, 306689, 306412, 306136, 305860, 305584, 305308, 305033,
	304758, 304483, 304208, 303934, 303659, 303385, 303112, 302838, 302565, 302292, 302019, 301747,
	301475, 301203, 300931, 300660, 300388, 300117, 299847, 299576, 299306, 299036, 298766, 298497,
	298227, 297958, 297689, 297421, 297153, 296884, 296617, 296349, 296082, 295815, 295548, 295281,
	295015, 294749, 294483, 294217, 293952, 293686, 293421, 293157, 292892, 292628, 292364, 292100,
	291837, 291574, 291311, 291048, 290785, 290523, 290261, 289999, 289737, 289476, 289215, 288954,
	288693, 288433, 288173, 287913, 287653, 287393, 287134, 286875, 286616, 286358, 286099, 285841,
	285583, 285326, 285068, 284811, 284554, 284298, 284041, 283785, 283529, 283273, 283017, 282762,
	282507, 282252, 281998, 281743, 281489, 281235, 280981, 280728, 280475, 280222, 279969, 279716,
	279464, 279212, 278960, 278708, 278457, 278206, 277955, 277704, 277453, 277203, 276953, 276703,
	276453, 276204, 275955, 275706, 275457, 275209, 274960, 274712, 274465, 274217, 273970, 273722,
	273476, 273229, 272982, 272736, 272490, 272244, 271999, 271753, 271508, 271263, 271018, 270774,
	270530, 270286, 270042, 269798, 269555, 269312, 269069, 268826, 268583, 268341, 268099, 267857,
};

// The XM format's Amiga periods: 12 semitones of 8 finetune steps, then the
// next C for the last interpolation, then padding.
const uint16_t AudioStreamXM::xm_amiga_period_table[104] = {
	907, 900, 894, 887, 881, 875, 868, 862,
	856, 850, 844, 838, 832, 826, 820, 814,
	808, 802, 796, 791, 785, 779, 774, 768,
	762, 757, 752, 746, 741, 736, 730, 725,
	720, 715, 709, 704, 699, 694, 689, 684,
	678, 675, 670, 665, 660, 655, 651, 646,
	640, 636, 632, 628, 623, 619, 614, 610,
	604, 601, 597, 592, 588, 584, 580, 575,
	570, 567, 563, 559, 555, 551, 547, 543,
	538, 535, 532, 528, 524, 520, 516, 513,
	508, 505, 502, 498, 494, 491, 487, 484,
	480, 477, 474, 470, 467, 463, 460, 457,
	454, 0, 0, 0, 0, 0, 0, 0
};

namespace {

// Used when the player's tempo is zero, which would otherwise be a division by zero in tick_usec.
const int DEFAULT_BPM = 125;

int clamp_int(int p_value, int p_min, int p_max) {
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

} // namespace

// A tick lasts 2.5 seconds divided by the tempo: 125 gives 20000 microseconds.
int AudioStreamXM::tick_usec() const {
	int bpm = player->bpm ? player->bpm : DEFAULT_BPM;
	return 2500000 / bpm;
}

/* Periods and frequencies */

int AudioStreamXM::xm_player_get_linear_period(short p_note, signed char p_finetune) {
	// A semitone is 64 units and an octave 768, and higher notes have smaller periods. Note 49
	// without finetune gives 7744 - 3136 = 4608. Notes high enough to go below zero are held at 0.
	int period = 7744 - 64 * p_note - p_finetune / 2;
	return period < 0 ? 0 : period;
}

// Gives the period in the units the song's flag selects, so its result belongs with
// xm_player_get_frequency, which tests the same flag. In the Amiga case, note 49 has semitone 1
// and octave 4: entry 8 is 856, and 2 * ((16 * 856) >> 4) is 1712.
int AudioStreamXM::xm_player_get_period(short p_note, signed char p_finetune) {
	if (player->song && (player->song->flags & XM_Song::FLAG_LINEAR)) {
		return xm_player_get_linear_period(p_note, p_finetune);
	}
	int note = p_note;
	int fine = p_finetune;
	// A negative finetune is counted up from the semitone below, so the table index only ever
	// moves forward: note 49 at -16 becomes note 48 at 112.
	if (fine < 0) {
		fine += 128;
		note -= 1;
	}
	// Notes below zero keep semitone and octave 0, which keeps the table index and the shift from
	// going negative.
	int semitone = 0, octave = 0;
	if (note >= 0) {
		semitone = note % 12;
		octave = note / 12;
	}
	// The highest index is 11 * 8 + 7 = 95, so the neighbour read below is at most entry 96, the
	// extra C.
	int i = semitone * 8 + fine / 16;
	int p0 = xm_amiga_period_table[i];
	int p1 = xm_amiga_period_table[i + 1];
	// floor of a possibly negative product: p1 - p0 is never positive.
	int num = (fine & 15) * (p1 - p0);
	// Plain division would round towards zero. Between 907 and 900 at a fraction of 8, the product
	// is -56, which floors to -4 and gives 903.
	int p = p0 + (num >= 0 ? num / 16 : -((-num + 15) / 16));
	if (octave >= 31) {
		return 0;
	}
	return 2 * ((16 * p) >> octave);
}

// The remainder picks a place within the octave, and each whole 768 halves the frequency: 4608 is
// six octaves down from entry 0, and 535232 >> 6 is 8363.
unsigned int AudioStreamXM::xm_player_get_linear_frequency(int p_period) {
	if (p_period < 0) {
		p_period = 0;
	}
	int shift = p_period / 768;
	// A period this long is far below hearing; the shift would leave 32 bits.
	if (shift >= 32) {
		return 0;
	}
	return xm_linear_frequency_table[p_period % 768] >> shift;
}

unsigned int AudioStreamXM::xm_player_get_frequency(int p_period) {
	if (player->song && (player->song->flags & XM_Song::FLAG_LINEAR)) {
		return xm_player_get_linear_frequency(p_period);
	}
	// Period 1712 gives 8363 Hz, the same as 4608 on the linear scale. Periods below 1 count as 1,
	// so the divisor is never zero.
	return 14317456u / (unsigned int)(p_period < 1 ? 1 : p_period);
}

/* Player */

void AudioStreamXM::xm_player_reset() {
	memset(player->channels, 0, sizeof(player->channels));
	// Voice ids are forgotten here without stopping the voices. Whoever wants silence has to call
	// clear_all_voices before the reset, while the ids are still known.
	for (int i = 0; i < XM_PlayerData::MAX_CHANNELS; i++) {
		player->channels[i].panning = 32;
		player->channels[i].voice = AUDIO_VOICE_INVALID_ID;
	}
	XM_Song *s = player->song;
	player->speed = s ? s->speed : 5;
	player->bpm = s ? s->bpm : 120;
	player->current_order = 0;
	player->current_row = 0;
	player->pattern_delay = 0;
	// Starting at a full count makes the first processed tick read row 0 at once instead of
	// waiting a row's length.
	player->tick = player->speed;
	player->current_pattern = s ? s->order_table[0] : 0;
	player->jump_pending = false;
	player->jump_order = 0;
	player->jump_row = 0;
	player->active = false;
	player->global_volume = 64;
	memset(player->reader_cache, 0, sizeof(player->reader_cache));
	// With no pattern remembered, the first cell request of a pattern that has data sees a change
	// and resets the reader properly.
	player->reader_pattern = nullptr;
	player->reader_position = 0;
	player->reader_row = 0;
	player->reader_channel = 0;
	player->last_request_row = 0;
	player->last_request_channel = 0;
}

void AudioStreamXM::xm_player_stop() {
	AudioServerLock lock;
	xm_player_reset();
}

// Always starts from the first order. The player becomes active last, after the state is reset,
// and without a song nothing happens.
void AudioStreamXM::xm_player_play() {
	if (!player->song) {
		return;
	}
	xm_player_stop();
	AudioServerLock lock;
	xm_player_reset();
	player->active = true;
}

// Runs one tick. On the first tick of a row it takes a pending jump, reads the row's notes and
// moves the position on; on every tick it then runs effects and envelopes and passes the result to
// the mixer, in that order, so the voices get this tick's values.
void AudioStreamXM::xm_player_process_tick() {
	XM_Song *s = player->song;
	if (!s || !player->active) {
		return;
	}
	// A row lasts speed plus pattern_delay ticks; with speed 6 and no delay, ticks 0 to 5 belong
	// to it. The delay counts for a single row and is cleared here.
	if (player->tick >= player->speed + player->pattern_delay) {
		player->tick = 0;
		player->pattern_delay = 0;
		if (player->jump_pending) {
			// A jump replaces the position already advanced after the previous row. One aimed past
			// the song's end is dropped, and play goes on from the advanced position.
			if (player->jump_order < s->song_length) {
				player->current_order = player->jump_order;
				player->current_pattern = s->order_table[player->jump_order];
				// A break past the end of the next pattern starts it from its first row.
				int length = xm_player_get_pattern_length((unsigned char)player->current_pattern);
				player->current_row = player->jump_row < length ? player->jump_row : 0;
			}
			player->jump_pending = false;
			player->jump_row = 0;
		}
		xm_process_notes();
		// The position moves on as soon as the row is read, so for the rest of the row
		// current_row, and at a pattern's end the order too, name what comes next.
		player->current_row++;
		if (player->current_row >= xm_player_get_pattern_length((unsigned char)player->current_pattern)) {
			player->current_row = 0;
			player->current_order++;
			if (player->current_order >= s->song_length) {
				// The restart position is tested again here, since an order list of another length
				// would make it an invalid index.
				player->current_order = s->restart_position < s->song_length ? s->restart_position : 0;
			}
			player->current_pattern = s->order_table[player->current_order & 255];
		}
	}
	xm_player_process_effects_and_envelopes();
	xm_player_update_mixer();
	player->tick++;
	// Any move to a lower order counts as a repeat, through a restart or a backward jump. As the
	// order advances when the last row is read, the count rises at the start of that row.
	if (player->current_order < last_order) {
		repeats++;
	}
	last_order = player->current_order;
}

// Sets a channel up for a new note but opens no voice. If the instrument or its sample is missing
// it returns before changing anything, so the channel carries on as it was. Callers pass notes
// from 1 to 96, which the map index relies on.
void AudioStreamXM::start_note(XM_Channel *p_channel, uint8_t p_note, uint8_t p_instrument) {
	XM_Song *s = player->song;
	if (p_instrument >= s->instrument_count || !s->instruments || !s->instruments[p_instrument]) {
		return;
	}
	XM_Instrument *ins = s->instruments[p_instrument];
	// Notes count from 1. Note 50 is entry 49, the high half of byte 24.
	int entry = p_note - 1;
	uint8_t byte = ins->note_sample_map[entry / 2];
	uint8_t index = (entry & 1) ? (byte >> 4) : (byte & 15);
	if (index >= ins->sample_count || ins->samples[index].sample_id == -1) {
		return;
	}
	XM_Sample *smp = &ins->samples[index];
	uint8_t previous_index = p_channel->sample_index;
	p_channel->note_triggered = true;
	p_channel->released = false;
	p_channel->last_note = p_note;
	p_channel->last_instrument = p_instrument;
	p_channel->current_instrument = ins;
	p_channel->sample_index = index;
	p_channel->current_sample = smp;
	p_channel->real_note = (int16_t)(p_note + smp->relative_note);
	p_channel->finetune = smp->finetune;
	xm_player_envelope_reset(&p_channel->volume_envelope_state);
	xm_player_envelope_reset(&p_channel->panning_envelope_state);
	p_channel->old_period = p_channel->period;
	p_channel->period = xm_player_get_period(p_channel->real_note, p_channel->finetune);
	// The earlier period survives in old_period only when the sample number is unchanged and there
	// was a period before; otherwise both start equal.
	if (index != previous_index || p_channel->old_period == 0) {
		p_channel->old_period = p_channel->period;
	}
	p_channel->volume = smp->volume > 64 ? 64 : smp->volume;
	p_channel->panning = smp->panning;
	// The voice is allocated later, in xm_player_update_mixer, once this tick's effects have run,
	// so a note delay in force by then holds it back.
	p_channel->start_voice = true;
	p_channel->sample_offset = 0;
	p_channel->active = true;
	p_channel->fade_volume = 65535;
}

// Reads the current row for each channel of the song and applies it: note first, then volume
// column, then effect. The order matters, because start_note loads the sample's own volume and
// panning and the volume column must be able to override them.
void AudioStreamXM::xm_process_notes() {
	XM_Song *s = player->song;
	int channels = (s->flags & XM_Song::CHANNEL_MASK) + 1;
	int row = player->current_row;
	for (int c = 0; c < channels; c++) {
		XM_Channel *ch = &player->channels[c];
		XM_Note cell = row < 256 ? xm_player_decompress_note((unsigned char)row, (unsigned char)c) : xm_empty_note;
		ch->note_triggered = false;
		// 255 means the cell names no instrument. An unknown instrument drops the note, while the
		// volume column and effect below still apply.
		bool instrument_ok = cell.instrument == 255 ||
				(cell.instrument < s->instrument_count && s->instruments && s->instruments[cell.instrument]);
		if (!instrument_ok) {
			// the row's note is dropped
		} else if (cell.note >= 98 && cell.note <= 254) {
			// dropped
		} else if (cell.note == 255) {
			// An instrument without a note plays the channel's last note again with it, unless the
			// channel is already sounding that instrument.
			if (cell.instrument != 255 && !(ch->active && cell.instrument == ch->last_instrument) && ch->last_note != 255 &&
					ch->last_note >= 1 && ch->last_note <= 96) {
				start_note(ch, ch->last_note, cell.instrument);
			}
		} else if (cell.note == 97) {
			if (ch->active && ch->current_instrument) {
				// With a volume envelope, key off starts the release and lets the channel run on;
				// without one, the channel ends at once.
				if (ch->current_instrument->volume_envelope.flags & XM_Envelope::FLAG_ON) {
					ch->released = true;
				} else {
					ch->active = false;
				}
			}
		} else if (cell.note >= 1) {
			// A note without an instrument uses the channel's last one.
			uint8_t instrument = cell.instrument != 255 ? cell.instrument : ch->last_instrument;
			if (instrument != 255) {
				start_note(ch, cell.note, instrument);
			}
		}
		ch->volume_column_effect = 0;
		uint8_t v = cell.volume;
		// 0x10 to 0x50 set the volume from 0 to 64, so 0x30 is 32. 0xC0 to 0xCF set the panning in
		// steps of 16, so 0xC8 is 128. The other values above 0x50 are kept as an effect.
		if (v >= 0x10 && v <= 0x50) {
			ch->volume = (uint8_t)(v - 0x10);
		} else if (v >= 0xC0 && v <= 0xCF) {
			ch->panning = (uint8_t)((v & 15) * 16);
		} else if (v >= 0x51) {
			ch->volume_column_effect = v;
		}
		ch->effect = cell.effect;
		ch->parameter = cell.parameter;
		ch->note_delay = 0;
	}
}

// Carries the state of each song channel over to its mixer voice: it stops the voices of ended
// channels, opens those of new notes and sets volume, panning and speed on the rest. A channel
// whose voice could not be had, or has finished, is made inactive.
void AudioStreamXM::xm_player_update_mixer() {
	XM_Song *s = player->song;
	int channels = (s->flags & XM_Song::CHANNEL_MASK) + 1;
	for (int c = 0; c < channels; c++) {
		XM_Channel *ch = &player->channels[c];
		if (!ch->active) {
			if (ch->voice != AUDIO_VOICE_INVALID_ID && mixer && mixer->is_voice_active(ch->voice)) {
				mixer->voice_stop(ch->voice);
			}
			ch->voice = AUDIO_VOICE_INVALID_ID;
			continue;
		}
		// A waiting channel is left out completely, its pending start included, and its old voice
		// keeps sounding as last set. A delay of 3 passes over three ticks and starts the note on
		// the fourth.
		if (ch->note_delay > 0) {
			ch->note_delay--;
			continue;
		}
		if (!mixer) {
			ch->active = false;
			continue;
		}
		if (ch->start_voice) {
			// The old voice is stopped first, since its id is about to be overwritten and could
			// not be reached afterwards.
			if (ch->voice != AUDIO_VOICE_INVALID_ID) {
				mixer->voice_stop(ch->voice);
			}
			ch->voice = mixer->voice_alloc(ch->current_sample ? ch->current_sample->sample_id : -1, ch->sample_offset);
			ch->start_voice = false;
		}
		if (ch->voice == AUDIO_VOICE_INVALID_ID || !mixer->is_voice_active(ch->voice)) {
			ch->active = false;
			continue;
		}
		XM_Instrument *ins = ch->current_instrument;
		// Brings the 0 to 64 range to 0 to 255, so 32 becomes 127. The offset can carry the sum
		// outside the range: below zero is caught here, above 255 by the clamp at the hand-over.
		int v = (ch->volume + ch->volume_offset) * 255 / 64;
		if (v < 0) {
			v = 0;
		}
		if (ins && (ins->volume_envelope.flags & XM_Envelope::FLAG_ON)) {
			v = v * ch->volume_envelope_state.value / 64;
			if (ch->released) {
				// Counts the release down each tick. A fadeout above 4095, or one not smaller than
				// what is left, ends it at once; a fadeout of 1024 takes 64 ticks from 65535.
				if (ins->fadeout > 4095 || ins->fadeout >= ch->fade_volume) {
					ch->fade_volume = 0;
				} else {
					ch->fade_volume = (uint16_t)(ch->fade_volume - ins->fadeout);
				}
				if (ch->fade_volume == 0) {
					// This tick's values are still sent; the next call finds the channel inactive
					// and stops its voice.
					ch->active = false;
				}
			}
		}
		// 16384 is 64 * 256, so a global volume of 64 with a stream volume of 256 leaves v
		// unchanged. The product is formed in 64 bits to keep it from overflowing.
		int final_volume = (int)((int64_t)v * player->global_volume * stream_volume / 16384);
		mixer->voice_set_volume(ch->voice, (unsigned char)clamp_int(final_volume, 0, 255));

		int p = ch->panning;
		if (ins && (ins->panning_envelope.flags & XM_Envelope::FLAG_ON)) {
			// The envelope can move the panning only as far as the nearer edge. At panning 192 the
			// spread is 64, so values 0 and 64 reach 128 and 256, and the clamp brings the latter
			// to 255.
			int spread = 128 - (p - 128 < 0 ? 128 - p : p - 128);
			p = p + (ch->panning_envelope_state.value - 32) * spread / 32;
		}
		mixer->voice_set_pan(ch->voice, (unsigned char)clamp_int(p, 0, 255), 127);
		mixer->voice_set_speed(ch->voice, xm_player_get_frequency(ch->period + ch->period_offset));
	}
	// Set after the effects have run, so a tempo in force by now already decides the length of
	// this tick.
	tick_remaining_usec = tick_usec();
}

// Goes through the full channel array rather than the song's channel count, so no voice is missed
// when the song has changed to one with fewer channels. It needs the ids that xm_player_reset
// wipes, so it has to come before it.
void AudioStreamXM::clear_all_voices() {
	AudioServerLock lock;
	for (int i = 0; i < XM_PlayerData::MAX_CHANNELS; i++) {
		XM_Channel *ch = &player->channels[i];
		// Also a channel that went inactive on its last tick: its voice may still sound.
		if (ch->voice != AUDIO_VOICE_INVALID_ID && mixer) {
			mixer->voice_stop(ch->voice);
		}
		ch->voice = AUDIO_VOICE_INVALID_ID;
		ch->active = false;
	}
}
