/*
 * Reads one list out of a JSON object without building the whole document. The parser walks the
 * text through an iterator that records its place, and sends events to ListEvents, which builds
 * each element of the wanted list, hands it to the caller's reader and drops it. Handlers return
 * false to end the parse, both for a failure and when enough is known, so only a recorded problem
 * tells the two apart. The same events, without an element reader, serve to find which of several
 * member names comes first.
 */
#include "model/import/JsonListReader.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

namespace wf {

namespace {

using Json = nlohmann::json;

// Every this many parser events the reader reports its place and looks for a cancel.
constexpr std::size_t kEventsPerCheck = 1U << 14U;

// Walks the text for the parser and keeps its place where the reader can see it.
class PlaceKeepingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The place is shared by pointer, so whichever copy the parser advances, the reader sees the
    // move. It must outlive all copies.
    PlaceKeepingIterator(const char* at, const char** place) : m_at(at), m_place(place) {}
    reference operator*() const { return *m_at; }
    PlaceKeepingIterator& operator++()
    {
        *m_place = ++m_at;
        return *this;
    }
    PlaceKeepingIterator operator++(int)
    {
        PlaceKeepingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const PlaceKeepingIterator& other) const { return m_at == other.m_at; }

private:
    const char* m_at;
    const char** m_place;
};

std::string fault(std::size_t position, const std::string& token,
                  const nlohmann::detail::exception& exception)
{
    constexpr int kNumberOverflow = 406;
    if (exception.id == kNumberOverflow) {
        // Given where the number ends; the user looks for where it starts.
        const std::size_t start = position + 1 > token.size() ? position + 1 - token.size() : 1;
        return "the file holds a number too large to read (" + token + ", at byte " + std::to_string(start) +
               ")";
    }
    // The parser reports bad UTF-8 as an ordinary syntax error, so only the message tells it from
    // other faults.
    if (std::string_view(exception.what()).find("ill-formed UTF-8") != std::string_view::npos) {
        return "the file is not UTF-8 text (at byte " + std::to_string(position) + ")";
    }
    return "the file is not valid JSON (at byte " + std::to_string(position) + ")";
}

std::string tooDeep()
{
    return "the file is nested too deeply (more than " + std::to_string(JsonListReader::kMaxNestingLevels) +
           " levels)";
}

// The parser's events: which top-level member is being read, and each element of the list
// under the wanted one built on its own.
class ListEvents {
public:
    // A null element reader means only the member's name is wanted. The names, the place and the
    // text are not copied and must stay alive during the parse.
    ListEvents(std::vector<std::string_view> wanted, const JsonListReader::ElementReader* element,
               ImportProgress* progress, const char* const* place, std::string_view text)
        : m_wanted(std::move(wanted)), m_element(element), m_progress(progress), m_place(place), m_text(text)
    {
    }

    // Nothing when the reading ended as it should.
    const std::optional<std::string>& problem() const { return m_problem; }
    const std::string& found() const { return m_found; }
    bool rootWasObject() const { return m_rootWasObject; }
    bool listEnded() const { return m_listEnded; }
    const std::optional<Json>& notAList() const { return m_notAList; }

    bool null() { return value(Json()); }
    bool boolean(bool flag) { return value(Json(flag)); }
    bool number_integer(Json::number_integer_t number) { return value(Json(number)); }
    bool number_unsigned(Json::number_unsigned_t number) { return value(Json(number)); }
    bool number_float(Json::number_float_t number, const std::string&) { return value(Json(number)); }
    bool string(std::string& text) { return value(Json(std::move(text))); }
    // JSON text has no binary values; the parser's interface asks for the handler all the same.
    bool binary(Json::binary_t&) { return value(Json()); }

    bool start_object(std::size_t) { return start(Json::object()); }
    bool end_object() { return end(); }
    bool start_array(std::size_t) { return start(Json::array()); }
    bool end_array() { return end(); }

    bool key(std::string& name)
    {
        if (!tick()) {
            return false;
        }
        // Depth 1 is the root object, so these are top-level names. Once the list has been seen no
        // later member counts, and a name deeper down matters only inside an element.
        if (m_depth == 1) {
            m_memberWanted =
                !m_listSeen && std::find(m_wanted.begin(), m_wanted.end(), name) != m_wanted.end();
            if (m_memberWanted) {
                m_found = name;
                if (m_element == nullptr) {
                    return stop();
                }
            }
        } else if (!m_building.empty()) {
            // Kept for the value that follows, which place() stores under it.
            m_key = std::move(name);
        }
        return true;
    }

    // Replaces the parser's own exception with words for the user; returning false ends the parse.
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& exception)
    {
        m_problem = fault(position, token, exception);
        return false;
    }

private:
    // Called for each key, value, start and end. Without a progress object nothing is reported and
    // no cancel is seen; with one, both happen on every 16384th event.
    bool tick()
    {
        if (++m_events % kEventsPerCheck != 0 || m_progress == nullptr) {
            return true;
        }
        if (m_progress->isCancelled()) {
            m_problem = "the import was cancelled";
            return false;
        }
        m_progress->setShare(static_cast<std::uint64_t>(*m_place - m_text.data()), m_text.size());
        return true;
    }

    // Ends the reading early, once what was wanted is known.
    static bool stop() { return false; }

    // True when this value is the wanted member's and it is no list.
    bool isWrongMemberValue() const { return m_depth == 1 && m_memberWanted && !m_listSeen; }

