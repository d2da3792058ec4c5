/*
 * Tells whether a reply carries a fault and puts its faults into words, such as "exception 4,
 * drop".
 */
#include "faultset.h"

bool FaultSet::any() const
{
    // A gap of 0 still counts as a split, while a delay of 0 means no delay.
    return exceptionCode != 0 || wrongSlave || badCrc || !garbage.empty() || drop || lateMs > 0 ||
           splitGapMs >= 0;
}

std::string FaultSet::describe() const
{
    std::string text;
    auto add = [&text](const std::string &item) { text += (text.empty() ? "" : ", ") + item; };
    if (exceptionCode != 0) {
        add("exception " + std::to_string(exceptionCode));
    }
    if (wrongSlave) {
        add("wrong slave");
    }
    if (badCrc) {
        add("bad CRC");
    }
    if (!garbage.empty()) {
        add("garbage " + std::to_string(garbage.size()) + " bytes");
    }
    if (drop) {
        add("drop");
    }
    if (lateMs > 0) {
        add("late " + std::to_string(lateMs) + " ms");
    }
    if (splitGapMs >= 0) {
        add("split, gaps " + std::to_string(splitGapMs) + " ms");
    }
    return text;
}
