#include "synth_instruments.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

std::int64_t framesFor(double seconds) { return static_cast<std::int64_t>(std::ceil(secondsToFrames(seconds))); }

double secondsAt(std::int64_t frame) { return static_cast<double>(frame) / sampleRate; }

double heldSeconds(const Note& note) { return secondsAt(note.length); }

// Filters whose cutoff moves are retuned every few samples: often enough to
// sound smooth, rarely enough that tan() stays cheap.
constexpr std::int64_t retuneInterval = 32;

}  // namespace

void playPad(LoopBuffer& out, const Note& note, float brightness) {
    constexpr double attack = 0.45;
    constexpr double release = 1.8;
    constexpr float level = 0.055f;
    constexpr int filterSweepsPerLoop = 4;
    const double hz = midiToHz(note.pitch);
    // Two saws per side, a few cents apart, beat slowly against each other:
    // that drift is what makes a pad breathe. The sides detune in opposite
    // directions, which spreads the chord across the stereo field.
    const double phaseSeed = note.pitch * 0.6180339887;
    SawOscillator leftLow(hz * centsToRatio(-9.0), phaseSeed);
    SawOscillator leftHigh(hz * centsToRatio(4.0), phaseSeed + 0.31);
    SawOscillator rightLow(hz * centsToRatio(-4.0), phaseSeed + 0.57);
    SawOscillator rightHigh(hz * centsToRatio(9.0), phaseSeed + 0.83);
    StateVariableFilter leftFilter(1000.0, 0.7);
    StateVariableFilter rightFilter(1000.0, 0.7);
    const double baseCutoff = 500.0 + 2200.0 * brightness + hz;
    const double hold = heldSeconds(note);
    const float gain = level * note.velocity;
    renderVoice(out, note.start, note.length + framesFor(release), [&](std::int64_t i) {
        if (i % retuneInterval == 0) {
            // The slow sweep is tied to the place in the loop, not to the
            // note, and makes whole cycles per loop: it carries on smoothly
            // across the loop point.
            const double sweep = loopLfo(note.start + i, out.frames(), filterSweepsPerLoop);
            const double cutoff = baseCutoff * (1.0 + 0.35 * sweep);
            leftFilter.tune(cutoff, 0.7);
            rightFilter.tune(cutoff, 0.7);
        }
        const float envelope = swellEnvelope(secondsAt(i), attack, hold, release) * gain;
        return StereoSample{leftFilter.process(leftLow.next() + leftHigh.next()).low * envelope,
                            rightFilter.process(rightLow.next() + rightHigh.next()).low * envelope};
    });
}

void playBass(LoopBuffer& out, const Note& note) {
    constexpr double attack = 0.006;
    constexpr double release = 0.09;
    constexpr float level = 0.32f;
    const double hz = midiToHz(note.pitch);
    SinePhase body;
    SawOscillator edge(hz, 0.0);
    StateVariableFilter filter(hz * 4.0, 0.9);
    const double hold = heldSeconds(note);
    const float gain = level * note.velocity;
    renderVoice(out, note.start, note.length + framesFor(release), [&](std::int64_t i) {
        const double t = secondsAt(i);
        // A brief filter blip at the start gives each note a soft "pluck"
        // without making the bass buzzy.
        if (i % retuneInterval == 0) filter.tune(hz * (2.0 + 5.0 * std::exp(-t / 0.07)), 0.9);
        const float tone = 0.8f * body.next(hz) + 0.45f * filter.process(edge.next()).low;
        const float sample = std::tanh(1.3f * tone) * swellEnvelope(t, attack, hold, release) * gain;
        return StereoSample{sample, sample};
    });
}

void playPluck(LoopBuffer& out, const Note& note, float brightness, float pan) {
    constexpr double release = 0.12;
    constexpr float level = 0.22f;
    const double hz = midiToHz(note.pitch);
    SawOscillator saw(hz, 0.13);
    SquareOscillator square(hz * centsToRatio(6.0), 0.61);
    StateVariableFilter filter(hz * 2.0, 1.3);
    const double hold = heldSeconds(note);
    const float gain = level * note.velocity;
    const StereoSample side = panned(1.0f, pan);
    renderVoice(out, note.start, note.length + framesFor(release), [&](std::int64_t i) {
        const double t = secondsAt(i);
        if (i % retuneInterval == 0) filter.tune(hz * 1.5 + 6000.0 * brightness * std::exp(-t / 0.13), 1.3);
        const float tone = filter.process(0.6f * saw.next() + 0.4f * square.next()).low;
        const float envelope = hitEnvelope(t, 0.002, 0.3) * swellEnvelope(t, 0.0005, hold, release) * gain;
        return StereoSample{tone * envelope * side.left, tone * envelope * side.right};
    });
}

