// AudioStreamXM: each tick's volume-column and effect-column commands, the vibrato and tremolo oscillators, portamento and the envelope stepper.
#include "audio/audio_stream_xm.h"

// Turns the commands held in each channel into changes of that channel's state, once per tick.
// xm_player_process_effects_and_envelopes() is the entry: for each channel of the song it clears
// the per-tick offsets, runs the volume column, then the effect column, and then steps the
// envelopes. Nothing here touches a voice; results stay in fields such as period, period_offset,
// volume, panning and start_voice. Jumps, speed, tempo, pattern delay and global volume go to the
// shared player record, so there a later channel can override an earlier one. player->tick decides
// most behaviour: tick 0 sets values up, and later ticks slide them.
const uint8_t AudioStreamXM::xm_fx_4_and_7_table[32] = {
	0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
	255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97, 74, 49, 24
};

namespace {

// Effects 0 to 15 are the XM hex digits; above that the numbers continue through the alphabet, so
// G is 16, H 17, K 20 and P 25. A number without an entry, such as 255 for no effect, reaches the
// default case and does nothing.
enum {
	FX_ARPEGGIO = 0,
	FX_PORTA_UP = 1,
	FX_PORTA_DOWN = 2,
	FX_TONE_PORTA = 3,
	FX_VIBRATO = 4,
	FX_TONE_PORTA_VOLUME_SLIDE = 5,
	FX_VIBRATO_VOLUME_SLIDE = 6,
	FX_TREMOLO = 7,
	FX_SET_PANNING = 8,
	FX_SAMPLE_OFFSET = 9,
	FX_VOLUME_SLIDE = 10,
	FX_POSITION_JUMP = 11,
	FX_SET_VOLUME = 12,
	FX_PATTERN_BREAK = 13,
	FX_EXTENDED = 14,
	FX_SET_SPEED = 15,
	FX_SET_GLOBAL_VOLUME = 16,
	FX_GLOBAL_VOLUME_SLIDE = 17,
	FX_KEY_OFF = 20,
	FX_PANNING_SLIDE = 25,
};

// Portamento never clamps a period to its audible range (0 or below ends the
// note), but it must not run an int out of range over hours of sliding.
const int PERIOD_LIMIT = 1 << 24;

// The largest step passed in is 4 * 255 = 1020, so a period sliding up is clamped long before the
// sum could overflow.
int slide_period(int p_period, int p_delta) {
	int period = p_period + p_delta;
	return period > PERIOD_LIMIT ? PERIOD_LIMIT : period;
}

// A parameter of 0 means "repeat the last nonzero one". Until a nonzero value has been stored the
// memory yields 0 and the slide does nothing.
uint8_t remembered(uint8_t p_value, uint8_t &r_memory) {
	if (p_value) {
		r_memory = p_value;
	}
	return r_memory;
}

// A nonzero x raises the value by x up to p_max, else y lowers it by y down to 0.
uint8_t nibble_slide(uint8_t p_value, uint8_t p_parameter, int p_max) {
	// Worked out in an int so that 2 - 5 is seen as -3 and clamped to 0; in a byte it would wrap
	// to 253.
	int v = p_value;
	if (p_parameter >> 4) {
		v += p_parameter >> 4;
	} else {
		v -= p_parameter & 15;
	}
	return (uint8_t)(v < 0 ? 0 : (v > p_max ? p_max : v));
}

// The oscillator's value for a position: sine table, square, ramp or nothing.
int waveform_value(int8_t p_position, uint8_t p_waveform) {
	// Positions run from -128 to 127, four to a table entry, with negative ones rounded away from
	// zero. Both 64 and -64 give index 16, the sine's peak of 255. The mask brings -128, whose
	// quarter is -32, back to index 0, inside the 32-entry table.
	int quarter = p_position >= 0 ? p_position / 4 : -((-p_position + 3) / 4);
	int idx = (quarter < 0 ? -quarter : quarter) & 31;
	switch (p_waveform) {
		case 0:
			// The table holds only half a wave, all positive. The caller adds the value for
			// positions from 0 up and subtracts it for negative ones, which makes the other half.
			return AudioStreamXM::xm_fx_4_and_7_table[idx];
		case 1:
			return 255;
		case 2:
			return p_position >= 0 ? idx * 8 : 255 - idx * 8;
		default:
			return 0;
	}
}

} // namespace

