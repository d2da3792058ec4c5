#pragma once

#include "protocol/fsmstate.h"

// Validates a complete reply against its request and stores it.
class mbmProcessingReply : public FSMState
{
public:
    void process() override;

private:
    void checkException();
    bool checkWriteEcho(bool withValue);
    bool checkRead();
    bool crcMatches(int covered) const;
    void storeReadData();
    void readSuccess();
    void writeSuccess();
    void commonSuccess();
    void fail(int code);
};
