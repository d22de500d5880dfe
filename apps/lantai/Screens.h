#pragma once
// The app's screens and the controllers that make them up.

namespace lantai {

// Registers every screen; the first one registered is the one the app opens with.
void registerScreens();

}  // namespace lantai
