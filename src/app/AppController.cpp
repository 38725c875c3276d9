#include "app/AppController.h"

#include "engine/HtmlTemplate.h"
#include "engine/IndexUpdate.h"
#include "engine/Template.h"
#include "model/DeviceIdentity.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <algorithm>
#include <limits>
#include <malloc.h>
#include <utility>

namespace wf {

namespace {

std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

} // namespace

std::shared_ptr<AppController> AppController::create(const PlatformServices& platform)
{
    std::shared_ptr<AppController> controller(
        new AppController(platform, SnippetStore::create(platform.mainQueue, platform.clock,
                                                         platform.systemLog, platform.dataFolder)));
    controller->wire();
    return controller;
}

std::shared_ptr<AppController> AppController::createLoading(const PlatformServices& platform)
{
    std::shared_ptr<AppController> controller(
        new AppController(platform, SnippetStore::createUnloaded(platform.mainQueue, platform.clock,
                                                                 platform.systemLog, platform.dataFolder)));
    controller->wire();
    return controller;
}

AppController::AppController(const PlatformServices& platform, std::shared_ptr<SnippetStore> store)
    : m_platform(platform), m_store(std::move(store)),
      m_launchAtLogin(platform.loginItem.status() == LoginItem::kStatusEnabled),
      m_prefilter(m_index, m_engine, [this] { return mainState(); }), m_monitor(platform.eventTaps),
      m_expander(Expander::create(platform.keyPoster, platform.pasteboard, platform.pasteChords,
                                  platform.expansionSchedule))
{
    m_settings = std::make_unique<SettingsStore>(platform.clock, platform.configFolder);
    m_exclusions = std::make_unique<AppExclusions>(*m_settings);
    m_libraries = std::make_unique<SnippetLibraries>(
        m_platform, *m_settings, [this] { return m_prefilter.lock(); },
        [this] { fitBufferToAbbreviations(); });
    m_prefilter.setOtherIndexes([this](const MatchEngine& engine) { return m_libraries->anyMatch(engine); });
    m_backups = std::make_shared<SnippetBackups>(platform.clock,
                                                 m_store->filePath().empty()
                                                     ? std::filesystem::path()
                                                     : m_store->filePath().parent_path() / kBackupFolderName,
                                                 m_settings->settings().backupCount());
    m_settingsSubscription = m_settings->changed().subscribe(
        [this] { m_backups->setKeepCount(m_settings->settings().backupCount()); });
    m_fileSync =
        SnippetFileSync::create(*m_store, platform.fileWatcher, platform.mainQueue, m_backups->folder());
    // The store may outlive the controller: its hooks hold what they call weakly.
    m_store->setWriteHooks(
        [weakSync = std::weak_ptr(m_fileSync)]() -> std::optional<FileIdentity> {
            if (const auto sync = weakSync.lock()) {
                return sync->aboutToWrite();
            }
            return std::nullopt;
        },
        [weakSync = std::weak_ptr(m_fileSync)](std::uint64_t, const std::optional<FileIdentity>& identity,
                                               const std::optional<ReplacedVersion>& replaced) {
            if (const auto sync = weakSync.lock()) {
                sync->written(identity, replaced);
            }
        });
    // The day's copy reads and writes the whole file: on the writer's thread, in order with the
    // writes, so it holds the file as it was before the day's first save replaced it.
    m_store->setBeforeReplace(
        [weakBackups = std::weak_ptr(m_backups)](const std::filesystem::path& file,
                                                 std::chrono::system_clock::time_point now) {
            if (const auto backups = weakBackups.lock()) {
                backups->beforeSave(file, now);
            }
        });
    if (platform.stateFolder && !m_store->filePath().empty()) {
        m_store->setDeviceId(DeviceIdentity::loadOrCreate(*platform.stateFolder));
        m_store->setUseCountLedger(
            std::make_unique<UseCountLedger>(*platform.stateFolder, m_store->filePath()));
    }
    // The subscription dies with the controller, so the handler never outlives it.
    m_storeSubscription = m_store->changes().subscribe([this](const StoreChange& change) { follow(change); });
}

void AppController::follow(const StoreChange& change)
{
    if (change.useCountOnly()) {
        return;
    }
    if (change.kind == StoreChange::Kind::Reset) {
        startIndexing();
        return;
    }
    auto lock = m_prefilter.lock();
    if (!IndexUpdate::apply(m_index, change, m_store->snippets())) {
        lock.unlock();
        startIndexing();
        return;
    }
    fitBufferToAbbreviations();
}

void AppController::listLoaded(LoadedSnippets loaded)
{
    if (m_store->isLoaded()) {
        return;
    }
    // What was typed meanwhile, in the prefilter's buffer maybe, is matched here.
    m_prefilter.takeOver();
    m_store->adoptLoaded(std::move(loaded));
    // An abbreviation completed while the list was on its way expands now, as its last key
    // would have made it; the buffer holds nothing typed while paused or during an expansion.
    if (m_paused || m_expander->isBusy() || m_engine.buffer().empty()) {
        return;
    }
    indexTheRestNow();
    matchTyped();
}

void AppController::startIndexing()
{
    // Until the index is whole again only the main thread can tell a match.
    m_prefilter.takeOver();
    auto lock = m_prefilter.lock();
    m_index.rebuild({});
    m_index.reserve(m_store->snippets().size());
    lock.unlock();
    if (m_indexStep) {
        m_indexStep->cancel();
    }
    scheduleIndexStep();
}

void AppController::scheduleIndexStep()
{
    const std::weak_ptr<AppController> weak = weak_from_this();
    m_indexStep = m_platform.mainQueue.runAfter(kIndexStepDelaySeconds, [weak] {
        if (auto self = weak.lock()) {
            self->indexSome(kSnippetsPerIndexStep);
        }
    });
}

void AppController::indexSome(std::size_t count)
{
    const SnippetList& snippets = m_store->snippets();
    const std::size_t end = std::min(snippets.size(), m_index.size() + count);
    auto lock = m_prefilter.lock();
    while (m_index.size() < end) {
        m_index.add(snippets[m_index.size()]);
    }
    fitBufferToAbbreviations();
    lock.unlock();
    if (m_index.size() < snippets.size()) {
        scheduleIndexStep();
    } else {
        m_indexStep.reset();
        // Loading and indexing a large list free far more than stays in use; without this the
        // allocator keeps those pages resident.
        ::malloc_trim(0);
    }
}

void AppController::indexTheRestNow()
{
    if (m_index.size() == m_store->snippets().size()) {
        return;
    }
    if (m_indexStep) {
        m_indexStep->cancel();
    }
    indexSome(m_store->snippets().size());
}

void AppController::fitBufferToAbbreviations()
{
    // One character more than the longest, so its boundary test still sees what came before.
    const std::int64_t longest =
        std::max(m_index.longestAbbreviation(), m_libraries ? m_libraries->longestAbbreviation() : 0);
    const std::int64_t length = std::max(MatchEngine::kDefaultMaxLength, longest + 1);
    m_engine.setMaxLength(length);
    m_prefilter.setMaxLength(length);
}

KeyPrefilter::MainState AppController::mainState() const
{
    // While a BackSpace may take an expansion back, the next key is the main thread's to see.
    return {!m_expander->isBusy() && m_expansionAhead.expired() && !m_undo.waiting() &&
                m_index.size() == m_store->snippets().size(),
            m_paused};
}

void AppController::wire()
{
    // Indexed in steps after start, so a long list does not hold up the tray icon.
    startIndexing();
    const std::weak_ptr<AppController> weak = weak_from_this();
    m_monitor.onKey = [weak](const InputEvent& event) {
        if (auto self = weak.lock()) {
            self->handleKey(event);
        }
    };
    // Clicks may move the caret, paused or not.
    m_monitor.onReset = [weak] {
        if (auto self = weak.lock()) {
            // In place of the key the prefilter stopped at, maybe: that key is gone.
            self->m_prefilter.takeOverAtEvent();
            self->m_engine.reset();
            self->m_undo.forget();
        }
    };
    m_monitor.setPrefilter(&m_prefilter);
    requestAccess(true);
    m_timer = m_platform.mainQueue.runEvery(kPermissionPollIntervalSeconds, [weak] {
        if (auto self = weak.lock()) {
            self->pollPermission();
        }
    });
}

void AppController::setPaused(bool paused)
{
    m_prefilter.takeOver();
    m_undo.forget();
    m_paused = paused;
    m_changed.notify();
}

void AppController::setHasInputAccess(bool granted)
{
    m_hasInputAccess = granted;
    m_changed.notify();
}

void AppController::requestAccess(bool prompt)
{
    setHasInputAccess(m_platform.accessPermission.hasInputAccess(prompt));
    if (m_hasInputAccess) {
        m_monitor.start();
    }
}

void AppController::pollPermission()
{
    const bool granted = m_platform.accessPermission.hasInputAccess(false);
    if (granted != m_hasInputAccess) {
        setHasInputAccess(granted);
    }
    // A refused start is tried again on the next tick.
    if (granted && !m_monitor.isRunning()) {
        m_monitor.start();
    }
}

void AppController::openInputAccessHelp()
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
    // Shows what the platform really did: an entry that reads back as not starting counts as off.
    m_launchAtLogin = item.status() == LoginItem::kStatusEnabled;
    m_changed.notify();
}

