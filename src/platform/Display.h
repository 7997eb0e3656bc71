// Whether the program runs where a person sees windows.
#pragma once

// A display the user sees: always on Windows and macOS; elsewhere an X11 or Wayland session,
// unless the platform is set to one that draws nowhere.
bool HasDisplay();
