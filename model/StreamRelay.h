// Pieces of a stream written a piece at a time (a work being saved or
// summed for change detection), handed to a consumer on a thread of its
// own: writing the next piece overlaps consuming the last one, and the
// consumer still sees every piece once, in order. At most two pieces are
// held, one being consumed and one being written. A stream that comes as a
// single piece is consumed on the caller's thread and starts no thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mvd {

class TMemoryStream;

class TStreamRelay {
public:
    // False from consume refuses the piece; later pieces are then not
    // consumed.
    using TConsume = std::function<bool(const uint8_t* data, size_t size)>;
    explicit TStreamRelay(TConsume consume);
    // Waits for the piece being consumed, if any; pieces not yet begun are
    // dropped.
    ~TStreamRelay();
    TStreamRelay(const TStreamRelay&) = delete;
    TStreamRelay& operator=(const TStreamRelay&) = delete;

    // Takes the stream's bytes for the consumer and leaves the stream
    // empty, with the room of an earlier piece; false once the consumer
    // has refused a piece.
    bool Hand(TMemoryStream& stream);
    // Waits until every piece handed is consumed; false when any was
    // refused.
    bool Finish();

private:
    bool Consume();
    void Run();

    TConsume m_consume;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The piece waiting or being consumed; the consumer's thread reads it
    // only while m_full is set, the caller's only while it is not.
    std::vector<uint8_t> m_piece;
    bool m_full = false;
    bool m_refused = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace mvd
