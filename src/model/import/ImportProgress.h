#pragma once

#include <atomic>
#include <cstdint>

namespace wf {

// How far the thread decoding an import has come, and the user's wish to stop it; one thread
// writes the share, any thread reads it or cancels.
class ImportProgress {
public:
    static constexpr int kUnknown = -1;
    static constexpr int kWhole = 1000;

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // The share done in thousandths, or kUnknown while a step cannot tell.
    int permille() const { return m_permille.load(std::memory_order_relaxed); }

    // Later shares are reported between these two thousandths of the whole.
    void beginStep(int fromPermille, int toPermille);
    // The same within the current step, for a decoder that works in stages.
    void beginPart(int fromPermille, int toPermille);
    // The share of the current part done.
    void setShare(std::uint64_t done, std::uint64_t total);
    void setUnknown() { m_permille.store(kUnknown, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_permille{0};
    int m_stepFrom = 0;
    int m_stepTo = kWhole;
    int m_partFrom = 0;
    int m_partTo = kWhole;
};

} // namespace wf
