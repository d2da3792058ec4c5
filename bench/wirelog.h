#pragma once

#include "wiretap.h"

#include <QByteArray>
#include <QVector>

// Cuts a wire tap's chunks into exchanges: one request from the tool and
// every byte the board sent after it, up to the next request. Fed in pieces,
// it hands out only exchanges that the next request has closed. The bytes
// the board sent are also counted as one stream, so that each exchange says
// where in that stream its bytes start: with the lengths of the board's
// replies, in order, that tells which request's reply they belong to.
class WireLog
{
public:
    struct Exchange
    {
        qint64 requestNs = 0;
        QByteArray request;
        QByteArray reply;
        qint64 replyLastNs = 0; // time the last reply byte was read; 0 without reply
        qint64 replyFrom = 0;   // bytes the board had sent before this exchange's
    };

    void add(const QVector<WireTap::Chunk> &chunks);
    QVector<Exchange> takeClosed();

    // Length of a complete request frame from its first bytes; 0 while the
    // function code is unknown.
    static int requestLength(const QByteArray &request);
    // The reply length the engine waits for after this request, given the
    // reply's first bytes (an exception reply is 5 bytes).
    static int expectedReplyLength(const QByteArray &request, const QByteArray &reply);

private:
    void addRequestBytes(const WireTap::Chunk &chunk);

    QVector<Exchange> closed;
    Exchange open;
    bool haveOpen = false;
    qint64 boardBytes = 0; // every byte the board sent so far
};
