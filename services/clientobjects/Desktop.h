// What the client machine's objects need of the desktop: whether there is one, and starting a
// program on it without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace znp::clientobjects {

// True when a display (X11 or Wayland) is named: what the objects open is to be seen.
bool OnDesktop();

// The desktop's opener (xdg-open) on the PATH, or "".
std::string FindOpener();

// Starts Argv[0] with the given arguments, without a shell (no argument is ever interpreted) and
// without waiting: some programs stay until their window closes. Nothing is left as a zombie.
void StartDetached(std::vector<std::string> argv);

}  // namespace znp::clientobjects