void AppController::handleKey(const InputEvent& event)
{
    const bool inBuffer = m_prefilter.takeOverAtEvent();
    if (m_undo.waiting()) {
        const bool backspace =
            event.key == Key::backspace && !event.modifiers.hasAnyOf(Modifier::command | Modifier::control);
        if (const auto undone = m_undo.keyPressed(backspace);
            undone && !m_paused && !m_expander->isBusy() &&
            m_settings->settings().undoExpansionWithBackspace()) {
            undoExpansion(*undone);
            return;
        }
    }
    if (m_paused || m_expander->isBusy()) {
        return;
    }
    if (!inBuffer && !m_engine.type(event)) {
        return;
    }
    // Typed before indexing is done: the rest now, so this key is matched against everything.
    indexTheRestNow();
    matchTyped();
}

void AppController::matchTyped()
{
    const auto hit = m_engine.match(m_index);
    // The user's own snippet wins over a library's of the same length; a longer one wins.
    const Snippet* own = hit ? &m_store->snippets()[hit->position] : nullptr;
    const auto fromLibrary = m_libraries->match(m_engine, own ? hit->characters : 0);
    if (!own && !fromLibrary) {
        return;
    }
    const std::string typed = m_engine.buffer();
    m_engine.reset();
    // Asked only on a match, and only when there is a list: typing costs nothing more.
    if (!m_exclusions->empty()) {
        if (const auto app = m_platform.focusedApp.current(); app && m_exclusions->contains(app->id)) {
            return;
        }
    }
    // The copy as it is at the match: a later edit or delete does not change this expansion.
    Snippet snippet = fromLibrary ? *fromLibrary->snippet : *own;
    // A raised spelling may have more characters than the stored one ("ß" typed as "SS").
    const AbbreviationIndex::Hit& matched = fromLibrary ? fromLibrary->hit : *hit;
    const std::int64_t deleting = matched.characters;
    const auto typedCase = matched.form;
    const auto characters = text::graphemes(typed);
    std::string typedAbbreviation;
    for (auto c = characters.end() - std::min<std::ptrdiff_t>(deleting, std::ssize(characters));
         c != characters.end(); ++c) {
        typedAbbreviation += *c;
    }
    auto ahead = std::make_shared<bool>();
    m_expansionAhead = ahead;
    m_platform.expansionSchedule.whenMayErase(
        kExpansionDelaySeconds,
        [self = shared_from_this(), snippet = std::move(snippet), deleting,
         typedAbbreviation = std::move(typedAbbreviation), typedCase,
         ahead = std::move(ahead)] { self->expand(snippet, deleting, typedAbbreviation, typedCase); });
}

