/*
 * Renders the whole loop from the score: each part (drums, pads, bass, arpeggio, lead, bell) is
 * written note by note into a loop-sized buffer, using the sections and chords the score gives for
 * each bar. Each finished buffer is added to the dry mix and, at its own levels, to the echo and
 * reverb sends. The kicks fill a ducking curve that is later applied to the pads, bass and
 * arpeggio, so the drums must be written before those parts. The echo is run first and fed into
 * both the dry mix and the reverb send; then the reverb is run, and a low cut is applied to the
 * summed master.
 */
#include "glowcascade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <span>
#include <utility>

#include "glowcascade_score.h"
#include "synth_effects.h"
#include "synth_instruments.h"

namespace glowcascade {
namespace {

using synth::LoopBuffer;
using synth::NoiseSource;
using synth::Note;

// ---- Parts -----------------------------------------------------------------

// Tones shared by consecutive chords are held over rather than struck again,
// as a keyboard player would, so the pads never pulse at a chord change.
void writePads(LoopBuffer& bus) {
    // Holds each tone that is sounding now; a pitch leaves the map only when a chord without it
    // arrives.
    std::map<int, std::int64_t> sounding;  // pitch -> frame it started
    // Brightness comes from the section of the bar where the tone began, even when the tone is
    // held into the next section.
    auto playUntil = [&](int pitch, std::int64_t start, std::int64_t end) {
        const int bar = static_cast<int>(start / framesPerBar);
        synth::playPad(bus, Note{start, end - start, static_cast<double>(pitch), 1.0f}, sectionOf(bar).padBrightness);
    };
    for (int bar = 0; bar < barCount; ++bar) {
        // Chords are checked twice a bar, at its start and at its half, so a chord change can fall
        // on either.
        for (double beat : {0.0, beatsPerBar / 2.0}) {
            const Chord& chord = chordAt(bar, beat);
            const std::int64_t now = frameAt(bar, beat);
            // Ends every held tone that the new chord lacks; erase returns the next iterator, so
            // no element is skipped.
            for (auto it = sounding.begin(); it != sounding.end();) {
                if (std::ranges::find(chord.pads, it->first) != chord.pads.end()) {
                    ++it;
                    continue;
                }
                playUntil(it->first, it->second, now);
                it = sounding.erase(it);
            }
            // try_emplace leaves tones already sounding at their first start frame, so they are
            // held over rather than restarted.
            for (int pitch : chord.pads) sounding.try_emplace(pitch, now);
        }
    }
    // Tones still sounding at the end of the last bar are cut off at the loop's end.
    for (const auto& [pitch, start] : sounding) playUntil(pitch, start, loopFrames);
}

// A bass hit as an offset into its bar: its start and length in beats, a semitone shift added to
// the chord's bass (12 is an octave up), and a velocity.
struct BassNote {
    double beat;
    double beats;
    int octave;
    float velocity;
};

// Three-three-two: the lilting figure of the calmer sections.
constexpr std::array<BassNote, 3> tresilloFigure{{{0.0, 1.4, 0, 1.0f}, {1.5, 1.4, 0, 0.9f}, {3.0, 0.9, 0, 0.85f}}};
// Straight eighths, jumping an octave up on beats 1.0 and 3.0.
constexpr std::array<BassNote, 8> pulseFigure{{
    {0.0, 0.42, 0, 1.0f}, {0.5, 0.42, 0, 0.75f}, {1.0, 0.42, 12, 0.8f}, {1.5, 0.42, 0, 0.75f},
    {2.0, 0.42, 0, 0.95f}, {2.5, 0.42, 0, 0.75f}, {3.0, 0.42, 12, 0.8f}, {3.5, 0.42, 0, 0.75f},
}};
constexpr std::array<BassNote, 1> heldFigure{{{0.0, 3.9, 0, 1.0f}}};

// Both held and any value not listed fall through to the single long note.
std::span<const BassNote> figureFor(BassLine line) {
    switch (line) {
        case BassLine::tresillo: return tresilloFigure;
        case BassLine::pulse: return pulseFigure;
        case BassLine::held: break;
    }
    return heldFigure;
}

void writeBass(LoopBuffer& bus) {
    for (int bar = 0; bar < barCount; ++bar) {
        for (const BassNote& hit : figureFor(sectionOf(bar).bass)) {
            // The chord is looked up at the hit's own beat, so a mid-bar chord change also moves
            // the bass.
            const int pitch = chordAt(bar, hit.beat).bass + hit.octave;
            const Note note{frameAt(bar, hit.beat), beatsToFrames(hit.beats), static_cast<double>(pitch), hit.velocity};
            synth::playBass(bus, note);
        }
    }
}

// Arpeggio steps index the pad chord an octave up; step 4 is its lowest
// tone two octaves up, the top of the figure.
constexpr std::array<int, 4> eighthsOrder{0, 2, 1, 3};
// Only the orders with step 4 reach the top tone two octaves up.
constexpr std::array<int, 8> sixteenthsOrder{0, 1, 2, 3, 4, 3, 2, 1};
constexpr std::array<int, 8> crossingOrder{0, 2, 1, 3, 2, 4, 3, 1};

std::span<const int> orderFor(Arpeggio arpeggio) {
    switch (arpeggio) {
        case Arpeggio::eighths: return eighthsOrder;
        case Arpeggio::crossing: return crossingOrder;
        case Arpeggio::sixteenths: break;
    }
    return sixteenthsOrder;
}

// Steps 0 to 3 index the pad chord directly, so every chord needs at least four pad tones.
int arpeggioPitch(const Chord& chord, int step) {
    return step < 4 ? chord.pads[static_cast<std::size_t>(step)] + 12 : chord.pads[0] + 24;
}

void writeArpeggio(LoopBuffer& bus) {
    for (int bar = 0; bar < barCount; ++bar) {
        const Section& section = sectionOf(bar);
        const std::span<const int> order = orderFor(section.arpeggio);
        // For example, eighths give 8 steps of 4/8 = 0.5 beats each when a bar has four beats;
        // every other pattern gets 16 steps.
        const int stepsPerBar = section.arpeggio == Arpeggio::eighths ? 8 : 16;
        const double stepBeats = static_cast<double>(beatsPerBar) / stepsPerBar;
        for (int step = 0; step < stepsPerBar; ++step) {
            const double beat = step * stepBeats;
            // Progress runs from 0 to 1 across the section; with four bars to a section, beat 2 of
            // its second bar gives (1 + 0.5) / 4 = 0.375.
            const auto progress = static_cast<float>(((bar % barsPerSection) + beat / beatsPerBar) / barsPerSection);
            const float brightness = std::lerp(section.arpBrightnessFrom, section.arpBrightnessTo, progress);
            // Accent the beats, lean on the eighths, touch the rest.
            const float velocity = step % (stepsPerBar / 4) == 0 ? 1.0f : step % 2 == 0 ? 0.75f : 0.6f;
            // The order wraps, so the four-step eighths order plays twice in a bar.
            const int pitch = arpeggioPitch(chordAt(bar, beat), order[static_cast<std::size_t>(step) % order.size()]);
            const float pan = step % 2 == 0 ? -0.3f : 0.3f;
            // Each pluck lasts 90% of its step, leaving a short gap before the next.
            const Note note{frameAt(bar, beat), beatsToFrames(stepBeats * 0.9), static_cast<double>(pitch), velocity};
            synth::playPluck(bus, note, brightness, pan);
        }
    }
}

enum class Voice { lead, bell };

// Melody notes give their bar within their section; the absolute bar is the section's index times
// barsPerSection plus that bar.
void writeMelody(LoopBuffer& bus, Voice voice) {
    for (int index = 0; index < static_cast<int>(arrangement.size()); ++index) {
        const Section& section = arrangement[static_cast<std::size_t>(index)];
        for (const MelodyNote& note : voice == Voice::lead ? section.lead : section.bell) {
            const Note played{frameAt(index * barsPerSection + note.bar, note.beat), beatsToFrames(note.beats),
                              static_cast<double>(note.pitch), 0.9f};
            if (voice == Voice::lead)
                synth::playLead(bus, played);
            else
                synth::playBell(bus, played, 0.2f);
        }
    }
}

// The kick has a bus of its own so it reaches the mix without any reverb send.
struct DrumBuses {
    LoopBuffer kick{loopFrames};
    LoopBuffer percussion{loopFrames};
    synth::DuckingCurve& ducking;  // every kick pulls the other parts down
};

// Every noisy instrument has its own fixed seed, so retuning one part never
// reshuffles the hiss of another.
struct DrumNoise {
    NoiseSource clap{0x2545f491u};
    NoiseSource hat{0x9e3779b1u};
    NoiseSource shaker{0x85ebca6bu};
    NoiseSource wash{0xc2b2ae35u};
    NoiseSource riser{0x27d4eb2fu};
    // Shared by the hats and the shaker, so adding or removing hits in either shifts the jitter
    // the other receives.
    NoiseSource humanize{0x165667b1u};
};

constexpr float kickDuckDepth = 0.5f;
constexpr double kickDuckRecovery = 0.42;
// A late second sixteenth makes the shaker lope instead of tick.
constexpr double shakerSwingBeats = 0.03;

// For a style with no kicks, such as Drums::none, the span stays empty and nothing is played.
void writeKicks(DrumBuses& out, int bar, const Section& section) {
    std::span<const double> beats;
    constexpr std::array<double, 2> halfTime{0.0, 2.5};
    constexpr std::array<double, 4> fourOnTheFloor{0.0, 1.0, 2.0, 3.0};
    constexpr std::array<double, 3> rollBar{0.0, 1.0, 2.0};  // beat 4 is left to the claps
    if (section.drums == Drums::halfTime) beats = halfTime;
    if (section.drums == Drums::fourOnTheFloor)
        beats = section.fill == Fill::roll && isLastBarOfSection(bar) ? std::span<const double>(rollBar)
                                                                       : std::span<const double>(fourOnTheFloor);
    for (double beat : beats) {
        synth::playKick(out.kick, frameAt(bar, beat), 1.0f);
        out.ducking.trigger(frameAt(bar, beat), kickDuckDepth, kickDuckRecovery);
    }
}

void writeClaps(DrumBuses& out, int bar, const Section& section, NoiseSource& noise) {
    // Half time claps only on beat 2.0; four on the floor claps on 1.0 and 3.0.
    if (section.drums == Drums::halfTime) synth::playClap(out.percussion, frameAt(bar, 2.0), 0.8f, noise);
    if (section.drums == Drums::fourOnTheFloor) {
        synth::playClap(out.percussion, frameAt(bar, 1.0), 0.9f, noise);
        synth::playClap(out.percussion, frameAt(bar, 3.0), 0.9f, noise);
    }
    // Fills are played only in the last bar of a section.
    if (!isLastBarOfSection(bar)) return;
    if (section.fill == Fill::pickup) synth::playClap(out.percussion, frameAt(bar, 3.75), 0.4f, noise);
    if (section.fill == Fill::roll) {
        constexpr std::array<std::pair<double, float>, 3> roll{{{3.25, 0.35f}, {3.5, 0.45f}, {3.75, 0.6f}}};
        for (auto [beat, velocity] : roll) synth::playClap(out.percussion, frameAt(bar, beat), velocity, noise);
    }
}

void writeHatsAndShaker(DrumBuses& out, int bar, const Section& section, DrumNoise& noise) {
    if (section.drums != Drums::none) {
        const bool calm = section.drums == Drums::halfTime;
        for (double beat : {0.5, 1.5, 2.5, 3.5}) {
            const float velocity = (calm ? 0.55f : 0.8f) + 0.08f * noise.humanize.next();
            synth::playHat(out.percussion, frameAt(bar, beat), velocity, calm ? 0.05 : 0.07, 0.25f, noise.hat);
        }
    }
    if (!section.shaker) return;
    constexpr std::array<float, 4> accents{0.35f, 0.6f, 0.45f, 0.8f};
    for (int step = 0; step < 16; ++step) {
        // Odd sixteenths are pushed late; step 1 falls at 0.25 + 0.03 = 0.28 beats.
        const double beat = step * 0.25 + (step % 2 == 1 ? shakerSwingBeats : 0.0);
        const float velocity = accents[static_cast<std::size_t>(step % 4)] + 0.06f * noise.humanize.next();
        synth::playShaker(out.percussion, frameAt(bar, beat), velocity, -0.35f, noise.shaker);
    }
}

void writeDrums(DrumBuses& out) {
    DrumNoise noise;
    for (int bar = 0; bar < barCount; ++bar) {
        const Section& section = sectionOf(bar);
        writeKicks(out, bar, section);
        writeClaps(out, bar, section, noise.clap);
        writeHatsAndShaker(out, bar, section, noise);
        // A swell starts only on the first bar of each section whose cymbal level is above zero.
        if (section.cymbal > 0.0f && bar % barsPerSection == 0)
            synth::playCymbalSwell(out.percussion, frameAt(bar, 0.0), section.cymbal, noise.wash);
        // The riser spans the whole last bar, leading into the next section.
        if (section.riser && isLastBarOfSection(bar))
            synth::playRiser(out.percussion, frameAt(bar, 0.0), framesPerBar, 1.0f, noise.riser);
    }
}

// ---- Mix -------------------------------------------------------------------

struct Mix {
    // The dry sum plus the two effect sends, each one full loop long.
    LoopBuffer dry{loopFrames};
    LoopBuffer reverbSend{loopFrames};
    LoopBuffer echoSend{loopFrames};