void AudioStreamXM::xm_player_envelope_reset(XM_EnvelopeProcess *p_state) {
	p_state->tick = 0;
	p_state->point = 0;
	p_state->value = 0;
	p_state->finished = false;
}

void AudioStreamXM::xm_player_do_vibrato(XM_Channel *p_channel) {
	int v = waveform_value(p_channel->vibrato_position, p_channel->vibrato_waveform);
	int d = v * p_channel->vibrato_depth / 32;
	// Added rather than assigned, because both columns may contribute in one tick. The period
	// itself stays untouched, so the pitch returns by itself when the vibrato ends. At full depth,
	// 255 * 15 / 32 gives a swing of 119.
	p_channel->period_offset += p_channel->vibrato_position >= 0 ? d : -d;
	if (player->tick != 0) {
		// The wrap is what closes the cycle: 120 + 16 = 136 becomes -120, the start of the
		// negative half.
		p_channel->vibrato_position = (int8_t)(uint8_t)(p_channel->vibrato_position + p_channel->vibrato_speed);
	}
}

void AudioStreamXM::xm_player_do_tremolo(XM_Channel *p_channel) {
	int v = waveform_value(p_channel->tremolo_position, p_channel->tremolo_waveform);
	int d = v * p_channel->tremolo_depth / 128;
	p_channel->volume_offset = (int16_t)(p_channel->volume_offset + (p_channel->tremolo_position >= 0 ? d : -d));
	if (player->tick != 0) {
		p_channel->tremolo_position = (int8_t)(uint8_t)(p_channel->tremolo_position + p_channel->tremolo_speed);
	}
}

// Makes the row's new note the goal of the slide instead of a fresh start: its period becomes the
// target, the old period goes back in, and the voice is not restarted. It must run before
// xm_player_do_tone_porta(), which needs the target.
void AudioStreamXM::xm_player_tone_porta_start(XM_Channel *p_channel) {
	if (player->tick == 0 && p_channel->note_triggered) {
		p_channel->porta_target_period = p_channel->period;
		p_channel->start_voice = false;
		p_channel->period = p_channel->old_period;
	}
}

void AudioStreamXM::xm_player_do_tone_porta(XM_Channel *p_channel) {
	if (player->tick == 0) {
		return;
	}
	int target = p_channel->porta_target_period;
	if (target == 0 || target == p_channel->period) {
		return;
	}
	int step = 4 * p_channel->tone_porta_speed;
	int distance = p_channel->period - target;
	// Lands exactly on the target instead of swinging around it. From 1000 to 950 at speed 5 the
	// step is 20, so the period goes 980, 960, 950.
	if ((distance < 0 ? -distance : distance) < step) {
		p_channel->period = target;
	} else {
		p_channel->period += distance > 0 ? -step : step;
	}
}

void AudioStreamXM::xm_player_do_volume_slide_up(XM_Channel *p_channel, unsigned char p_amount) {
	int v = p_channel->volume + p_amount;
	p_channel->volume = (uint8_t)(v > 64 ? 64 : v);
}

void AudioStreamXM::xm_player_do_volume_slide_down(XM_Channel *p_channel, unsigned char p_amount) {
	int v = p_channel->volume - p_amount;
	p_channel->volume = (uint8_t)(v < 0 ? 0 : v);
}

void AudioStreamXM::xm_player_do_volume_slide(XM_Channel *p_channel) {
	if (player->tick == 0) {
		return;
	}
	// Effects 5, 6 and 10 share this memory. The high nibble wins when both are set, so 0x35
	// slides up by 3. With tick 0 skipped, a row of 6 ticks slides five times.
	uint8_t p = remembered(p_channel->parameter, p_channel->volume_slide_memory);
	if (p >> 4) {
		xm_player_do_volume_slide_up(p_channel, p >> 4);
	} else if (p & 15) {
		xm_player_do_volume_slide_down(p_channel, p & 15);
	}
}

