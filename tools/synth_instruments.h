#pragma once

// The instruments of the soundtrack. Each one adds a single note or hit to a
// loop buffer; what to play and when is the score's business.

#include <cstdint>

#include "synth_dsp.h"

namespace synth {

struct Note {
    std::int64_t start = 0;   // first frame, anywhere in (or past) the loop
    std::int64_t length = 0;  // frames the key is held; releases ring on past it
    double pitch = 69.0;      // MIDI note number
    float velocity = 1.0f;    // 0..1
};

// brightness 0..1 opens the pad's or pluck's filter.
void playPad(LoopBuffer& out, const Note& note, float brightness);
void playBass(LoopBuffer& out, const Note& note);
void playPluck(LoopBuffer& out, const Note& note, float brightness, float pan);
void playLead(LoopBuffer& out, const Note& note);
void playBell(LoopBuffer& out, const Note& note, float pan);

void playKick(LoopBuffer& out, std::int64_t start, float velocity);
void playClap(LoopBuffer& out, std::int64_t start, float velocity, NoiseSource& noise);
void playHat(LoopBuffer& out, std::int64_t start, float velocity, double decaySeconds, float pan, NoiseSource& noise);
void playShaker(LoopBuffer& out, std::int64_t start, float velocity, float pan, NoiseSource& noise);
void playCymbalSwell(LoopBuffer& out, std::int64_t start, float velocity, NoiseSource& noise);
// A noise sweep that rises over `length` frames and stops at the next downbeat.
void playRiser(LoopBuffer& out, std::int64_t start, std::int64_t length, float velocity, NoiseSource& noise);

}  // namespace synth
