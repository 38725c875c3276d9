/*
 * Maps a share of the current part into the current step, and that into thousandths of the whole.
 * Only the result is atomic; the ranges belong to the one reporting thread.
 */
#include "model/import/ImportProgress.h"

#include <algorithm>

namespace wf {

void ImportProgress::beginStep(int fromPermille, int toPermille)
{
    m_stepFrom = fromPermille;
    m_stepTo = toPermille;
    beginPart(0, kWhole);
}

void ImportProgress::beginPart(int fromPermille, int toPermille)
{
    m_partFrom = fromPermille;
    m_partTo = toPermille;
    setShare(0, 1);
}

void ImportProgress::setShare(std::uint64_t done, std::uint64_t total)
{
    const double share =
        total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    // With a step of 100 to 1000 and a part of 0 to 500, half done gives 0.25 of the step, so 325
    // is stored.
    const double inStep = (m_partFrom + share * (m_partTo - m_partFrom)) / kWhole;
    m_permille.store(m_stepFrom + static_cast<int>(inStep * (m_stepTo - m_stepFrom)),
                     std::memory_order_relaxed);
}

} // namespace wf
