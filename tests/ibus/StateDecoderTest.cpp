// The engine's decoding of the program's state, off its loop, with the results back on it.
#include "ibus/StateDecoder.h"

#include "link/LinkCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What either callback delivered, in one form: a decoded state leaves refusal empty, a refused one
// fills it and leaves generation at 0.
struct Outcome {
    std::uint64_t generation = 0;
    std::vector<std::string> abbreviations;
    bool paused = false;
    std::string refusal;
};

// Encodes a state message with the real codec, one snippet per abbreviation in the given order.
// Each gets a random id, so the tests compare abbreviations and not ids.
std::string state(std::vector<std::string> abbreviations, bool paused)
{
    wf::link::StateMessage message;
    message.paused = paused;
    message.backendActive = true;
    for (auto& abbreviation : abbreviations) {
        wf::Snippet snippet;
        snippet.id = wf::Uuid::random();
        snippet.abbreviation = std::move(abbreviation);
        snippet.content = "text";
        message.snippets.push_back(std::move(snippet));
    }
    return wf::link::LinkCodec::encode(message);
}

constexpr gint64 kDeadlineMicroseconds = 10 * G_USEC_PER_SEC;

// Runs the main context until `done` holds, within a deadline.
template <typename Done> void runUntil(Done&& done)
{
    const gint64 deadline = g_get_monotonic_time() + kDeadlineMicroseconds;
    while (!done() && g_get_monotonic_time() < deadline) {
        // Does not block when nothing is pending, so the deadline is checked again even if no
        // result comes. On timeout the function simply returns, and the caller's assertions report
        // it.
        g_main_context_iteration(nullptr, FALSE);
    }
}

class StateDecoderTest : public ::testing::Test {
protected:
    // Declared before the decoder so that it is destroyed after it: the callbacks append to this
    // vector.
    std::vector<Outcome> seen;
    wf::ibus::StateDecoder decoder{
        wf::ibus::StateDecoder::Callbacks{[this](std::uint64_t generation, wf::im::SnippetMirror mirror) {
                                              Outcome outcome{generation, {}, mirror.paused(), {}};
                                              for (const auto& snippet : mirror.snippets()) {
                                                  outcome.abbreviations.push_back(snippet.abbreviation);
                                              }
                                              EXPECT_TRUE(mirror.connected());
                                              seen.push_back(outcome);
                                          },
                                          [this](const std::string& description) {
                                              // A refusal brings only its description, no
                                              // generation.
                                              seen.push_back({0, {}, false, description});
                                          }}};
};

TEST_F(StateDecoderTest, AStateComesBackAsAMirrorWithItsGeneration)
{
    decoder.decode(state({".ty", ".cur"}, true), 7);
    runUntil([&] { return !seen.empty(); });
    const auto& got = seen;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].generation, 7u);
    EXPECT_EQ(got[0].abbreviations, (std::vector<std::string>{".ty", ".cur"}));
    EXPECT_TRUE(got[0].paused);
    EXPECT_EQ(got[0].refusal, "");
}

TEST_F(StateDecoderTest, AMalformedStateIsRefusedWithItsReason)
{
    for (const std::string payload : {"", "{", "[]", R"({"version":99})"}) {
        SCOPED_TRACE(payload);
        // An outcome left from the previous payload would end the wait at once.
        seen.clear();
        decoder.decode(payload, 1);
        runUntil([&] { return !seen.empty(); });
        const auto& got = seen;
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NE(got[0].refusal, "");
        EXPECT_TRUE(got[0].abbreviations.empty());
    }
}

// Queues generations 0 to 49 without running the loop in between, so older states may be overtaken
// before they are delivered. Some may be missing from the results, but 49 must arrive.
TEST_F(StateDecoderTest, TheNewestOfManyStatesIsTheLastToArrive)
{
    for (int i = 0; i < 50; ++i) {
        decoder.decode(state({".s" + std::to_string(i)}, false), static_cast<std::uint64_t>(i));
    }
    runUntil([&] { return !seen.empty() && seen.back().generation == 49; });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().abbreviations, (std::vector<std::string>{".s49"}));
    // Messages left waiting are dropped, never delivered after a newer one.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // Strictly rising, so neither a repeat nor a step back passes; gaps such as 3 then 49 are
        // fine.
        EXPECT_LT(seen[i - 1].generation, seen[i].generation);
    }
}

} // namespace