void AudioStreamXM::process_volume_column(XM_Channel *p_channel) {
	uint8_t column = p_channel->volume_column_effect >> 4;
	uint8_t v = p_channel->volume_column_effect & 15;
	bool first = player->tick == 0;
	switch (column) {
		case 0x6:
			xm_player_do_volume_slide_down(p_channel, v);
			break;
		case 0x7:
			xm_player_do_volume_slide_up(p_channel, v);
			break;
		case 0x8:
			if (first) {
				xm_player_do_volume_slide_down(p_channel, v);
			}
			break;
		case 0x9:
			if (first) {
				xm_player_do_volume_slide_up(p_channel, v);
			}
			break;
		case 0xA:
			if (first && v) {
				p_channel->vibrato_speed = (uint8_t)(4 * v);
			}
			xm_player_do_vibrato(p_channel);
			break;
		case 0xB:
			if (first && v) {
				p_channel->vibrato_depth = v;
			}
			xm_player_do_vibrato(p_channel);
			break;
		case 0xD: {
			int p = p_channel->panning - v;
			p_channel->panning = (uint8_t)(p < 0 ? 0 : p);
		} break;
		case 0xE: {
			int p = p_channel->panning + v;
			p_channel->panning = (uint8_t)(p > 255 ? 255 : p);
		} break;
		case 0xF:
			if (v) {
				// At most 16 * 15 = 240, so it fits the byte. A value of 0 keeps the speed set
				// earlier, by either column.
				p_channel->tone_porta_speed = (uint8_t)(16 * v);
			}
			xm_player_tone_porta_start(p_channel);
			xm_player_do_tone_porta(p_channel);
			break;
		default:
			break;
	}
}

void AudioStreamXM::process_extended_effect(XM_Channel *p_channel) {
	uint8_t x = p_channel->parameter >> 4;
	uint8_t y = p_channel->parameter & 15;
	bool first = player->tick == 0;
	switch (x) {
		case 0x1:
			if (first) {
				p_channel->period = slide_period(p_channel->period, -4 * remembered(y, p_channel->fine_porta_up_memory));
			}
			break;
		case 0x2:
			if (first) {
				p_channel->period = slide_period(p_channel->period, 4 * remembered(y, p_channel->fine_porta_down_memory));
			}
			break;
		case 0x4:
			if (first && y <= 3) {
				p_channel->vibrato_waveform = y;
			}
			break;
		case 0x5:
			// Maps 0-15 to -128 up to 112, with 8 as no detune.
			p_channel->finetune = (int8_t)((y - 8) * 16);
			break;
		case 0x7:
			if (first && y <= 3) {
				p_channel->tremolo_waveform = y;
			}
			break;
		case 0x9:
			// Testing y first keeps the modulo from dividing by zero. With y = 3 and 6 ticks in
			// the row, the voice restarts on ticks 0 and 3, its envelopes from the beginning.
			if (y && player->tick % y == 0 && p_channel->old_period != 0 && p_channel->current_sample && p_channel->current_instrument) {
				p_channel->start_voice = true;
				xm_player_envelope_reset(&p_channel->volume_envelope_state);
				xm_player_envelope_reset(&p_channel->panning_envelope_state);
				p_channel->active = true;
			}
			break;
		case 0xA:
			if (first) {
				xm_player_do_volume_slide_up(p_channel, remembered(y, p_channel->fine_volume_up_memory));
			}
			break;
		case 0xB:
			if (first) {
				xm_player_do_volume_slide_down(p_channel, remembered(y, p_channel->fine_volume_down_memory));
			}
			break;
		case 0xC:
			if (player->tick == y) {
				p_channel->active = false;
			}
			break;
		case 0xD:
			if (first && p_channel->note_delay < player->speed) {
				p_channel->note_delay = y;
			}
			break;
		case 0xE:
			if (first) {
				player->pattern_delay = y;
			}
			break;
		default:
			break;
	}
}

