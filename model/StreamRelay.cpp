/*
 * Passes filled stream buffers to a consumer one piece at a time, so that filling the next piece
 * can overlap consuming the last. Hand, Finish and the worker thread share one piece slot and the
 * full, refused and stop flags under one mutex. The worker is started only when a second piece
 * arrives. Once the consumer refuses or throws, every later Hand and Finish returns false.
 */
#include "StreamRelay.h"

#include "MemoryStream.h"

#include <utility>

namespace mvd {

TStreamRelay::TStreamRelay(TConsume consume)
    : m_consume(std::move(consume))
{
}

TStreamRelay::~TStreamRelay()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool TStreamRelay::Consume()
{
    try {
        // An exception from the consumer counts as a refusal rather than ending the worker thread.
        return m_consume(m_piece.data(), m_piece.size());
    } catch (...) {
        return false;
    }
}

void TStreamRelay::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_full || m_stop; });
        if (m_stop)
            return;
        lock.unlock();
        const bool consumed = Consume();
        lock.lock();
        // A refusal sticks: later pieces cannot clear it.
        m_refused = m_refused || !consumed;
        m_full = false;
        m_changed.notify_all();
    }
}

bool TStreamRelay::Hand(TMemoryStream& stream)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The first piece waits for a second before a thread is started, so
    // that a short stream costs none.
    if (m_full && !m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_changed.wait(lock, [this] { return !m_full; });
    if (m_refused)
        return false;
    m_piece.clear();
    // The stream takes the emptied previous buffer in exchange.
    std::swap(m_piece, stream.Data);
    stream.Clear();
    m_full = true;
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool TStreamRelay::Finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With a single piece and no thread started, that piece is consumed here on the caller's
    // thread.
    if (m_full && !m_thread.joinable()) {
        m_refused = m_refused || !Consume();
        m_full = false;
    }
    m_changed.wait(lock, [this] { return !m_full; });
    return !m_refused;
}

} // namespace mvd
