/*
 * Supplies the starter snippets, and the equality and hash of a snippet. Both treat the
 * abbreviation, label and content as alike under canonical equivalence, so operator== and
 * SnippetHash have to change together: if the hash told apart what equality does not, equal
 * snippets could land in different buckets.
 */
#include "model/Snippet.h"

#include "text/Graphemes.h"

#include <functional>
#include <string_view>

namespace wf {

namespace {

void combine(std::size_t& seed, std::size_t value)
{
    // The shifts fold the earlier seed back in, so the order of the calls matters to the result.
    seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

std::vector<Snippet> makeSamples()
{
    return {
        Snippet{.abbreviation = ".seo",
                .label = "SEO services pitch",
                .content =
                    "We offer complete SEO services: keyword research, on-page optimisation, technical SEO "
                    "audits, Google Business Profile setup, local citations and monthly ranking reports.\n\n"
                    "Reply to this email to book a free website audit."},
        Snippet{.abbreviation = ".contact",
                .label = "My contact details",
                .content = "Name: Your Name\nPhone: +00 00000 00000\nEmail: you@example.com\n"
                           "Website: https://www.example.com"},
        Snippet{.abbreviation = ".ty",
                .label = "Thank-you reply",
                .content = "Thank you for reaching out! {cursor}\n\nBest regards,\nYour Name"},
        Snippet{.abbreviation = ".date", .label = "Today's date", .content = "{date}"},
    };
}

} // namespace

const std::vector<Snippet>& Snippet::samples()
{
    // Built on the first call and once even if threads race, which keeps the random ids stable.
    static const std::vector<Snippet> samples = makeSamples();
    return samples;
}

bool operator==(const Snippet& a, const Snippet& b)
{
    // The && stops at the first difference, so the text comparisons run only when the plainer
    // fields agree. Unlike those texts, html is compared byte by byte.
    return a.id == b.id && a.enabled == b.enabled && a.useCount == b.useCount && a.useCounts == b.useCounts &&
           a.matchCase == b.matchCase && a.html == b.html &&
           text::canonicallyEqual(a.abbreviation, b.abbreviation) &&
           text::canonicallyEqual(a.label, b.label) && text::canonicallyEqual(a.content, b.content);
}

// useCounts is not mixed in: snippets that differ only there share a hash, and operator== tells
// them apart.
std::size_t SnippetHash::operator()(const Snippet& snippet) const
{
    const std::hash<std::string> hashText;
    std::size_t seed = UuidHash{}(snippet.id);
    // The composed form, so canonically equal texts hash alike.
    combine(seed, hashText(text::normalized(snippet.abbreviation)));
    combine(seed, hashText(text::normalized(snippet.label)));
    combine(seed, hashText(text::normalized(snippet.content)));
    combine(seed, std::hash<bool>{}(snippet.enabled));
    combine(seed, std::hash<std::int64_t>{}(snippet.useCount));
    combine(seed, hashText(snippet.html));
    combine(seed, std::hash<bool>{}(snippet.matchCase));
    return seed;
}

} // namespace wf