    bool value(Json scalar)
    {
        if (!tick()) {
            return false;
        }
        if (isWrongMemberValue()) {
            m_notAList = std::move(scalar);
            return stop();
        }
        // Depth 2 within the list and nothing under construction: the scalar is itself an element,
        // as in [1, 2], and is delivered at once.
        if (m_depth == 2 && m_inList && m_building.empty()) {
            return deliver(std::move(scalar));
        }
        if (!m_building.empty()) {
            place(std::move(scalar));
        }
        return true;
    }

    // Trace for {"a":[{"b":[1]}]} with "a" wanted: the root leads to depth 1, the list to 2, the
    // element to 3 and the inner array to 4. Only the last two are built; the list itself is never
    // held.
    bool start(Json container)
    {
        if (!tick()) {
            return false;
        }
        if (m_depth == 0) {
            m_rootWasObject = container.is_object();
            if (!m_rootWasObject) {
                return stop();
            }
        } else if (isWrongMemberValue()) {
            if (!container.is_array()) {
                m_notAList = std::move(container);
                return stop();
            }
            m_listSeen = true;
            m_inList = true;
            if (m_element == nullptr) {
                return stop();
            }
        } else if (m_inList && m_depth >= 2) {
            if (m_building.empty()) {
                m_current = std::move(container);
                m_building.push_back(&m_current);
            } else {
                // Placed in its parent while still empty and then filled through the pointer, so
                // nothing has to be attached when it closes.
                m_building.push_back(place(std::move(container)));
            }
        }
        // The root and the list count as levels too, and containers outside the list are held to
        // the same maximum.
        if (++m_depth > JsonListReader::kMaxNestingLevels) {
            m_problem = tooDeep();
            return false;
        }
        return true;
    }

    bool end()
    {
        if (!tick()) {
            return false;
        }
        // Lowered first, so the tests below see the level that the closed container stood in.
        --m_depth;
        if (!m_building.empty()) {
            m_building.pop_back();
            if (m_building.empty()) {
                // The outermost container has closed, so the element is complete and can be handed
                // over.
                return deliver(std::move(m_current));
            }
            return true;
        }
        // Back at depth 1 from inside the list means its own closing bracket. The parse stops
        // here, so nothing after the list is read.
        if (m_depth == 1 && m_inList) {
            m_inList = false;
            m_listEnded = true;
            return stop();
        }
        return true;
    }

    // Adds the item to the innermost open container and returns where it now lives. Growing an
    // array may move its earlier items, but those are closed by then; the pointers in m_building
    // lead only to enclosing containers, which stay put.
    Json* place(Json item)
    {
        Json& container = *m_building.back();
        if (container.is_array()) {
            container.push_back(std::move(item));
            return &container.back();
        }
        // A name repeated in one object keeps its last value.
        Json& slot = container[m_key];
        slot = std::move(item);
        return &slot;
    }

    // Elements are numbered from 0 in file order, scalars included. A message from the reader
    // becomes the problem and ends the parse.
    bool deliver(Json element)
    {
        if (auto problem = (*m_element)(element, m_index++)) {
            m_problem = std::move(*problem);
            return false;
        }
        return true;
    }

    std::vector<std::string_view> m_wanted;
    const JsonListReader::ElementReader* m_element;
    ImportProgress* m_progress;
    const char* const* m_place;
    std::string_view m_text;
    std::size_t m_events = 0;
    // Open containers so far: 0 before the root, 1 in the root object, 2 directly in a top-level
    // list.
    int m_depth = 0;
    bool m_rootWasObject = false;
    bool m_memberWanted = false;
    // Stays set once the list has begun, unlike m_inList, which is cleared at its end.
    bool m_listSeen = false;
    bool m_inList = false;
    bool m_listEnded = false;
    std::string m_found;
    std::optional<Json> m_notAList;
    std::optional<std::string> m_problem;
    // The element being built and the open containers inside it, innermost last.
    Json m_current;
    std::vector<Json*> m_building;
    std::string m_key;
    std::size_t m_index = 0;
};

void run(ListEvents& events, std::string_view json, const char** place)
{
    *place = json.data();
    // The returned bool is dropped, since false also stands for an intended early stop; callers
    // look at problem() instead.
    Json::sax_parse(PlaceKeepingIterator(json.data(), place),
                    PlaceKeepingIterator(json.data() + json.size(), place), &events);
}

} // namespace

std::variant<std::string, DecodeError>
JsonListReader::firstMember(std::string_view json, std::initializer_list<std::string_view> names)
{
    const char* place = nullptr;
    ListEvents events(std::vector<std::string_view>(names), nullptr, nullptr, &place, json);
    // Stops at the first matching name, so later text is not checked. With no match the whole text
    // is parsed and the result is an empty string.
    run(events, json, &place);
    if (events.problem()) {
        return DecodeError{*events.problem()};
    }
    return events.found();
}

std::optional<DecodeError> JsonListReader::read(std::string_view json, std::string_view member,
                                                std::string_view absent, const ElementReader& element,
                                                ImportProgress* progress)
{
    const char* place = nullptr;
    ListEvents events({member}, &element, progress, &place, json);
    run(events, json, &place);
    // A problem comes first, because a parse that broke off also leaves the list unended and would
    // pass for an absent one. Elements delivered before the fault have already reached the
    // caller's reader.
    if (events.problem()) {
        return DecodeError{*events.problem()};
    }
    if (const auto& wrong = events.notAList()) {
        return DecodeError{SnippetCodec::quoted(member) + " is not a list (it is " +
                           SnippetCodec::kindOf(*wrong) + ")"};
    }
    // Covers a root that is not an object and an object without the member; the caller supplies
    // the words for both.
    if (!events.rootWasObject() || !events.listEnded()) {
        return DecodeError{std::string(absent)};
    }
    return std::nullopt;
}

} // namespace wf
