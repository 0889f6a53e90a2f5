// main()'s steps around the application object, in one place for main() and for the
// start-up benchmark, which times the program as main() starts it.
#pragma once

// Before the application object: the system's own PATH first (every command after it,
// those started here included, is looked up there alone), then the system-details
// commands started, then Qt's OpenGL integration left out.
void PrepareLaunch();
// After it: the platform's OpenGL choice made and the environment put back, then the
// layout fonts.
void FinishLaunch();