    // Parts go in at unity: each instrument's level is set where it plays.
    void add(const LoopBuffer& bus, float reverb, float echo) {
        // Parts with a zero send are not added to that send at all.
        dry.mixIn(bus, 1.0f);
        if (reverb > 0.0f) reverbSend.mixIn(bus, reverb);
        if (echo > 0.0f) echoSend.mixIn(bus, echo);
    }
};

// Echoes fall on the dotted eighth, three sixteenths, which sits across the
// beat instead of doubling it.
constexpr std::int64_t echoFrames = framesPerBeat * 3 / 4;
// Echo feedback, tone, return level and share sent on to the reverb; the reverb settings follow.
constexpr float echoFeedback = 0.38f;
constexpr double echoToneHz = 3200.0;
constexpr float echoReturn = 0.6f;
constexpr float echoIntoReverb = 0.3f;
constexpr float reverbRoomSize = 0.82f;
constexpr float reverbDamping = 0.35f;
constexpr float reverbReturn = 3.0f;
constexpr double masterLowCutHz = 20.0;

}  // namespace

LoopBuffer renderLoop() {
    Mix mix;
    synth::DuckingCurve ducking{loopFrames};
    // Each part gets a scratch bus of its own, mixed and dropped before the
    // next, so only a few loop-sized buffers are alive at once.
    {
        // Drums go first because their kicks fill the ducking curve that the pads, bass and
        // arpeggio read below.
        DrumBuses drums{.ducking = ducking};
        writeDrums(drums);
        mix.add(drums.kick, 0.0f, 0.0f);
        mix.add(drums.percussion, 0.18f, 0.0f);
    }
    {
        LoopBuffer pads{loopFrames};
        writePads(pads);
        // The pads duck at full depth, the bass at half and the arpeggio at 0.3; the lead and bell
        // are not ducked.
        ducking.applyTo(pads, 1.0f);
        mix.add(pads, 0.35f, 0.0f);
    }
    {
        LoopBuffer bass{loopFrames};
        writeBass(bass);
        ducking.applyTo(bass, 0.5f);
        mix.add(bass, 0.0f, 0.0f);
    }
    {
        LoopBuffer arpeggio{loopFrames};
        writeArpeggio(arpeggio);
        ducking.applyTo(arpeggio, 0.3f);
        mix.add(arpeggio, 0.35f, 0.35f);
    }
    {
        LoopBuffer lead{loopFrames};
        writeMelody(lead, Voice::lead);
        mix.add(lead, 0.4f, 0.3f);
    }
    {
        LoopBuffer bell{loopFrames};
        writeMelody(bell, Voice::bell);
        mix.add(bell, 0.45f, 0.3f);
    }

    synth::PingPongDelay echo(echoFrames, echoFeedback, echoToneHz);
    // The echo runs before the reverb so that its repeats can also be fed into the reverb send.
    const LoopBuffer echoes = synth::runAroundLoop(mix.echoSend, echo);
    mix.dry.mixIn(echoes, echoReturn);
    mix.reverbSend.mixIn(echoes, echoIntoReverb);

    synth::Reverb hall(reverbRoomSize, reverbDamping);
    const LoopBuffer hallTail = synth::runAroundLoop(mix.reverbSend, hall);
    // The reverb runs on the send, which by now holds the echoes as well, and its tail returns to
    // the dry mix.
    mix.dry.mixIn(hallTail, reverbReturn);

    synth::LowCut lowCut(masterLowCutHz);
    // The low cut is applied last to the whole summed mix, including both effect returns.
    return synth::runAroundLoop(mix.dry, lowCut);
}

}  // namespace glowcascade
