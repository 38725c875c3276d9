#pragma once

#include "platform/EventTap.h"
#include "platform/ExpansionSchedule.h"
#include "platform/KeyEventPoster.h"
#include "platform/PasteChord.h"
#include "platform/Pasteboard.h"

namespace wf {

// The program's own tap, key poster and clipboard under the input-method backend. The component
// inside the input method sees the typing and replaces text itself, so the controller's monitor
// never receives a key and its expander never runs: these serve the controller's wiring only.
class IdleTypingServices final : public EventTapFactory,
                                 public KeyEventPoster,
                                 public Pasteboard,
                                 public PasteChordSource,
                                 public ExpansionSchedule {
public:
    std::unique_ptr<EventTap> createTap(std::uint64_t eventMask, EventTapCallback callback) override;

    bool postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData) override;

    std::size_t itemCount() override { return 0; }
    std::vector<std::string> types(std::size_t) override { return {}; }
    std::optional<Bytes> data(std::size_t, const std::string&) override { return std::nullopt; }
    std::optional<std::string> string(const std::string&) override { return std::nullopt; }
    void clearContents() override {}
    void setString(const std::string&, const std::string&) override {}
    std::int64_t contentGeneration() override { return 0; }
    void writeItems(const std::vector<PasteboardItem>&) override {}
    void mirrorToPrimarySelection() override {}

    PasteChord chordForFocusedApplication() override { return {}; }

    // Nothing is ever erased here, so no later step comes.
    void whenMayErase(double, std::function<void()>) override {}
    TypedMeanwhile typedMeanwhile() override { return {}; }
    void whenMayPaste(double, std::function<void()>) override {}
    void whenPasteFetched(double, std::function<void(const TypedWhilePasting&)>) override {}
    void whenMayRestore(double, std::function<void()>) override {}
};

} // namespace wf
