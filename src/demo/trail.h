#pragma once

// Trail flashes: the white cell-sized block that lights up behind a character
// when its cell is lit, and fades out over the next 20 frames.

#include <list>
#include <memory>

namespace platform {
class Platform;
}

namespace demo {

class TTrail;
using TTrailList = std::list<std::shared_ptr<TTrail>>;

// Every live flash, oldest first. The list is a flash's only owner: a flash
// that leaves it is destroyed once nothing else refers to it.
extern TTrailList trailList;

class TTrail {
public:
    // Makes a flash at opacity 1.0 and appends it to trailList.
    static std::shared_ptr<TTrail> New();
    ~TTrail() = default;

    // A new flash on grid cell (x = column, y = row).
    static void Create(int x, int y);
    // Draws every flash as a w x h block on its cell, then ages it.
    static void Draw(platform::Platform& platform, int w, int h);
    static int Count();
    static void Clear();

    // Lowers the opacity by one frame's worth; the flash leaves the list once
    // nothing of it would show any more.
    void Update();
    // Unlinks the flash from trailList; a second call does nothing.
    void Remove();

    TTrailList::iterator _trailLink;
    int _x = 0;
    int _y = 0;
    float _alpha = 1.0f;

private:
    TTrail() = default;
};

// Removes the flashes on cells beyond a grid of columns x rows, the grid
// having shrunk under them; the rest keep their order and their fade.
void RemoveTrailsOutside(int columns, int rows);

}  // namespace demo