void AudioStreamXM::process_effect_column(XM_Channel *p_channel) {
	uint8_t param = p_channel->parameter;
	uint8_t x = param >> 4;
	uint8_t y = param & 15;
	bool first = player->tick == 0;
	XM_Song *s = player->song;
	switch (p_channel->effect) {
		case FX_ARPEGGIO: {
			int k = 0;
			switch (player->tick % 3) {
				case 1:
					k = x;
					break;
				case 2:
					k = y;
					break;
				default:
					break;
			}
			// Stored as a difference of two periods, so the chord rides on top of any slide
			// already made to the period. Parameter 0x47 plays the note, then 4 and 7 semitones
			// above it, on ticks 0, 1 and 2, and repeats.
			p_channel->period_offset += xm_player_get_period((short)(p_channel->real_note + k), p_channel->finetune) -
					xm_player_get_period(p_channel->real_note, p_channel->finetune);
		} break;
		case FX_PORTA_UP:
			if (!first) {
				p_channel->period = slide_period(p_channel->period, -4 * remembered(param, p_channel->porta_up_memory));
			}
			break;
		case FX_PORTA_DOWN:
			if (!first) {
				p_channel->period = slide_period(p_channel->period, 4 * remembered(param, p_channel->porta_down_memory));
			}
			break;
		case FX_TONE_PORTA:
			if (param) {
				p_channel->tone_porta_speed = param;
			}
			xm_player_tone_porta_start(p_channel);
			xm_player_do_tone_porta(p_channel);
			break;
		case FX_VIBRATO:
			if (first) {
				if (p_channel->note_triggered) {
					// Only a new note restarts the wave; a vibrato carried on over several rows
					// stays in phase.
					p_channel->vibrato_position = 0;
				}
				if (y) {
					p_channel->vibrato_depth = y;
				}
				if (x) {
					p_channel->vibrato_speed = (uint8_t)(4 * x);
				}
			}
			xm_player_do_vibrato(p_channel);
			break;
		case FX_TONE_PORTA_VOLUME_SLIDE:
			if (!first) {
				xm_player_do_volume_slide(p_channel);
				// The parameter belongs to the volume slide here, so the portamento runs on with
				// the speed and target already stored.
				xm_player_do_tone_porta(p_channel);
			}
			break;
		case FX_VIBRATO_VOLUME_SLIDE:
			xm_player_do_volume_slide(p_channel);
			// Needed on tick 0 too, since the period offset is cleared every tick.
			xm_player_do_vibrato(p_channel);
			break;
		case FX_TREMOLO:
			if (first) {
				if (y) {
					p_channel->tremolo_depth = y;
				}
				if (x) {
					p_channel->tremolo_speed = (uint8_t)(4 * x);
				}
			}
			xm_player_do_tremolo(p_channel);
			break;
		case FX_SET_PANNING:
			if (first) {
				p_channel->panning = param;
			}
			break;
		case FX_SAMPLE_OFFSET:
			p_channel->sample_offset = param * 256;
			break;
		case FX_VOLUME_SLIDE:
			xm_player_do_volume_slide(p_channel);
			break;
		case FX_POSITION_JUMP:
			if (first && param < s->song_length) {
				player->jump_pending = true;
				player->jump_order = param;
			}
			break;
		case FX_SET_VOLUME:
			if (first && param <= 64) {
				p_channel->volume = param;
			}
			break;
		case FX_PATTERN_BREAK:
			if (first) {
				// A position jump already found in this row keeps its order and only gains the
				// row. In the opposite channel order the jump replaces jump_order and leaves
				// jump_row alone, so both orders give the same result.
				if (!player->jump_pending) {
					player->jump_pending = true;
					player->jump_order = (uint8_t)(player->current_order + 1);
				}
				player->jump_row = param;
			}
			break;
		case FX_EXTENDED:
			process_extended_effect(p_channel);
			break;
		case FX_SET_SPEED:
			if (first) {
				// A parameter of 0 matches neither branch, so this command cannot set the speed or
				// tempo to 0.
				if (param >= 1 && param <= 30) {
					player->speed = param;
				} else if (param >= 31) {
					player->bpm = param;
				}
			}
			break;
		case FX_SET_GLOBAL_VOLUME:
			if (first && param <= 64) {
				player->global_volume = param;
			}
			break;
		case FX_GLOBAL_VOLUME_SLIDE:
			if (!first) {
				player->global_volume = nibble_slide(player->global_volume, remembered(param, p_channel->global_volume_slide_memory), 64);
			}
			break;
		case FX_KEY_OFF:
			p_channel->released = true;
			break;
		case FX_PANNING_SLIDE:
			if (!first) {
				p_channel->panning = nibble_slide(p_channel->panning, remembered(param, p_channel->panning_slide_memory), 255);
			}
			break;
		default:
			break;
	}
}

