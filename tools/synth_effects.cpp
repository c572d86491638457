/*
 * Runs the bus effects one stereo sample at a time over circular delay lines: a ping-pong delay, a
 * comb/all-pass reverb, a DC-blocking low cut, and a ducking curve that trigger fills and applyTo
 * then applies to a bus. Each line's oldest sample is read before it is overwritten, so a line of
 * N frames delays by N frames. flushTiny zeroes state below 1e-20, and onePoleCoefficient turns a
 * cutoff into the smoothing factor for the delay's tone and the reverb's input filter.
 */
#include "synth_effects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {
namespace {

// Mutually prime-ish lengths so the combs' echoes never line up into a
// pitched ring; the right side is offset a little to decorrelate the sides.
constexpr std::array<int, 8> combLengths = {1117, 1187, 1277, 1361, 1423, 1489, 1559, 1619};
constexpr std::array<int, 4> allPassLengths = {557, 443, 337, 227};
constexpr int rightSideOffset = 23;
constexpr float reverbInputGain = 0.015f;
constexpr double reverbLowCutHz = 180.0;

// Keeps decaying feedback from sinking into denormals, which are slow.
float flushTiny(float value) { return std::fabs(value) < 1e-20f ? 0.0f : value; }

// Smoothing factor a for state += a * (input - state); a higher cutoff gives a larger a, so the
// state follows the input faster.
float onePoleCoefficient(double cutoffHz) { return static_cast<float>(1.0 - std::exp(-twoPi * cutoffHz / sampleRate)); }

}  // namespace

PingPongDelay::PingPongDelay(std::int64_t delayFrames, float feedback, double toneHz)
    : leftLine_(static_cast<std::size_t>(delayFrames), 0.0f),
      rightLine_(static_cast<std::size_t>(delayFrames), 0.0f),
      feedback_(feedback),
      toneCoefficient_(onePoleCoefficient(toneHz)) {}

StereoSample PingPongDelay::process(StereoSample input) {
    const float leftOut = leftLine_[position_];
    const float rightOut = rightLine_[position_];
    // A one-pole low-pass on each line's output, so every trip around the feedback loop loses more
    // treble.
    leftTone_ = flushTiny(leftTone_ + toneCoefficient_ * (leftOut - leftTone_));
    rightTone_ = flushTiny(rightTone_ + toneCoefficient_ * (rightOut - rightTone_));
    // The dry signal enters on the left only; from there every repeat
    // crosses to the other side.
    leftLine_[position_] = 0.5f * (input.left + input.right) + rightTone_ * feedback_;
    // The right line takes only the left's filtered echo and the left takes the right's, so each
    // repeat lands on the other side.
    rightLine_[position_] = leftTone_ * feedback_;
    if (++position_ == leftLine_.size()) position_ = 0;
    return {leftOut, rightOut};
}

float Reverb::Comb::process(float input, float feedback, float damping) {
    const float out = line[position];
    // A low-pass inside the comb's feedback: damping 0 passes each echo unchanged, and values
    // nearer 1 darken each repeat more.
    store = flushTiny(out * (1.0f - damping) + store * damping);
    line[position] = input + store * feedback;
    if (++position == line.size()) position = 0;
    return out;
}

float Reverb::AllPass::process(float input) {
    const float delayed = line[position];
    line[position] = flushTiny(input + delayed * 0.5f);
    if (++position == line.size()) position = 0;
    // Stores input plus half the delayed sample and returns delayed minus input.
    return delayed - input;
}

float Reverb::Side::process(float input, float feedback, float damping) {
    float sum = 0.0f;
    for (Comb& comb : combs) sum += comb.process(input, feedback, damping);
    for (AllPass& allPass : allPasses) sum = allPass.process(sum);
    return sum;
}

// roomSize 0 gives feedback 0.7 and roomSize 1 gives 0.98, which lengthens the tail; each
// right-side line is 23 frames longer than its left partner.
Reverb::Reverb(float roomSize, float damping)
    : feedback_(0.7f + 0.28f * roomSize), damping_(damping), lowCutCoefficient_(onePoleCoefficient(reverbLowCutHz)) {
    for (int length : combLengths) {
        left_.combs.push_back({std::vector<float>(static_cast<std::size_t>(length), 0.0f)});
        right_.combs.push_back({std::vector<float>(static_cast<std::size_t>(length + rightSideOffset), 0.0f)});
    }
    for (int length : allPassLengths) {
        left_.allPasses.push_back({std::vector<float>(static_cast<std::size_t>(length), 0.0f)});
        right_.allPasses.push_back({std::vector<float>(static_cast<std::size_t>(length + rightSideOffset), 0.0f)});
    }
}

StereoSample Reverb::process(StereoSample input) {
    // Low end is cut before the hall so the bass and kick don't turn to mud.
    const float mono = (input.left + input.right) * reverbInputGain;
    lowCutState_ = flushTiny(lowCutState_ + lowCutCoefficient_ * (mono - lowCutState_));
    // Subtracting the low-passed copy leaves a high-pass at 180 Hz.
    const float feed = mono - lowCutState_;
    return {left_.process(feed, feedback_, damping_), right_.process(feed, feedback_, damping_)};
}

LowCut::LowCut(double cutoffHz) : pole_(static_cast<float>(std::exp(-twoPi * cutoffHz / sampleRate))) {}

StereoSample LowCut::process(StereoSample input) {
    // A difference plus a leaky sum: a constant input's output shrinks by the factor pole each
    // frame, which removes the offset.
    lastOutput_ = {flushTiny(input.left - lastInput_.left + pole_ * lastOutput_.left),
                   flushTiny(input.right - lastInput_.right + pole_ * lastOutput_.right)};
    lastInput_ = input;
    return lastOutput_;
}

void DuckingCurve::trigger(std::int64_t frame, float amount, double recoverySeconds) {
    const auto frames = static_cast<std::int64_t>(depth.size());
    // A linear rise over 4 ms up to amount, then a squared fall to zero at recoverySeconds; frames
    // wrap modulo the curve length, so a kick late in the loop ducks the loop's start.
    const auto attack = static_cast<std::int64_t>(secondsToFrames(0.004));
    const auto length = static_cast<std::int64_t>(secondsToFrames(recoverySeconds));
    for (std::int64_t t = 0; t < length; ++t) {
        float shape;
        if (t < attack) {
            shape = static_cast<float>(t) / static_cast<float>(attack);
        } else {
            const float x = 1.0f - static_cast<float>(t - attack) / static_cast<float>(length - attack);
            shape = x * x;
        }
        float& slot = depth[static_cast<std::size_t>((frame + t) % frames)];
        // Overlapping triggers keep the deeper dip instead of adding up, so no slot exceeds the
        // largest amount.
        slot = std::max(slot, amount * shape);
    }
}

void DuckingCurve::applyTo(LoopBuffer& bus, float strength) const {
    for (std::size_t i = 0; i < depth.size(); ++i) {
        // With strength 1 and depth 0.8, 0.2 of the signal is left; the bus must hold at least
        // depth.size() frames.
        const float gain = 1.0f - strength * depth[i];
        bus.left[i] *= gain;
        bus.right[i] *= gain;
    }
}

}  // namespace synth
