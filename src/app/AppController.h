#pragma once

#include "app/AppExclusions.h"
#include "app/FillInRequest.h"
#include "app/SnippetLibraries.h"
#include "engine/AbbreviationIndex.h"
#include "engine/Expander.h"
#include "engine/ExpansionUndo.h"
#include "engine/KeyMonitor.h"
#include "engine/KeyPrefilter.h"
#include "engine/MatchEngine.h"
#include "model/SettingsStore.h"
#include "model/SnippetBackups.h"
#include "model/SnippetFileSync.h"
#include "model/SnippetStore.h"
#include "platform/ChangeSignal.h"
#include "platform/PlatformServices.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace wf {

// The one central object: owns the store, the engine, the monitor and the expander, and keeps
// the published states paused, hasInputAccess and launchAtLogin.
class AppController : public std::enable_shared_from_this<AppController> {
public:
    static constexpr double kPermissionPollIntervalSeconds = 2.0;
    static constexpr double kExpansionDelaySeconds = 0.02;
    // The index is built this many snippets at a time, each step a short turn of the main loop.
    static constexpr std::size_t kSnippetsPerIndexStep = 4096;
    static constexpr double kIndexStepDelaySeconds = 0.001;
    // Beside the snippets file: <data>/Wrenfold/backups.
    static constexpr const char* kBackupFolderName = "backups";
    static constexpr const char* kLaunchAtLoginErrorPrefix = "Wrenfold launch-at-login error: ";

    // With the snippets file read and decoded before it returns.
    static std::shared_ptr<AppController> create(const PlatformServices& platform);
    // With an empty store that saves nothing until listLoaded() hands it what was read
    // elsewhere; keys typed meanwhile are kept and matched once the list is in.
    static std::shared_ptr<AppController> createLoading(const PlatformServices& platform);
    // The snippets file as read, for a controller made by createLoading().
    void listLoaded(LoadedSnippets loaded);

    SnippetStore& store() { return *m_store; }
    const std::shared_ptr<SnippetStore>& sharedStore() const { return m_store; }

    SettingsStore& settings() { return *m_settings; }
    SnippetBackups& backups() { return *m_backups; }
    SnippetFileSync& fileSync() { return *m_fileSync; }
    AppExclusions& exclusions() { return *m_exclusions; }
    // The other snippets files in use, whose snippets expand after the user's own.
    SnippetLibraries& libraries() { return *m_libraries; }
    // The snippet with the id in the user's own file, or else in the first library holding it.
    const Snippet* findSnippet(const Uuid& id) const;
    // Counts one use of the snippet in the user's own file, or else in the library holding it.
    void recordUse(const Uuid& id);
    // Takes one use back, of an expansion undone at once, in the list that holds the snippet.
    void takeBackUse(const Uuid& id);
    // The statistics over the user's own file and every library.
    std::int64_t totalExpansions() const;
    std::int64_t keystrokesSaved() const;
    // The application the next "Don't Expand in" entry is for.
    std::optional<AppIdentity> lastOtherApp() { return m_platform.focusedApp.lastOther(); }

    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    bool hasInputAccess() const { return m_hasInputAccess; }
    bool launchAtLogin() const { return m_launchAtLogin; }

    void requestAccess(bool prompt);
    // Looks at input access again, then opens the page that says how to give it.
    void openInputAccessHelp();
    void setLaunchAtLogin(bool enabled);
    // Inserts a snippet the user chose as if its abbreviation had just been typed, with nothing
    // to erase; false while an expansion is still running or when the snippet is gone.
    bool insert(const Uuid& id);

    // Who asks the user for a snippet's fields; without one, such a snippet goes in with its
    // fields as they are written.
    void setFillInHandler(FillInHandler handler) { m_fillIn = std::move(handler); }
    // The snippet of a fill-in request, with what the user filled in: the abbreviation still
    // standing is erased and the text goes in; false while an expansion is still running.
    bool insertFilled(const FillInRequest& request, const FieldValues& values);
    // What the snippet's content asks, with the snippets it puts in looked up in the list.
    FillInTemplate fillInOf(const Snippet& snippet) const;

    // Raised when paused, hasInputAccess or launchAtLogin is set.
    ChangeSignal& changed() { return m_changed; }

    bool isMonitorRunning() const { return m_monitor.isRunning(); }

private:
    AppController(const PlatformServices& platform, std::shared_ptr<SnippetStore> store);
    void wire();
    void pollPermission();
    void handleKey(const InputEvent& event);
    // Expands the snippet whose abbreviation the typed characters end with, if any.
    void matchTyped();
    // typedAbbreviation: the abbreviation as typed, for a BackSpace to put back; empty for none.
    // typedCase: the spelling the abbreviation was typed in, which the text follows.
    void expand(const Snippet& snippet, std::int64_t deleting, const std::string& typedAbbreviation = {},
                text::CaseMapping::Form typedCase = text::CaseMapping::Form::asStored);
    void insertPieces(const Snippet& snippet, const std::vector<TemplatePiece>& pieces, std::int64_t deleting,
                      const std::string& typedAbbreviation = {},
                      text::CaseMapping::Form typedCase = text::CaseMapping::Form::asStored);
    // The expansion went in untouched: the next key may take it back.
    void expansionWentIn(InsertedExpansion expansion);
    void undoExpansion(const InsertedExpansion& expansion);
    void setHasInputAccess(bool granted);
    void follow(const StoreChange& change);
    void fitBufferToAbbreviations();
    void startIndexing();
    void scheduleIndexStep();
    void indexSome(std::size_t count);
    // The snippets not indexed yet, at once instead of in steps.
    void indexTheRestNow();
    KeyPrefilter::MainState mainState() const;

    PlatformServices m_platform;
    std::shared_ptr<SnippetStore> m_store;
    std::unique_ptr<SettingsStore> m_settings;
    std::shared_ptr<SnippetBackups> m_backups;
    std::shared_ptr<SnippetFileSync> m_fileSync;
    std::unique_ptr<AppExclusions> m_exclusions;
    // Before the prefilter and the monitor, so it outlives the tap's thread that reads its indexes.
    std::unique_ptr<SnippetLibraries> m_libraries;
    ChangeSignal::Subscription m_settingsSubscription;
    bool m_paused = false;
    bool m_hasInputAccess = false;
    bool m_launchAtLogin = false;
    MatchEngine m_engine;
    // Follows every change of the store's abbreviations; the buffer holds the longest of them.
    AbbreviationIndex m_index;
    std::shared_ptr<WorkItem> m_indexStep;
    // Holds the buffer while the typing needs nothing of the main thread; outlives the monitor.
    KeyPrefilter m_prefilter;
    KeyMonitor m_monitor;
    std::shared_ptr<Expander> m_expander;
    // Alive from a match until its expansion has started or been called off.
    std::weak_ptr<void> m_expansionAhead;
    ExpansionUndo m_undo;
    std::shared_ptr<WorkItem> m_timer;
    ChangeSignal::Subscription m_storeSubscription;
    ChangeSignal m_changed;
    FillInHandler m_fillIn;
};

} // namespace wf