void playLead(LoopBuffer& out, const Note& note) {
    constexpr double attack = 0.07;
    constexpr double release = 0.5;
    constexpr float level = 0.11f;
    constexpr double vibratoHz = 5.2;
    constexpr double vibratoSemitones = 0.13;
    const double hz = midiToHz(note.pitch);
    // The sides start a quarter cycle apart so the chorus doesn't start
    // in unison and then drift out.
    double leftPhase = 0.0;
    double rightPhase = 0.25;
    const double leftHz = hz * centsToRatio(-5.0);
    const double rightHz = hz * centsToRatio(5.0);
    const double hold = heldSeconds(note);
    const float gain = level * note.velocity;
    // A few soft harmonics over the sine: a flute-like voice that sings over
    // the pads without cutting through them.
    auto voice = [](double phase) {
        return static_cast<float>(std::sin(twoPi * phase) + 0.22 * std::sin(2.0 * twoPi * phase) +
                                  0.08 * std::sin(3.0 * twoPi * phase));
    };
    renderVoice(out, note.start, note.length + framesFor(release), [&](std::int64_t i) {
        const double t = secondsAt(i);
        // Vibrato only sets in once the note has settled, like a singer's.
        const double vibratoDepth = vibratoSemitones * std::clamp((t - 0.3) / 0.5, 0.0, 1.0);
        const double bend = std::exp2(vibratoDepth * std::sin(twoPi * vibratoHz * t) / 12.0);
        const float envelope = swellEnvelope(t, attack, hold, release) * gain;
        const StereoSample sample{voice(leftPhase) * envelope, voice(rightPhase) * envelope};
        leftPhase += leftHz * bend / sampleRate;
        rightPhase += rightHz * bend / sampleRate;
        leftPhase -= std::floor(leftPhase);
        rightPhase -= std::floor(rightPhase);
        return sample;
    });
}

void playBell(LoopBuffer& out, const Note& note, float pan) {
    constexpr double release = 0.6;
    constexpr float level = 0.16f;
    const double hz = midiToHz(note.pitch);
    const double hold = heldSeconds(note);
    const float gain = level * note.velocity;
    const StereoSample side = panned(1.0f, pan);
    renderVoice(out, note.start, note.length + framesFor(release), [&](std::int64_t i) {
        const double t = secondsAt(i);
        const double phase = hz * t;
        // Frequency modulation at the note's own pitch, its depth dying away:
        // a glassy electric-piano strike that mellows into a near sine. A
        // faint fourth partial adds the tine's "ting" at the very start.
        const double index = 0.3 + 1.5 * std::exp(-t / 0.3);
        const double tone = std::sin(twoPi * phase + index * std::sin(twoPi * phase)) +
                            0.12 * std::exp(-t / 0.04) * std::sin(4.0 * twoPi * phase);
        const float envelope = hitEnvelope(t, 0.003, 1.1) * swellEnvelope(t, 0.0005, hold, release) * gain;
        const auto sample = static_cast<float>(tone) * envelope;
        return StereoSample{sample * side.left, sample * side.right};
    });
}

void playKick(LoopBuffer& out, std::int64_t start, float velocity) {
    constexpr double duration = 0.6;
    constexpr float level = 0.5f;
    SinePhase body;
    const std::int64_t length = framesFor(duration);
    renderVoice(out, start, length, [&](std::int64_t i) {
        const double t = secondsAt(i);
        // A fast downward sweep is the thump; a low, round tail is the body.
        const double hz = 46.0 + 90.0 * std::exp(-t / 0.032);
        const float sample =
            std::tanh(1.3f * body.next(hz)) * hitEnvelope(t, 0.0015, 0.2) * tailFade(i, length) * level * velocity;
        return StereoSample{sample, sample};
    });
}

