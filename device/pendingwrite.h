#pragma once

// A write queued ahead of the poll cycle: the poll index of a write request
// and, for a single-register write, the value to send. The registration-data
// block write takes its values from ModbusMaster::registrationValues instead.
struct PendingWrite
{
    int index = 0;
    int value = 0;
    // The last write of a guarded sequence: its answer ends the sequence,
    // whose outcome is then reported as a whole.
    bool opensSequence = false;
    bool closesSequence = false;
};
