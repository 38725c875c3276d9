#include "model/SnippetCodec.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace wf {
namespace {

// A file edited by hand or written by another program holds any HTML; the store keeps the subset.
TEST(FormattedMember, BothDecodersKeepOnlyTheSubset)
{
    const std::string object = R"({"abbreviation": ".a", "content": "hi",
        "html": "<b onclick=\"steal()\">hi</b><script>steal()</script><a href=\"javascript:steal()\">x</a>"})";
    const auto single = SnippetCodec::decode(object);
    ASSERT_TRUE(std::holds_alternative<Snippet>(single));
    EXPECT_EQ(std::get<Snippet>(single).html, "<b>hi</b>x");
    const auto listed = SnippetCodec::decodeList("[" + object + "]");
    ASSERT_TRUE(std::holds_alternative<std::vector<Snippet>>(listed));
    ASSERT_EQ(std::get<std::vector<Snippet>>(listed).size(), 1U);
    EXPECT_EQ(std::get<std::vector<Snippet>>(listed).front().html, "<b>hi</b>x");
}

} // namespace
} // namespace wf