// Puts the envelope's current value in p_state->value, then advances one tick. The state's tick
// counts from the start of the current segment, not of the envelope.
void AudioStreamXM::xm_player_process_envelope(XM_Channel *p_channel, XM_EnvelopeProcess *p_state, XM_Envelope *p_envelope) {
	if (p_state->finished) {
		return;
	}
	// The file may claim up to 31 points; only 12 exist.
	int count = p_envelope->flags & 31;
	if (count > XM_Envelope::MAX_POINTS) {
		count = XM_Envelope::MAX_POINTS;
	}
	// While the key is held, the sustain point pins the position and the loop is not considered;
	// with both flags set, looping begins only after release.
	if ((p_envelope->flags & XM_Envelope::FLAG_SUSTAIN) && !p_channel->released) {
		if (p_state->point >= p_envelope->sustain_point) {
			p_state->point = p_envelope->sustain_point;
			p_state->tick = 0;
		}
	} else if ((p_envelope->flags & XM_Envelope::FLAG_LOOP) && p_state->point >= p_envelope->loop_end_point) {
		p_state->point = p_envelope->loop_start_point;
		p_state->tick = 0;
	}
	if (count == 0) {
		if (p_state->tick > 0) {
			p_state->finished = true;
		}
		return;
	}
	if (p_state->point >= count - 1 && p_state->tick > 0) {
		p_state->finished = true;
		p_state->point = (uint8_t)(count - 1);
	}
	if (p_state->point < count - 1) {
		uint16_t a = p_envelope->points[p_state->point];
		uint16_t b = p_envelope->points[p_state->point + 1];
		int x0 = a & 511, y0 = a >> 9;
		int x1 = b & 511, y1 = b >> 9;
		int len = x1 - x0;
		if (len != 0 && p_state->tick != 0) {
			// Linear between two points: from value 64 to 32 over 16 ticks, tick 8 gives 64 + 8 *
			// -32 / 16 = 48.
			p_state->value = (uint8_t)(y0 + p_state->tick * (y1 - y0) / len);
		} else {
			p_state->value = (uint8_t)y0;
		}
		if (len == 0) {
			return;
		}
		p_state->tick++;
		if (p_state->tick >= len) {
			p_state->point++;
			p_state->tick = 0;
		}
	} else {
		p_state->value = (uint8_t)(p_envelope->points[count - 1] >> 9);
	}
}

void AudioStreamXM::xm_player_process_effects_and_envelopes() {
	XM_Song *s = player->song;
	// The mask leaves 0-31, so the count is 1 to 32 and never exceeds MAX_CHANNELS.
	int channels = (s->flags & XM_Song::CHANNEL_MASK) + 1;
	for (int c = 0; c < channels; c++) {
		XM_Channel *ch = &player->channels[c];
		ch->period_offset = 0;
		ch->volume_offset = 0;
		process_volume_column(ch);
		process_effect_column(ch);
		// Checked after both columns, since either may have moved the period.
		if (ch->period <= 0) {
			ch->active = false;
		}
		// A delayed note keeps its envelopes waiting. They follow the columns so that a key off
		// takes effect in the same tick.
		if (ch->note_delay == 0 && ch->active && ch->current_instrument) {
			XM_Instrument *ins = ch->current_instrument;
			if (ins->volume_envelope.flags & XM_Envelope::FLAG_ON) {
				xm_player_process_envelope(ch, &ch->volume_envelope_state, &ins->volume_envelope);
			}
			if (ins->panning_envelope.flags & XM_Envelope::FLAG_ON) {
				xm_player_process_envelope(ch, &ch->panning_envelope_state, &ins->panning_envelope);
			}
		}
	}
}
