#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Frames as they must appear on the wire, built here without the protocol
// code so that a fault in the engine's own CRC or layout cannot hide itself.
namespace WireFrames {

// Appends the Modbus RTU CRC (bitwise reference algorithm), low byte first.
QByteArray withReferenceCrc(const QByteArray &body);
// Function-6 request of slave 1: register `address` set to `value`.
QByteArray singleWrite(int address, int value);
// Function-16 request of slave 1: 16-bit registers from `address`.
QByteArray blockWrite(int address, const QList<int> &registers);
// Upper-case hex of each frame, for readable comparisons of frame lists.
QStringList hex(const QList<QByteArray> &frames);
QString hex(const QByteArray &frame);

} // namespace WireFrames
