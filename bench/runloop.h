#pragma once

// Helpers shared by the measuring programs.

// Runs the event loop for `ms` milliseconds, so queued signals from the
// tool's threads are delivered meanwhile.
void spin(int ms);
