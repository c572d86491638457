#pragma once

// Effects that work on a whole bus: echo, reverb, and the dip of the pads
// under each kick. The echo and reverb feed back on themselves, so they run
// around the loop until their tails meet their own start.

#include <cstdint>
#include <vector>

#include "synth_dsp.h"

namespace synth {

// Dark, bouncing echo: each repeat alternates sides and loses some treble.
class PingPongDelay {
public:
    PingPongDelay(std::int64_t delayFrames, float feedback, double toneHz);
    StereoSample process(StereoSample input);

private:
    std::vector<float> leftLine_;
    std::vector<float> rightLine_;
    std::size_t position_ = 0;
    float feedback_;
    float toneCoefficient_;
    float leftTone_ = 0.0f;
    float rightTone_ = 0.0f;
};

// A Schroeder-style hall: parallel damped combs into series all-passes, one
// set per side with slightly different lengths for width.
class Reverb {
public:
    Reverb(float roomSize, float damping);
    StereoSample process(StereoSample input);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t position = 0;
        float store = 0.0f;
        float process(float input, float feedback, float damping);
    };
    struct AllPass {
        std::vector<float> line;
        std::size_t position = 0;
        float process(float input);
    };
    struct Side {
        std::vector<Comb> combs;
        std::vector<AllPass> allPasses;
        float process(float input, float feedback, float damping);
    };

    Side left_;
    Side right_;
    float feedback_;
    float damping_;
    float lowCutCoefficient_;
    float lowCutState_ = 0.0f;
};

// Removes the slight offset that asymmetric sounds (a kick's first half
// cycle, a sine struck at zero phase) leave, plus any sub-audible rumble.
class LowCut {
public:
    explicit LowCut(double cutoffHz);
    StereoSample process(StereoSample input);

private:
    float pole_;
    StereoSample lastInput_;
    StereoSample lastOutput_;
};

// Runs a feedback effect over the loop twice and keeps the second pass: by
// then the state it starts the loop with is the one the loop's end leaves
// behind, so echoes and reverb of the last bars ring on into the first.
template <class Effect>
LoopBuffer runAroundLoop(const LoopBuffer& dry, Effect& effect) {
    LoopBuffer wet(dry.frames());
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < dry.left.size(); ++i) {
            const StereoSample out = effect.process({dry.left[i], dry.right[i]});
            if (pass == 1) {
                wet.left[i] = out.left;
                wet.right[i] = out.right;
            }
        }
    }
    return wet;
}

// The "pumping" of pads under the beat: every kick pulls the gain down at
// once and lets it recover smoothly before the next beat.
struct DuckingCurve {
    std::vector<float> depth;

    explicit DuckingCurve(std::int64_t frames) : depth(static_cast<std::size_t>(frames), 0.0f) {}
    void trigger(std::int64_t frame, float amount, double recoverySeconds);
    // strength scales the dip: 1 for the pads, less for the bass.
    void applyTo(LoopBuffer& bus, float strength) const;
};

}  // namespace synth
