#pragma once

// The sound libraries under SDL write to stderr on their own. Without a sound
// card alsa-lib reports each failed step of finding one, eight lines before
// SDL gives up and the program says so in its own one line. These are useful
// when tracking down why there is no sound, and noise every other time.

namespace platform {

// True when the environment asks for the libraries' own messages:
// CODERAIN_VERBOSE set to anything but empty or "0".
bool soundLibraryMessagesWanted();

// Sends alsa-lib's messages nowhere from now on, for the rest of the process.
// Call it before SDL starts its audio; it does nothing when alsa-lib is not
// installed.
void silenceSoundLibraries();

}  // namespace platform
