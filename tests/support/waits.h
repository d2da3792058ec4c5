#pragma once

// How long the tests wait for something that happens within a second or so
// on an idle machine: the virtual board's reply, a process's start or exit,
// the tick thread's next pass. A wait ends on its event; its deadline is only
// there so that a fault ends the test. On a busy machine (load 9 on two
// cores) a second has stretched to more than ten, so the deadline is far
// beyond that: only a fault reaches it.
namespace Waits {

// The board, the tick thread or a process doing what it does in about a
// second.
constexpr int EventMs = 60000;

// The master's reply time-out where a test wants every reply taken: the
// virtual board answers in milliseconds, but a starved board process or
// master can take hundreds. Tests of time-outs set their own.
constexpr int ReplyTimeoutMs = 2000;

// A board search's wait at each address, where silence is the expected
// answer at most of them: long enough for the board's reply on a busy
// machine, short enough for the silent addresses.
constexpr int ScanReplyMs = 1000;

} // namespace Waits