bool AppController::insert(const Uuid& id)
{
    if (m_expander->isBusy()) {
        return false;
    }
    const Snippet* chosen = findSnippet(id);
    if (!chosen) {
        return false;
    }
    // What was typed before no longer ends at the caret.
    m_prefilter.takeOver();
    m_engine.reset();
    expand(Snippet(*chosen), 0);
    return true;
}

void AppController::expand(const Snippet& snippet, std::int64_t deleting,
                           const std::string& typedAbbreviation, text::CaseMapping::Form typedCase)
{
    FillInTemplate form = fillInOf(snippet);
    for (const std::string& problem : form.problems()) {
        m_platform.systemLog.write("Snippet " + snippet.abbreviation + ": " + problem);
    }
    if (form.asks() && m_fillIn) {
        // Nothing is erased before the form is filled in, so called off the abbreviation stays as
        // typed. Typed on past it, the user has moved on: no form. (Chosen in the picker, nothing
        // was typed and nothing is held.)
        if (deleting == 0 || m_platform.expansionSchedule.callOff()) {
            m_fillIn(FillInRequest{snippet, std::move(form), deleting, typedCase});
        }
        return;
    }
    insertPieces(snippet, form.pieces({}), deleting, typedAbbreviation, typedCase);
}

bool AppController::insertFilled(const FillInRequest& request, const FieldValues& values)
{
    if (m_expander->isBusy()) {
        return false;
    }
    m_prefilter.takeOver();
    m_engine.reset();
    insertPieces(request.snippet, request.form.pieces(values), request.deleting, {}, request.typedCase);
    return true;
}

