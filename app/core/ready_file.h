#pragma once

// Programs that start VORBEL (its tests, a service manager's start script) learn that it runs
// without guessing a time: when VORBEL_READY_FILE names a file, the program writes "ready" to it
// once it waits for events with its sources started — in its main event loop, or in a start-up
// message box that waits for the user. Event loops run while the sources start (a modem being
// identified) do not count.

// Call once the sources have started, before the main event loop, and before a message box
// runs its loop: the first round of the loop that follows writes the file, once per program.
void announceReadyWhenRunning();
