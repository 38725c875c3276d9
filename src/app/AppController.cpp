#include "app/AppController.h"

#include "engine/Template.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <algorithm>
#include <utility>

namespace wf {

namespace {

// The platform hands over at most this many UTF-16 units of a key's text.
constexpr std::size_t kMaxKeyTextUnits = 8;

} // namespace

std::shared_ptr<AppController> AppController::create(const PlatformServices& platform)
{
    std::shared_ptr<AppController> controller(new AppController(platform));
    controller->wire();
    return controller;
}

AppController::AppController(const PlatformServices& platform)
    : m_platform(platform),
      m_store(SnippetStore::create(platform.mainQueue, platform.clock, platform.systemLog, platform.dataFolder)),
      m_launchAtLogin(platform.loginItem.status() == LoginItem::kStatusEnabled), m_index(m_store->snippets()),
      m_monitor(platform.eventTaps),
      m_expander(Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords, platform.mainQueue))
{
    m_settings = std::make_unique<SettingsStore>(platform.clock, platform.configFolder);
    m_exclusions = std::make_unique<AppExclusions>(*m_settings);
    m_backups = std::make_shared<SnippetBackups>(
        platform.clock,
        m_store->filePath().empty() ? std::filesystem::path() : m_store->filePath().parent_path() / kBackupFolderName,
        m_settings->settings().backupCount());
    m_settingsSubscription = m_settings->changed().subscribe(
        [this] { m_backups->setKeepCount(m_settings->settings().backupCount()); });
    m_fileSync = SnippetFileSync::create(*m_store, platform.fileWatcher, platform.mainQueue);
    // The store may outlive the controller: its hooks hold what they call weakly.
    m_store->setWriteHooks(
        [weakStore = std::weak_ptr(m_store), weakBackups = std::weak_ptr(m_backups),
         weakSync = std::weak_ptr(m_fileSync)](std::uint64_t sequence) {
            const auto store = weakStore.lock();
            if (const auto backups = weakBackups.lock(); store && backups) {
                backups->beforeSave(store->filePath());
            }
            if (const auto sync = weakSync.lock()) {
                sync->aboutToWrite(sequence);
            }
        },
        [weakSync = std::weak_ptr(m_fileSync)](std::uint64_t sequence) {
            if (const auto sync = weakSync.lock()) {
                sync->written(sequence);
            }
        });
    // The subscription dies with the controller, so the handler never outlives it.
    // An import notifies once per snippet: rebuild once, when the next key needs the index.
    m_storeSubscription = m_store->snippetsChanged().subscribe([this] { m_indexStale = true; });
}

void AppController::wire()
{
    const std::weak_ptr<AppController> weak = weak_from_this();
    m_monitor.onKey = [weak](const InputEvent& event) {
        if (auto self = weak.lock()) {
            self->handleKey(event);
        }
    };
    // Clicks may move the caret, paused or not.
    m_monitor.onReset = [weak] {
        if (auto self = weak.lock()) {
            self->m_engine.reset();
        }
    };
    requestAccess(true);
    m_timer = m_platform.mainQueue.runEvery(kPermissionPollIntervalSeconds, [weak] {
        if (auto self = weak.lock()) {
            self->pollPermission();
        }
    });
}

void AppController::setPaused(bool paused)
{
    m_paused = paused;
    m_changed.notify();
}

void AppController::setTrusted(bool trusted)
{
    m_trusted = trusted;
    m_changed.notify();
}

void AppController::requestAccess(bool prompt)
{
    setTrusted(m_platform.accessPermission.hasInputAccess(prompt));
    if (m_trusted) {
        m_monitor.start();
    }
}

void AppController::pollPermission()
{
    const bool trusted = m_platform.accessPermission.hasInputAccess(false);
    if (trusted != m_trusted) {
        setTrusted(trusted);
    }
    // A refused start is tried again on the next tick.
    if (trusted && !m_monitor.isRunning()) {
        m_monitor.start();
    }
}

void AppController::openAccessibilitySettings()
{
    requestAccess(true);
    if (!m_platform.inputAccessHelpAddress.empty()) {
        m_platform.urlOpener.openUrl(m_platform.inputAccessHelpAddress);
    }
}

void AppController::setLaunchAtLogin(bool enabled)
{
    auto& item = m_platform.loginItem;
    if (const auto error = enabled ? item.registerItem() : item.unregisterItem()) {
        m_platform.systemLog.write(kLaunchAtLoginErrorPrefix + error->description);
    }
    // Shows what the platform really did: a registration awaiting approval counts as off.
    m_launchAtLogin = item.status() == LoginItem::kStatusEnabled;
    m_changed.notify();
}

void AppController::handleKey(const InputEvent& event)
{
    if (m_paused || m_expander->isBusy()) {
        return;
    }
    if (event.modifiers.hasAnyOf(Modifier::command | Modifier::control)) {
        m_engine.reset();
        return;
    }
    // The caret may have moved, so the typed word is over.
    if (isNavigationOrLineKey(event.key)) {
        m_engine.reset();
        return;
    }
    if (event.key == Key::backspace) {
        m_engine.backspace();
        return;
    }
    // A dead key types nothing and leaves the buffer alone.
    if (event.text.empty()) {
        return;
    }
    const std::u16string_view units(event.text.data(), std::min(event.text.size(), kMaxKeyTextUnits));
    m_engine.append(text::utf16ToUtf8(units));
    if (m_indexStale) {
        m_index.rebuild(m_store->snippets());
        m_indexStale = false;
    }
    auto matched = m_engine.match(m_index);
    if (!matched) {
        return;
    }
    m_engine.reset();
    // Asked only on a match, and only when there is a list: typing costs nothing more.
    if (!m_exclusions->empty()) {
        if (const auto app = m_platform.focusedApp.current(); app && m_exclusions->contains(app->id)) {
            return;
        }
    }
    const std::int64_t deleting = text::graphemeCount(matched->abbreviation);
    m_platform.mainQueue.runAfter(kExpansionDelaySeconds,
                                  [self = shared_from_this(), snippet = std::move(*matched), deleting] {
                                      self->expand(snippet, deleting);
                                  });
}

bool AppController::insert(const Uuid& id)
{
    if (m_expander->isBusy()) {
        return false;
    }
    const auto& snippets = m_store->snippets();
    const auto chosen =
        std::find_if(snippets.begin(), snippets.end(), [&id](const Snippet& s) { return s.id == id; });
    if (chosen == snippets.end()) {
        return false;
    }
    // What was typed before no longer ends at the caret.
    m_engine.reset();
    expand(Snippet(*chosen), 0);
    return true;
}

void AppController::expand(const Snippet& snippet, std::int64_t deleting)
{
    // Rendered before the expander takes the clipboard, so {clipboard} gets the user's text.
    const auto clipboard = m_platform.pasteboard.string(kPlainTextType);
    const auto rendered = Template::render(snippet.content, clipboard, m_platform.clock.now());
    m_expander->run(deleting, rendered);
    m_store->recordUse(snippet.id);
}

} // namespace wf