void AppController::insertPieces(const Snippet& snippet, const std::vector<TemplatePiece>& pieces,
                                 std::int64_t deleting, const std::string& typedAbbreviation,
                                 text::CaseMapping::Form typedCase)
{
    // Rendered before the expander takes the clipboard, so {clipboard} gets the user's text; read
    // only when the content wants it, as a read may wait on a slow owner.
    const bool wantsClipboard = std::any_of(pieces.begin(), pieces.end(), [](const TemplatePiece& piece) {
        return !piece.verbatim && Template::placesClipboard(piece.text);
    });
    const auto clipboard = wantsClipboard ? m_platform.pasteboard.string(kPlainTextType) : std::nullopt;
    const auto now = m_platform.clock.now();
    auto rendered = Template::render(pieces, clipboard, now, typedCase);
    // A case the abbreviation asks for changes the plain text only: that text goes in alone.
    if (typedCase == text::CaseMapping::Form::asStored && HtmlTemplate::carries(snippet, pieces)) {
        const auto clipboardHtml = wantsClipboard ? m_platform.pasteboard.string(kHtmlType) : std::nullopt;
        rendered.html = HtmlTemplate::render(snippet.html, clipboard, clipboardHtml, now);
    }
    std::function<void(bool)> untouched;
    // What an application made of formatted text (list marks, paragraph breaks) is not known in
    // characters: a Backspace does not try to take it back.
    if (!typedAbbreviation.empty() && rendered.html.empty()) {
        untouched = [weak = weak_from_this(), expansion = InsertedExpansion{
                                                  snippet.id, typedAbbreviation, rendered.text,
                                                  rendered.cursorOffsetFromEnd}](bool reshapesLines) mutable {
            if (auto self = weak.lock()) {
                expansion.reshapesLines = reshapesLines;
                self->expansionWentIn(std::move(expansion));
            }
        };
    }
    if (m_expander->run(deleting, rendered, std::move(untouched))) {
        recordUse(snippet.id);
    }
}

void AppController::expansionWentIn(InsertedExpansion expansion)
{
    // The user's BackSpace reaches the application before anything of ours.
    if (m_settings->settings().undoExpansionWithBackspace() && ExpansionUndo::undoable(expansion, true) &&
        m_expander->canType(expansion.typedAbbreviation)) {
        m_undo.expanded(std::move(expansion));
    }
}

void AppController::undoExpansion(const InsertedExpansion& expansion)
{
    m_engine.reset();
    auto ahead = std::make_shared<bool>();
    m_expansionAhead = ahead;
    m_platform.expansionSchedule.whenMayErase(
        0, [self = shared_from_this(), expansion, ahead = std::move(ahead)] {
            if (self->m_expander->undo(ExpansionUndo::steps(expansion, true))) {
                self->takeBackUse(expansion.snippetId);
            }
        });
}

void AppController::takeBackUse(const Uuid& id)
{
    if (m_store->find(id) == nullptr) {
        if (SnippetLibrary* library = m_libraries->holding(id)) {
            library->store().takeBackUse(id);
            return;
        }
    }
    m_store->takeBackUse(id);
}

const Snippet* AppController::findSnippet(const Uuid& id) const
{
    if (const Snippet* own = m_store->find(id)) {
        return own;
    }
    const SnippetLibrary* library = m_libraries->holding(id);
    return library ? library->store().find(id) : nullptr;
}

void AppController::recordUse(const Uuid& id)
{
    if (m_store->find(id) != nullptr || !m_libraries->recordUse(id)) {
        m_store->recordUse(id);
    }
}

std::int64_t AppController::totalExpansions() const
{
    std::int64_t total = m_store->totalExpansions();
    for (const auto& library : m_libraries->all()) {
        total = saturatedSum(total, library->store().totalExpansions());
    }
    return total;
}

std::int64_t AppController::keystrokesSaved() const
{
    std::int64_t total = m_store->keystrokesSaved();
    for (const auto& library : m_libraries->all()) {
        total = saturatedSum(total, library->store().keystrokesSaved());
    }
    return total;
}

FillInTemplate AppController::fillInOf(const Snippet& snippet) const
{
    // Only a content that puts in other snippets pays for the look-up.
    return FillInTemplate::read(
        snippet.content,
        [this](std::string_view abbreviation) -> const Snippet* {
            for (const Snippet& candidate : m_store->snippets()) {
                if (candidate.abbreviation == abbreviation) {
                    return &candidate;
                }
            }
            for (const auto& library : m_libraries->all()) {
                for (const Snippet& candidate : library->store().snippets()) {
                    if (candidate.abbreviation == abbreviation) {
                        return &candidate;
                    }
                }
            }
            return nullptr;
        },
        snippet.abbreviation);
}

} // namespace wf
