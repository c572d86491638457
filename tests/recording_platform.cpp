/*
 * Implements the fake platform's calls: each appends its name and arguments to `log` while
 * keepRecords is on, the drawing calls only if logDrawing is on as well, and rects and text also
 * go into `draws` with the colour and opacity last set. Answers come from the public fields: the
 * clock moves by clockPerRead on each read and clockPerWait on each wait, a queued size takes
 * effect during a wait, and queued Escape presses and close requests are handed out once and then
 * cleared.
 */
#include "recording_platform.h"

// rfind from position 0 is a prefix test: only entries starting with "randomInt" are kept.
std::vector<std::string> RandomDraws(const std::vector<std::string>& log) {
    std::vector<std::string> draws;
    for (const std::string& call : log)
        if (call.rfind("randomInt", 0) == 0) draws.push_back(call);
    return draws;
}

// Answers the clock as it was before this read moves it, so with clockPerRead at 0 repeated reads
// agree.
std::uint32_t RecordingPlatform::millisecs() {
    if (keepRecords) log.push_back("millisecs");
    const std::uint32_t now = clock;
    clock += clockPerRead;
    return now;
}

platform::TimerHandle RecordingPlatform::createTimer(float ticksPerSecond) {
    if (keepRecords) log.push_back("createTimer " + std::to_string(ticksPerSecond));
    return 1;
}

// The queued size replaces `picture` once and is then cleared, so the next wait leaves the picture
// alone.
int RecordingPlatform::waitTimer(platform::TimerHandle) {
    if (keepRecords) log.push_back("waitTimer");
    clock += clockPerWait;
    if (pictureAfterWait) {
        picture = *pictureAfterWait;
        pictureAfterWait.reset();
    }
    return 1;
}

void RecordingPlatform::seedRandom(std::uint32_t seed) {
    if (keepRecords) log.push_back("seedRandom " + std::to_string(seed));
}

int RecordingPlatform::randomInt(int lo, int hi) {
    if (keepRecords) log.push_back("randomInt " + std::to_string(lo) + " " + std::to_string(hi));
    return random(lo, hi);
}

platform::SoundHandle RecordingPlatform::loadSound(const char* path, int flags) {
    if (keepRecords) log.push_back(std::string("loadSound ") + path + " " + std::to_string(flags));
    return 7;
}

void RecordingPlatform::playSound(platform::SoundHandle sound) {
    if (keepRecords) log.push_back("playSound " + std::to_string(sound));
}

bool RecordingPlatform::openWindow(int width, int height) {
    if (keepRecords) log.push_back("openWindow " + std::to_string(width) + " " + std::to_string(height));
    return windowOpens;
}

void RecordingPlatform::setBlend(platform::BlendMode mode) {
    if (keepRecords) log.push_back(mode == platform::BlendMode::alpha ? "setBlend alpha" : "setBlend solid");
}

// The colour is stored even when nothing is logged, because every later draw records it.
void RecordingPlatform::setColor(int red, int green, int blue) {
    if (keepRecords && logDrawing) log.push_back("setColor");
    red_ = red;
    green_ = green;
    blue_ = blue;
}

void RecordingPlatform::setAlpha(float alpha) {
    if (keepRecords && logDrawing) log.push_back("setAlpha");
    alpha_ = alpha;
}

void RecordingPlatform::drawRect(float x, float y, float width, float height) {
    if (keepRecords && logDrawing) log.push_back("drawRect");
    // Draws are kept whether or not logDrawing is set.
    if (keepRecords) draws.push_back({DrawKind::rect, x, y, width, height, {}, red_, green_, blue_, alpha_});
}

void RecordingPlatform::drawText(std::string_view text, float x, float y) {
    if (keepRecords && logDrawing) log.push_back("drawText");
    if (keepRecords) draws.push_back({DrawKind::text, x, y, 0, 0, std::string(text), red_, green_, blue_, alpha_});
}

void RecordingPlatform::present() {
    if (keepRecords) log.push_back("present");
}

void RecordingPlatform::clear() {
    if (keepRecords) log.push_back("clear");
}

// Only Escape has queued hits; the count is handed over whole and reset, so a second call gets 0.
int RecordingPlatform::keyHits(int keyCode) {
    if (keepRecords) log.push_back("keyHits " + std::to_string(keyCode));
    const int hits = keyCode == platform::keyEscape ? escapeHits : 0;
    if (keyCode == platform::keyEscape) escapeHits = 0;
    return hits;
}

bool RecordingPlatform::closeRequested() {
    if (keepRecords) log.push_back("closeRequested");
    const bool pending = closePending;
    closePending = false;
    return pending;
}
