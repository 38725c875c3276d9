/*
 * Loads the settings file once at construction and writes it whole on each save. load() either
 * replaces the defaults or records why it could not, and that record makes the next save() move
 * the file aside before writing. Failures come back as text, while the new settings stay in use in
 * memory.
 */
#include "model/SettingsStore.h"

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"
#include "model/SettingsCodec.h"

#include <cstring>
#include <variant>

namespace wf {

namespace {

DecodeError tooLarge()
{
    // The limit is in bytes and a shift by 20 gives MiB, so 1 << 20 reads as "1 MiB".
    return DecodeError{"the settings file is larger than " +
                       std::to_string(SettingsStore::kMaxFileBytes >> 20U) + " MiB"};
}

DecodeError unreadable(int code)
{
    return DecodeError{"the settings file cannot be read: " + std::string(std::strerror(code))};
}

DecodeError refused(const BoundedFile::Refusal& refusal)
{
    switch (refusal.reason) {
    case BoundedFile::Refusal::Reason::TooLarge:
        return tooLarge();
    case BoundedFile::Refusal::Reason::NotRegularFile:
        return DecodeError{"the settings file is not a regular file"};
    case BoundedFile::Refusal::Reason::Unreadable:
        break;
    }
    return unreadable(refusal.error);
}

} // namespace

SettingsStore::SettingsStore(const Clock& clock, std::optional<std::filesystem::path> configFolder)
    : m_clock(clock)
{
    // With no folder m_fileURL stays empty, which save() takes to mean memory only.
    if (configFolder) {
        m_fileURL = *configFolder / kFolderName / kFileName;
        load();
    }
}

void SettingsStore::load()
{
    // A missing file is no problem to report: m_loadProblem stays unset and the defaults stand.
    if (!AtomicFile::exists(m_fileURL)) {
        return;
    }
    const auto bytes = BoundedFile::read(m_fileURL, kMaxFileBytes);
    if (const auto* refusal = std::get_if<BoundedFile::Refusal>(&bytes)) {
        m_loadProblem = refused(*refusal).description;
        return;
    }
    auto decoded = SettingsCodec::decode(std::get<std::string>(bytes));
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
        m_loadProblem = error->description;
        return;
    }
    m_settings = std::move(std::get<Settings>(decoded));
}

std::optional<SettingsError> SettingsStore::save(Settings settings)
{
    // Set before any writing, so the settings apply even when the file cannot be written.
    m_settings = std::move(settings);
    std::optional<SettingsError> error;
    bool movedAside = false;
    if (!m_fileURL.empty()) {
        // The file may have gone since it was loaded, and then there is nothing to move.
        if (m_loadProblem && AtomicFile::exists(m_fileURL)) {
            // The user's unreadable file is kept under another name; if that fails it stays.
            m_movedAsidePath = AtomicFile::moveAside(m_fileURL, m_clock.now());
            movedAside = m_movedAsidePath.has_value();
            if (!movedAside) {
                error = SettingsError{"Wrenfold could not keep your unreadable settings file \u201C" +
                                      m_fileURL.string() +
                                      "\u201D aside, so it did not overwrite it. Move or mend it, then "
                                      "change the settings again."};
            }
        }
        if (!error) {
            // Cleared before the write, because the unreadable file is now aside or gone. Left
            // set, it would make the next save move aside the file written here.
            m_loadProblem.reset();
            if (auto failure = AtomicFile::write(m_fileURL, SettingsCodec::encode(m_settings))) {
                error = SettingsError{"Wrenfold " + *failure +
                                      ". Check that the folder exists and is writable, then change the "
                                      "settings again."};
            }
        }
    }
    // Signalled last, so observers find the settings, load problem and moved path already up to
    // date.
    m_changed.notify();
    if (movedAside) {
        m_fileMovedAside.notify();
    }
    return error;
}

} // namespace wf
