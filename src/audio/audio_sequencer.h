// AudioSequencer: the script-visible name of the sequencer interface; it has no operations of its own yet.
#ifndef AUDIO_SEQUENCER_H
#define AUDIO_SEQUENCER_H

class AudioSequencer {
public:
	virtual ~AudioSequencer() {}
};

#endif
