#include "demo/trail.h"

#include "platform/platform.h"

namespace demo {

TTrailList trailList;

namespace {
constexpr float fadePerFrame = 0.05f;
}

std::shared_ptr<TTrail> TTrail::New() {
    std::shared_ptr<TTrail> trail(new TTrail);
    trail->_trailLink = trailList.insert(trailList.end(), trail);
    return trail;
}

void TTrail::Create(int x, int y) {
    const std::shared_ptr<TTrail> trail = New();
    trail->_x = x;
    trail->_y = y;
}

void TTrail::Update() {
    _alpha = _alpha - fadePerFrame;
    if (!(_alpha > 0.0f)) Remove();
}

void TTrail::Remove() {
    if (_trailLink == trailList.end()) return;
    // The entry may hold the last reference to this flash: once it is erased,
    // this object may be gone, so nothing of it is touched afterwards.
    const TTrailList::iterator link = _trailLink;
    _trailLink = trailList.end();
    trailList.erase(link);
}

void TTrail::Draw(platform::Platform& platform, int w, int h) {
    for (auto entry = trailList.begin(); entry != trailList.end();) {
        // Hold the flash and step past its entry first: Update may unlink it.
        const std::shared_ptr<TTrail> trail = *entry++;
        platform.setColor(255, 255, 255);
        platform.setAlpha(trail->_alpha);
        platform.drawRect(static_cast<float>(trail->_x * w), static_cast<float>(trail->_y * h),
                          static_cast<float>(w), static_cast<float>(h));
        trail->Update();
    }
}

int TTrail::Count() {
    return static_cast<int>(trailList.size());
}

void TTrail::Clear() {
    for (auto entry = trailList.begin(); entry != trailList.end();) {
        const std::shared_ptr<TTrail> trail = *entry++;
        trail->Remove();
    }
}

void RemoveTrailsOutside(int columns, int rows) {
    for (auto entry = trailList.begin(); entry != trailList.end();) {
        const std::shared_ptr<TTrail> trail = *entry++;
        if (trail->_x >= columns || trail->_y >= rows) trail->Remove();
    }
}

}  // namespace demo
