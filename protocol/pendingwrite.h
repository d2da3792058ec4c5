#pragma once

// A write queued ahead of the poll cycle: the poll index of a write request
// and, for a single-register write, the value to send. A block write takes
// its values from wherever the master's loadQueuedWrite puts them.
struct PendingWrite
{
    int index = 0;
    int value = 0;
    // The first and the last write of a guarded sequence: the last one's
    // answer ends the sequence, whose outcome is then reported as a whole.
    bool opensSequence = false;
    bool closesSequence = false;
};
