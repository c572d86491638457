#pragma once

// The written music of "Glowcascade": its chords, melodies and the plan of
// which parts play in which section. Only data and the lookups into it; the
// performance is in glowcascade.cpp.

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "glowcascade.h"

namespace glowcascade {

// ---- Harmony ---------------------------------------------------------------

// A bass note and four pad tones, as MIDI numbers. The pads leave the root
// to the bass and stay within about an octave, so each tone moves only a
// step or two into the next chord and the changes glide rather than jump.
struct Chord {
    int bass;
    std::array<int, 4> pads;
};

inline constexpr Chord aMinor9{33, {60, 64, 67, 71}};
inline constexpr Chord fMajor9{29, {57, 60, 64, 67}};
inline constexpr Chord cMajor9{36, {55, 59, 62, 64}};
inline constexpr Chord gAdd9{31, {59, 62, 67, 69}};
inline constexpr Chord eMinor7{28, {55, 59, 62, 64}};
// The bridge climbs, so its bass sits an octave higher than the verse's.
inline constexpr Chord dMinor9{38, {53, 57, 60, 64}};
inline constexpr Chord eMinor7High{40, eMinor7.pads};
inline constexpr Chord fMajor9High{41, fMajor9.pads};
inline constexpr Chord eSus4{40, {57, 59, 62, 64}};
inline constexpr Chord eDominant7{40, {56, 59, 62, 64}};

// Chords change at most at the half bar.
struct BarChords {
    Chord firstHalf;
    Chord secondHalf;
};

inline constexpr BarChords whole(Chord chord) { return {chord, chord}; }

using Progression = std::array<BarChords, 4>;

inline constexpr Progression verse{{whole(aMinor9), whole(fMajor9), whole(cMajor9), whole(gAdd9)}};
// The same, but slipping to E minor for the last two beats: a darker turn
// that makes the return to A minor feel like arriving home.
inline constexpr Progression verseTurn{{whole(aMinor9), whole(fMajor9), whole(cMajor9), {gAdd9, eMinor7}}};
// Ends on E major, the dominant, which pulls straight back into A minor.
inline constexpr Progression bridge{{whole(dMinor9), whole(eMinor7High), whole(fMajor9High), {eSus4, eDominant7}}};

// ---- Melodies --------------------------------------------------------------

struct MelodyNote {
    int bar;  // within the section
    double beat;
    double beats;
    int pitch;
};

// The hook, on the bell: falls through the A minor chord, then climbs.
inline constexpr std::array<MelodyNote, 14> hook{{
    {0, 0.0, 1.0, 76}, {0, 1.0, 0.5, 74}, {0, 1.5, 1.0, 72}, {0, 2.5, 1.5, 71},
    {1, 0.0, 1.5, 69}, {1, 1.5, 0.5, 72}, {1, 2.0, 2.0, 76},
    {2, 0.0, 1.0, 74}, {2, 1.0, 0.5, 76}, {2, 1.5, 1.5, 79}, {2, 3.0, 1.0, 76},
    {3, 0.0, 2.0, 74}, {3, 2.0, 1.0, 71}, {3, 3.0, 1.0, 67},
}};

// The bridge's lead: a question...
inline constexpr std::array<MelodyNote, 12> bridgeCall{{
    {0, 0.0, 1.5, 69}, {0, 1.5, 0.5, 72}, {0, 2.0, 2.0, 76},
    {1, 0.0, 1.5, 74}, {1, 1.5, 0.5, 71}, {1, 2.0, 2.0, 67},
    {2, 0.0, 1.0, 69}, {2, 1.0, 1.0, 72}, {2, 2.0, 1.5, 76}, {2, 3.5, 0.5, 79},
    {3, 0.0, 3.0, 76}, {3, 3.0, 1.0, 71},
}};

// ...and its answer, reaching higher and ending on G sharp, the leading
// tone, which the breakdown resolves.
inline constexpr std::array<MelodyNote, 12> bridgeAnswer{{
    {0, 0.0, 1.5, 77}, {0, 1.5, 0.5, 76}, {0, 2.0, 2.0, 72},
    {1, 0.0, 1.5, 74}, {1, 1.5, 0.5, 76}, {1, 2.0, 2.0, 79},
    {2, 0.0, 2.0, 81}, {2, 2.0, 1.0, 79}, {2, 3.0, 1.0, 76},
    {3, 0.0, 1.5, 76}, {3, 1.5, 0.5, 74}, {3, 2.0, 2.0, 68},
}};

inline constexpr std::array<MelodyNote, 5> breakdownEcho{{
    {0, 0.0, 3.5, 69},
    {2, 0.0, 1.0, 76}, {2, 1.0, 1.0, 74}, {2, 2.0, 2.0, 72},
    {3, 0.0, 3.0, 71},
}};

// ---- Arrangement -----------------------------------------------------------

enum class Drums { none, halfTime, fourOnTheFloor };
enum class BassLine { held, tresillo, pulse };
enum class Arpeggio { eighths, sixteenths, crossing };
enum class Fill { none, pickup, roll };

struct Section {
    const Progression* harmony = nullptr;
    Drums drums = Drums::none;
    bool shaker = false;
    BassLine bass = BassLine::held;
    Arpeggio arpeggio = Arpeggio::eighths;
    float padBrightness = 0.5f;
    // The arpeggio's filter opens gradually across a section.
    float arpBrightnessFrom = 0.5f;
    float arpBrightnessTo = 0.5f;
    std::span<const MelodyNote> lead{};
    std::span<const MelodyNote> bell{};
    float cymbal = 0.0f;  // strength of a wash on the first downbeat, 0 for none
    bool riser = false;   // noise sweep through the last bar
    Fill fill = Fill::none;
};

inline constexpr int barsPerSection = 4;

// Intro-like opening, groove, bridge with the lead, a drumless breakdown and
// a short full return, whose last bar rolls back into the opening.
inline constexpr std::array<Section, 8> arrangement{{
    {.harmony = &verse, .drums = Drums::halfTime, .bass = BassLine::tresillo, .arpeggio = Arpeggio::eighths,
     .padBrightness = 0.3f, .arpBrightnessFrom = 0.2f, .arpBrightnessTo = 0.3f, .cymbal = 0.6f},
    {.harmony = &verse, .drums = Drums::halfTime, .shaker = true, .bass = BassLine::tresillo,
     .arpeggio = Arpeggio::eighths, .padBrightness = 0.35f, .arpBrightnessFrom = 0.3f, .arpBrightnessTo = 0.45f},
    {.harmony = &verse, .drums = Drums::fourOnTheFloor, .shaker = true, .bass = BassLine::pulse,
     .arpeggio = Arpeggio::sixteenths, .padBrightness = 0.4f, .arpBrightnessFrom = 0.4f, .arpBrightnessTo = 0.5f,
     .cymbal = 1.0f},
    {.harmony = &verseTurn, .drums = Drums::fourOnTheFloor, .shaker = true, .bass = BassLine::pulse,
     .arpeggio = Arpeggio::sixteenths, .padBrightness = 0.45f, .arpBrightnessFrom = 0.5f, .arpBrightnessTo = 0.55f,
     .bell = hook},
    {.harmony = &bridge, .drums = Drums::fourOnTheFloor, .shaker = true, .bass = BassLine::pulse,
     .arpeggio = Arpeggio::crossing, .padBrightness = 0.5f, .arpBrightnessFrom = 0.45f, .arpBrightnessTo = 0.5f,
     .lead = bridgeCall, .cymbal = 1.0f},
    {.harmony = &bridge, .drums = Drums::fourOnTheFloor, .shaker = true, .bass = BassLine::pulse,
     .arpeggio = Arpeggio::crossing, .padBrightness = 0.55f, .arpBrightnessFrom = 0.5f, .arpBrightnessTo = 0.6f,
     .lead = bridgeAnswer, .fill = Fill::pickup},
    {.harmony = &verse, .bass = BassLine::held, .arpeggio = Arpeggio::sixteenths, .padBrightness = 0.7f,
     .arpBrightnessFrom = 0.15f, .arpBrightnessTo = 0.65f, .lead = breakdownEcho, .riser = true},
    {.harmony = &verseTurn, .drums = Drums::fourOnTheFloor, .shaker = true, .bass = BassLine::pulse,
     .arpeggio = Arpeggio::sixteenths, .padBrightness = 0.5f, .arpBrightnessFrom = 0.6f, .arpBrightnessTo = 0.6f,
     .bell = hook, .cymbal = 1.0f, .fill = Fill::roll},
}};
static_assert(arrangement.size() * barsPerSection == barCount, "the arrangement must fill the loop exactly");

inline std::int64_t beatsToFrames(double beats) { return std::llround(beats * static_cast<double>(framesPerBeat)); }

inline std::int64_t frameAt(int bar, double beat) { return bar * framesPerBar + beatsToFrames(beat); }

inline const Section& sectionOf(int bar) { return arrangement[static_cast<std::size_t>(bar / barsPerSection)]; }

inline bool isLastBarOfSection(int bar) { return bar % barsPerSection == barsPerSection - 1; }

inline const Chord& chordAt(int bar, double beat) {
    const BarChords& chords = (*sectionOf(bar).harmony)[static_cast<std::size_t>(bar % barsPerSection)];
    return beat < beatsPerBar / 2.0 ? chords.firstHalf : chords.secondHalf;
}

}  // namespace glowcascade
