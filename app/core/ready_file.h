#pragma once

// Programs that start VORBEL (its tests, a service manager's start script) learn that it runs
// without guessing a time: when VORBEL_READY_FILE names a file, the program writes "ready" to it
// once its event loop has started.

// Call before the event loop starts; the file is written by the first round of the loop (which
// may be the loop of a start-up message box).
void announceReadyWhenRunning();