void playClap(LoopBuffer& out, std::int64_t start, float velocity, NoiseSource& noise) {
    constexpr double duration = 0.5;
    constexpr float level = 0.4f;
    // Several hands a few milliseconds apart, then the room: the flutter is
    // what makes noise sound like a clap.
    constexpr double burstOffsets[] = {0.0, 0.010, 0.021};
    StateVariableFilter band(1250.0, 1.1);
    SinePhase body;
    const std::int64_t length = framesFor(duration);
    renderVoice(out, start, length, [&](std::int64_t i) {
        const double t = secondsAt(i);
        float envelope = 0.6f * hitEnvelope(t - burstOffsets[2], 0.001, 0.09);
        for (double offset : burstOffsets) envelope += hitEnvelope(t - offset, 0.0005, 0.005);
        const float crack = band.process(noise.next()).band * envelope;
        const float thud = 0.25f * body.next(185.0) * hitEnvelope(t, 0.001, 0.03);
        const float sample = (crack + thud) * tailFade(i, length) * level * velocity;
        return StereoSample{sample, sample};
    });
}

void playHat(LoopBuffer& out, std::int64_t start, float velocity, double decaySeconds, float pan, NoiseSource& noise) {
    constexpr float level = 0.16f;
    // Noise between about 7 and 12 kHz: a hat with the sizzle above taken
    // off, which sits back instead of hissing.
    StateVariableFilter high(7000.0, 0.7);
    StateVariableFilter soften(12000.0, 0.7);
    const std::int64_t length = framesFor(decaySeconds * 8.0);
    const StereoSample side = panned(level * velocity, pan);
    renderVoice(out, start, length, [&](std::int64_t i) {
        const float sample = soften.process(high.process(noise.next()).high).low *
                             hitEnvelope(secondsAt(i), 0.0008, decaySeconds) * tailFade(i, length);
        return StereoSample{sample * side.left, sample * side.right};
    });
}

void playShaker(LoopBuffer& out, std::int64_t start, float velocity, float pan, NoiseSource& noise) {
    constexpr float level = 0.09f;
    StateVariableFilter band(5500.0, 0.9);
    const std::int64_t length = framesFor(0.3);
    const StereoSample side = panned(level * velocity, pan);
    renderVoice(out, start, length, [&](std::int64_t i) {
        // The slow attack is the grains swinging into the shell.
        const float sample =
            band.process(noise.next()).band * hitEnvelope(secondsAt(i), 0.008, 0.045) * tailFade(i, length);
        return StereoSample{sample * side.left, sample * side.right};
    });
}

void playCymbalSwell(LoopBuffer& out, std::int64_t start, float velocity, NoiseSource& noise) {
    constexpr float level = 0.06f;
    // A band of noise around 5 to 10 kHz: a soft, distant wash rather than a
    // bright crash.
    StateVariableFilter leftHigh(5000.0, 0.7);
    StateVariableFilter rightHigh(5000.0, 0.7);
    StateVariableFilter leftSoften(10000.0, 0.7);
    StateVariableFilter rightSoften(10000.0, 0.7);
    const std::int64_t length = framesFor(6.0);
    renderVoice(out, start, length, [&](std::int64_t i) {
        // Independent noise per side makes the wash wide rather than central.
        const float envelope = hitEnvelope(secondsAt(i), 0.01, 1.6) * tailFade(i, length) * level * velocity;
        return StereoSample{leftSoften.process(leftHigh.process(noise.next()).high).low * envelope,
                            rightSoften.process(rightHigh.process(noise.next()).high).low * envelope};
    });
}

void playRiser(LoopBuffer& out, std::int64_t start, std::int64_t length, float velocity, NoiseSource& noise) {
    constexpr float level = 0.12f;
    constexpr double lowHz = 300.0;
    constexpr double highHz = 7000.0;
    StateVariableFilter leftBand(lowHz, 2.0);
    StateVariableFilter rightBand(lowHz, 2.0);
    renderVoice(out, start, length, [&](std::int64_t i) {
        const double progress = static_cast<double>(i) / static_cast<double>(length);
        if (i % retuneInterval == 0) {
            const double cutoff = lowHz * std::pow(highHz / lowHz, progress);
            leftBand.tune(cutoff, 2.0);
            rightBand.tune(cutoff * 1.06, 2.0);
        }
        const auto envelope = static_cast<float>(progress * progress) * tailFade(i, length) * level * velocity;
        return StereoSample{leftBand.process(noise.next()).band * envelope,
                            rightBand.process(noise.next()).band * envelope};
    });
}

}  // namespace synth
