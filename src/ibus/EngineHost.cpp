#include "ibus/EngineHost.h"

#include "ibus/EngineFrontEnd.h"
#include "link/LinkCodec.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <variant>

namespace wf::ibus {

namespace {

// Compared whole, while kProgramName is looked for anywhere in the client's name, case included.
constexpr std::string_view kFakeClient = "fake";
constexpr std::string_view kProgramName = "wrenfold";

} // namespace

EngineHost::EngineHost()
    : m_decoder(StateDecoder::Callbacks{
          [this](std::uint64_t generation, im::SnippetMirror mirror) {
              // A payload handed over at generation 3 may finish decoding after the link was lost
              // and the count rose to 4; its mirror is then dropped, or snippets of a program that
              // is gone would come back.
              if (generation == m_generation) {
                  m_mirror = std::move(mirror);
                  m_picker.setShortcut(m_mirror.pickerShortcut());
              }
          },
          [](const std::string& description) {
              std::fprintf(stderr, "wrenfold-ibus: dropped Wrenfold's state message: %s\n",
                           description.c_str());
          }}),
      m_link(AppLink::Callbacks{
          [this](std::string payload) { m_decoder.decode(std::move(payload), m_generation); },
          [this] {
              ++m_generation;
              m_mirror.disconnect();
              m_clipboardText.reset();
          },
          [this](link::PickerChoiceMessage choice) { pickerChosen(choice); },
          [this](const std::string& payload) {
              auto decoded = link::LinkCodec::decodeClipboard(payload);
              if (auto* clipboard = std::get_if<link::ClipboardMessage>(&decoded)) {
                  // A message that fails to decode leaves the earlier text in place.
                  m_clipboardText = std::move(clipboard->text);
              } else {
                  std::fprintf(stderr, "wrenfold-ibus: dropped Wrenfold's clipboard message: %s\n",
                               std::get<link::LinkError>(decoded).description.c_str());
              }
          }}),
      m_picker("ibus-" + std::to_string(::getpid()),
               im::ExpansionSources{[this] { return m_clipboardText; },
                                    [] { return std::chrono::system_clock::now(); }})
{
}

void EngineHost::requestPicker(EngineFrontEnd& asking, const std::optional<link::CaretRect>& caret)
{
    // One engine can serve several fields, so the pointer alone does not tell which field asked;
    // the context path is kept beside it for deliverChoice() to compare.
    m_pickerEngine = &asking;
    m_pickerContext = asking.contextPath();
    m_link.openPicker(link::PickerRequestMessage{m_picker.open(), caret});
}

void EngineHost::requestForm(EngineFrontEnd& asking, const std::optional<link::CaretRect>& caret,
                             const Snippet& typed)
{
    m_pickerEngine = &asking;
    m_pickerContext = asking.contextPath();
    m_link.openFillIn(link::FillInRequestMessage{m_picker.openForm(typed), typed.id, caret});
}

void EngineHost::pickerChosen(const link::PickerChoiceMessage& choice)
{
    if (choice.closed) {
        if (m_picker.closed(choice.requestId)) {
            m_pickerEngine = nullptr;
        }
    } else if (choice.requestId == link::kFocusedFieldRequest) {
        m_pickerEngine = nullptr;
        m_picker.chosenForAnyField(choice.snippetId, choice.content);
        deliverChoice(m_focusedEngine);
    } else if (m_picker.chosen(choice.requestId, choice.snippetId, choice.content)) {
        deliverChoice(nullptr);
    }
}

void EngineHost::deliverChoice(EngineFrontEnd* focusedNow)
{
    EngineFrontEnd* target = m_picker.forAnyField() ? focusedNow : m_pickerEngine;
    if (target == nullptr) {
        return;
    }
    // IBus's stand-in context while no field has the focus, and the program's own windows, never
    // get it.
    const bool field =
        target->client() != kFakeClient && target->client().find(kProgramName) == std::string::npos;
    const bool asked = m_picker.forAnyField() || target->contextPath() == m_pickerContext;
    if (m_picker.answersForm()) {
        if (auto filled = m_picker.takeFilledIn(target->hasFocus() && field && asked)) {
            m_pickerEngine = nullptr;
            target->commitFilledIn(std::move(*filled));
        }
        return;
    }
    if (auto plan = m_picker.take(target->hasFocus() && field && asked)) {
        m_pickerEngine = nullptr;
        target->commitChoice(*plan);
    }
}

void EngineHost::focused(EngineFrontEnd& engine)
{
    // The engine's focus flag, client and context path must be up to date before this call, since
    // deliverChoice() reads them at once.
    m_focusedEngine = &engine;
    deliverChoice(&engine);
}

void EngineHost::unfocused(EngineFrontEnd& engine)
{
    // A loss reported after another engine has already taken the focus must not clear the newer
    // one.
    if (m_focusedEngine == &engine) {
        m_focusedEngine = nullptr;
    }
}

void EngineHost::gone(EngineFrontEnd& engine)
{
    unfocused(engine);
    if (m_pickerEngine == &engine) {
        // The field that asked is gone: its choice goes nowhere else.
        m_pickerEngine = nullptr;
        // A choice for any field does not depend on this engine and can still reach another.
        if (!m_picker.forAnyField()) {
            m_picker.drop();
        }
    }
}

} // namespace wf::ibus
