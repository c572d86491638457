#pragma once

// The small building blocks the soundtrack is synthesized from: a stereo
// buffer exactly one loop long, a seeded noise source, band-limited
// oscillators, a state-variable filter and envelopes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

inline constexpr int sampleRate = 44100;
inline constexpr double twoPi = 6.283185307179586476925;

inline double secondsToFrames(double seconds) { return seconds * sampleRate; }

struct StereoSample {
    float left = 0.0f;
    float right = 0.0f;
};

// Equal-power panning keeps a sound equally loud wherever it sits;
// pan runs from -1 (left) to +1 (right).
inline StereoSample panned(float mono, float pan) {
    const double angle = (static_cast<double>(pan) + 1.0) * twoPi / 8.0;
    return {static_cast<float>(mono * std::cos(angle)), static_cast<float>(mono * std::sin(angle))};
}

// One loop of stereo sound. Writes past the end wrap to the start, so a note
// still ringing after the last bar is heard at the top of the loop, exactly
// where a looping player continues.
struct LoopBuffer {
    std::vector<float> left;
    std::vector<float> right;

    explicit LoopBuffer(std::int64_t frames)
        : left(static_cast<std::size_t>(frames), 0.0f), right(static_cast<std::size_t>(frames), 0.0f) {}

    std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }

    std::int64_t wrap(std::int64_t frame) const {
        const std::int64_t wrapped = frame % frames();
        return wrapped < 0 ? wrapped + frames() : wrapped;
    }

    void mixIn(const LoopBuffer& other, float gain) {
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] += other.left[i] * gain;
            right[i] += other.right[i] * gain;
        }
    }
};

// Adds `length` samples of a voice to `out` from frame `start` on, wrapping
// around the loop. voice(i) returns the voice's i-th sample since its start.
template <class Voice>
void renderVoice(LoopBuffer& out, std::int64_t start, std::int64_t length, Voice&& voice) {
    std::int64_t at = out.wrap(start);
    for (std::int64_t i = 0; i < length; ++i) {
        const StereoSample s = voice(i);
        out.left[static_cast<std::size_t>(at)] += s.left;
        out.right[static_cast<std::size_t>(at)] += s.right;
        if (++at == out.frames()) at = 0;
    }
}

// A slow sine that completes a whole number of cycles per loop, so it is at
// the same point of its cycle when the loop starts over.
inline double loopLfo(std::int64_t frame, std::int64_t loopFrames, int cyclesPerLoop, double phaseOffset = 0.0) {
    const std::int64_t wrapped = ((frame % loopFrames) + loopFrames) % loopFrames;
    const double position = static_cast<double>(wrapped) / static_cast<double>(loopFrames);
    return std::sin(twoPi * (position * cyclesPerLoop + phaseOffset));
}

// xorshift32 with a fixed seed: the same "random" hiss on every build, so the
// track comes out byte for byte the same.
struct NoiseSource {
    std::uint32_t state;

    explicit NoiseSource(std::uint32_t seed) : state(seed != 0 ? seed : 0x9e3779b9u) {}

    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
    }
};

inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

inline double centsToRatio(double cents) { return std::pow(2.0, cents / 1200.0); }

// Smooths the jump of a naive saw or square over one sample on either side,
// so harmonics above Nyquist don't fold back as inharmonic whistles.
inline double polyBlep(double phase, double increment) {
    if (phase < increment) {
        const double t = phase / increment;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - increment) {
        const double t = (phase - 1.0) / increment;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A fixed-pitch phase in [0, 1), started at any point of its cycle and moved
// on by one sample at a time.
struct FixedPhase {
    double phase = 0.0;
    double increment = 0.0;

    FixedPhase(double hz, double startPhase) : phase(startPhase - std::floor(startPhase)), increment(hz / sampleRate) {}

    void advance() {
        phase += increment;
        if (phase >= 1.0) phase -= 1.0;
    }
};

struct SawOscillator {
    FixedPhase at;

    SawOscillator(double hz, double startPhase) : at(hz, startPhase) {}

    float next() {
        const double value = 2.0 * at.phase - 1.0 - polyBlep(at.phase, at.increment);
        at.advance();
        return static_cast<float>(value);
    }
};

struct SquareOscillator {
    FixedPhase at;

    SquareOscillator(double hz, double startPhase) : at(hz, startPhase) {}

    float next() {
        double value = at.phase < 0.5 ? 1.0 : -1.0;
        value += polyBlep(at.phase, at.increment);
        double halfway = at.phase + 0.5;
        if (halfway >= 1.0) halfway -= 1.0;
        value -= polyBlep(halfway, at.increment);
        at.advance();
        return static_cast<float>(value);
    }
};

// Phase accumulator for sines whose pitch moves (vibrato, pitch sweeps); the
// caller passes the current frequency each sample.
struct SinePhase {
    double phase = 0.0;

    float next(double hz) {
        const double value = std::sin(twoPi * phase);
        phase += hz / sampleRate;
        phase -= std::floor(phase);
        return static_cast<float>(value);
    }
};

// Topology-preserving state-variable filter: stays stable and in tune while
// its cutoff is swept, which the plucks and the riser rely on.
struct StateVariableFilter {
    struct Outputs {
        float low;
        float band;
        float high;
    };

    double a1 = 0.0, a2 = 0.0, a3 = 0.0, damping = 1.0;
    double ic1 = 0.0, ic2 = 0.0;

    StateVariableFilter(double cutoffHz, double resonance) { tune(cutoffHz, resonance); }

    void tune(double cutoffHz, double resonance) {
        const double cutoff = std::clamp(cutoffHz, 10.0, 0.45 * sampleRate);
        const double g = std::tan(twoPi / 2.0 * cutoff / sampleRate);
        damping = 1.0 / resonance;
        a1 = 1.0 / (1.0 + g * (g + damping));
        a2 = g * a1;
        a3 = g * a2;
    }

    Outputs process(float input) {
        const double v3 = input - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(input - damping * v1 - v2)};
    }
};

// Rises linearly, holds, then falls along a squared curve to exactly zero:
// held notes neither click on nor click off.
inline float swellEnvelope(double seconds, double attack, double hold, double release) {
    if (seconds < 0.0) return 0.0f;
    if (seconds < attack) return static_cast<float>(seconds / attack);
    if (seconds < hold) return 1.0f;
    const double fall = 1.0 - (seconds - std::max(hold, attack)) / release;
    return fall > 0.0 ? static_cast<float>(fall * fall) : 0.0f;
}

// A hit: a ramp of a millisecond or two (an instant start clicks), then an
// exponential decay.
inline float hitEnvelope(double seconds, double attack, double decay) {
    if (seconds < 0.0) return 0.0f;
    if (seconds < attack) return static_cast<float>(seconds / attack);
    return static_cast<float>(std::exp(-(seconds - attack) / decay));
}

// Fades the last few milliseconds of a rendered sound to zero, so cutting a
// long decay short leaves no step.
inline float tailFade(std::int64_t frame, std::int64_t length) {
    const std::int64_t fadeFrames = sampleRate / 100;
    const std::int64_t left = length - frame;
    return left >= fadeFrames ? 1.0f : static_cast<float>(std::max<std::int64_t>(left, 0)) / fadeFrames;
}

}  // namespace synth
