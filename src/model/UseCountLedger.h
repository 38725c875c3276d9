#pragma once

#include "model/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace wf {

// Uses of the snippets of one snippets file that cannot go into that file for now (it is being
// mended, or it is read only), kept in a small file of our own under
// <stateFolder>/Wrenfold/ so that a restart loses none of them.
class UseCountLedger {
public:
    using Counts = std::unordered_map<Uuid, std::int64_t, UuidHash>;
    // A larger ledger file is not one of ours: it holds nothing.
    static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20U;

    // The ledger of `snippetsFile`; what an earlier run left in it is read here. A ledger file
    // that cannot be read holds nothing and is replaced by the next add().
    UseCountLedger(const std::filesystem::path& stateFolder, std::filesystem::path snippetsFile);

    // Uses held, by snippet id; never zero or less.
    const Counts& counts() const { return m_counts; }
    std::int64_t count(const Uuid& id) const;
    bool empty() const { return m_counts.empty(); }
    // Holds `uses` more uses of the snippet and writes the ledger file (small, renamed into place,
    // not flushed: cheap enough for the main thread). Gives the reason when that write failed;
    // the uses are held in memory all the same and go with the next write.
    std::optional<std::string> add(const Uuid& id, std::int64_t uses = 1);
    // These uses reached the snippets file: they are taken off, and the ledger file goes once
    // nothing is held. Gives the reason when the ledger file could not be written or removed.
    std::optional<std::string> settle(const Counts& settled);

    const std::filesystem::path& path() const { return m_path; }
    const std::filesystem::path& snippetsFile() const { return m_snippetsFile; }

private:
    void read();
    std::optional<std::string> write() const;

    std::filesystem::path m_snippetsFile;
    std::filesystem::path m_path;
    Counts m_counts;
};

} // namespace wf
