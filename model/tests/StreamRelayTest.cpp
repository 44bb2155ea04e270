// Pieces handed on to a consumer on a thread of its own: each arrives once,
// whole and in order; a refusal stops the pieces after it; a stream of one
// piece is consumed on the caller's thread.
#include "StreamRelay.h"

#include "MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace mvd {
namespace {

// Piece k holds k + 1 bytes of the value k.
TMemoryStream Piece(int k)
{
    return TMemoryStream(std::vector<uint8_t>(static_cast<size_t>(k) + 1, static_cast<uint8_t>(k)));
}

TEST(StreamRelay, EveryPieceArrivesOnceWholeAndInOrder)
{
    for (const int pieces : { 1, 2, 7 }) {
        SCOPED_TRACE(pieces);
        std::vector<uint8_t> received;
        std::vector<std::thread::id> threads;
        TStreamRelay relay([&](const uint8_t* data, size_t size) {
            received.insert(received.end(), data, data + size);
            threads.push_back(std::this_thread::get_id());
            return true;
        });
        std::vector<uint8_t> handed;
        for (int k = 0; k < pieces; ++k) {
            TMemoryStream piece = Piece(k);
            handed.insert(handed.end(), piece.Data.begin(), piece.Data.end());
            ASSERT_TRUE(relay.Hand(piece));
            EXPECT_EQ(piece.Size(), 0u); // taken, and the stream is empty to write on
            EXPECT_EQ(piece.Position, 0u);
        }
        ASSERT_TRUE(relay.Finish());
        EXPECT_EQ(received, handed);
        // A single piece starts no thread.
        EXPECT_EQ(threads.front() == std::this_thread::get_id(), pieces == 1);
    }
}

TEST(StreamRelay, ARefusedPieceStopsThePiecesAfterIt)
{
    int consumed = 0;
    TStreamRelay relay([&](const uint8_t*, size_t) { return ++consumed < 2; });
    bool accepted = true;
    int handed = 0;
    while (accepted && handed < 10) {
        TMemoryStream piece = Piece(handed++);
        accepted = relay.Hand(piece);
    }
    EXPECT_FALSE(accepted);
    EXPECT_LE(handed, 4); // the refusal is told at most two pieces later
    EXPECT_FALSE(relay.Finish());
    EXPECT_EQ(consumed, 2);
}

TEST(StreamRelay, ARelayLeftUnfinishedEndsItsThread)
{
    TStreamRelay relay([](const uint8_t*, size_t) { return true; });
    for (int k = 0; k < 3; ++k) {
        TMemoryStream piece = Piece(k);
        ASSERT_TRUE(relay.Hand(piece));
    }
}

} // namespace
} // namespace mvd
