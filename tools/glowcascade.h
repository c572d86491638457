#pragma once

// "Glowcascade", the demo's soundtrack: a calm electronic piece in A minor
// that loops forever behind the rain. This is the score and the mix; the
// sounds themselves come from synth_instruments.

#include <cstdint>

#include "synth_dsp.h"

namespace glowcascade {

// At 105 beats per minute a beat is exactly 25,200 samples, so every bar and
// the loop as a whole end exactly between two samples: the loop point needs
// no rounding and the player can jump straight back to the first sample.
inline constexpr int beatsPerMinute = 105;
static_assert(synth::sampleRate * 60 % beatsPerMinute == 0, "a beat must be a whole number of samples");
inline constexpr std::int64_t framesPerBeat = synth::sampleRate * 60 / beatsPerMinute;
static_assert(framesPerBeat % 4 == 0, "a sixteenth must be a whole number of samples");
inline constexpr int beatsPerBar = 4;
inline constexpr std::int64_t framesPerBar = framesPerBeat * beatsPerBar;
inline constexpr int barCount = 32;
inline constexpr std::int64_t loopFrames = framesPerBar * barCount;

// One whole loop of the piece, stereo, before its level is set. Everything
// that rings past the last bar is already folded onto the first.
synth::LoopBuffer renderLoop();

}  // namespace glowcascade
