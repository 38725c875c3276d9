#include "model/import/YamlTree.h"

#include "text/Utf.h"

#include <limits>
#include <optional>
#include <streambuf>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

namespace wf {

namespace {

// The text as a stream without copying it.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(std::string_view text)
    {
        char* start = const_cast<char*>(text.data());
        setg(start, start, start + text.size());
    }
};

// Thrown from inside the parser's callbacks to stop it; never leaves parse().
struct Stop {
    std::string reason;
};

// Every this many values the builder reports its place and looks for a cancel.
constexpr std::uint32_t kValuesPerCheck = 4096;

} // namespace

class YamlTree::Builder : public YAML::EventHandler {
public:
    Builder(YamlTree& tree, std::size_t textSize, ImportProgress* progress)
        : m_tree(tree), m_textSize(textSize), m_progress(progress)
    {
    }

    bool hasRoot() const { return m_hasRoot; }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override
    {
        add(leaf(Kind::Null, mark, {}), anchor);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override
    {
        // An anchor is known once its value is complete, so an alias inside its own anchor is refused.
        if (anchor >= m_anchors.size() || !m_anchors[anchor]) {
            throw Stop{"the file is not valid YAML (at line " + std::to_string(mark.line + 1) +
                       ": an alias refers to a value that contains it)"};
        }
        add(*m_anchors[anchor], YAML::NullAnchor);
    }

    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override
    {
        // Snippets hold Unicode text; bytes that are none would be lost in the first save.
        if (!text::isValidUtf8(value)) {
            throw Stop{"the file is not UTF-8 text (at line " + std::to_string(mark.line + 1) + ")"};
        }
        add(leaf(Kind::Scalar, mark, value), anchor);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        open(Kind::Sequence, mark, anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        open(Kind::Map, mark, anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Open {
        std::uint32_t node;
        std::size_t firstPending;
        YAML::anchor_t anchor;
    };

    std::uint32_t leaf(Kind kind, const YAML::Mark& mark, std::string_view text)
    {
        check(mark);
        const auto node = static_cast<std::uint32_t>(m_tree.m_nodes.size());
        m_tree.m_nodes.push_back(Node{.kind = kind,
                                      .line = static_cast<std::uint32_t>(mark.line + 1),
                                      .offset = static_cast<std::uint32_t>(mark.pos),
                                      .first = static_cast<std::uint32_t>(m_tree.m_texts.size()),
                                      .count = static_cast<std::uint32_t>(text.size())});
        m_tree.m_texts.append(text);
        return node;
    }

    void open(Kind kind, const YAML::Mark& mark, YAML::anchor_t anchor)
    {
        if (m_open.size() >= static_cast<std::size_t>(kMaxNestingLevels)) {
            throw Stop{"the file is nested too deeply (more than " + std::to_string(kMaxNestingLevels) +
                       " levels, at line " + std::to_string(mark.line + 1) + ")"};
        }
        m_open.push_back(Open{leaf(kind, mark, {}), m_pending.size(), anchor});
    }

    void close()
    {
        const Open done = m_open.back();
        m_open.pop_back();
        Node& node = m_tree.m_nodes[done.node];
        node.first = static_cast<std::uint32_t>(m_tree.m_children.size());
        node.count = static_cast<std::uint32_t>(m_pending.size() - done.firstPending);
        m_tree.m_children.insert(m_tree.m_children.end(),
                                 m_pending.begin() + static_cast<std::ptrdiff_t>(done.firstPending),
                                 m_pending.end());
        m_pending.resize(done.firstPending);
        add(done.node, done.anchor);
    }

    void add(std::uint32_t node, YAML::anchor_t anchor)
    {
        if (anchor != YAML::NullAnchor) {
            if (anchor >= m_anchors.size()) {
                m_anchors.resize(anchor + 1);
            }
            m_anchors[anchor] = node;
        }
        if (m_open.empty()) {
            m_tree.m_root = node;
            m_hasRoot = true;
        } else {
            m_pending.push_back(node);
        }
    }

    void check(const YAML::Mark& mark)
    {
        if (m_tree.m_nodes.size() == std::numeric_limits<std::uint32_t>::max()) {
            throw Stop{"the file holds too many values to import"};
        }
        if (++m_sinceCheck < kValuesPerCheck || m_progress == nullptr) {
            return;
        }
        m_sinceCheck = 0;
        if (m_progress->isCancelled()) {
            throw Stop{"the import was cancelled"};
        }
        m_progress->setShare(static_cast<std::uint64_t>(mark.pos), m_textSize);
    }

    YamlTree& m_tree;
    std::size_t m_textSize;
    ImportProgress* m_progress;
    std::vector<Open> m_open;
    // Children of the open collections, innermost last.
    std::vector<std::uint32_t> m_pending;
    std::vector<std::optional<std::uint32_t>> m_anchors;
    std::uint32_t m_sinceCheck = 0;
    bool m_hasRoot = false;
};

std::variant<YamlTree, std::string> YamlTree::parse(std::string_view text, ImportProgress* progress)
{
    YamlTree tree;
    try {
        TextBuffer buffer(text);
        std::istream stream(&buffer);
        YAML::Parser parser(stream);
        Builder builder(tree, text.size(), progress);
        parser.HandleNextDocument(builder);
        if (!builder.hasRoot()) {
            tree.m_root = 0;
            tree.m_nodes.push_back(Node{.kind = Kind::Null, .line = 1, .offset = 0, .first = 0, .count = 0});
        }
    } catch (const Stop& stop) {
        return stop.reason;
    } catch (const YAML::ParserException& exception) {
        return "the file is not valid YAML (at line " + std::to_string(exception.mark.line + 1) + ": " +
               exception.msg + ")";
    } catch (const YAML::Exception& exception) {
        return std::string("the file could not be read as YAML: ") + exception.what();
    }
    return tree;
}

YamlTree::Kind YamlTree::Value::kind() const
{
    return m_tree->m_nodes[m_node].kind;
}

std::size_t YamlTree::Value::line() const
{
    return *this ? m_tree->m_nodes[m_node].line : 0;
}

std::size_t YamlTree::Value::byteOffset() const
{
    return *this ? m_tree->m_nodes[m_node].offset : 0;
}

std::string_view YamlTree::Value::scalar() const
{
    if (!isScalar()) {
        return {};
    }
    const Node& node = m_tree->m_nodes[m_node];
    return std::string_view(m_tree->m_texts).substr(node.first, node.count);
}

std::size_t YamlTree::Value::size() const
{
    if (isSequence()) {
        return m_tree->m_nodes[m_node].count;
    }
    return isMap() ? m_tree->m_nodes[m_node].count / 2 : 0;
}

YamlTree::Value YamlTree::Value::operator[](std::size_t item) const
{
    if (!isSequence() || item >= size()) {
        return {};
    }
    return {m_tree, m_tree->m_children[m_tree->m_nodes[m_node].first + item]};
}

YamlTree::Value YamlTree::Value::operator[](std::string_view member) const
{
    if (!isMap()) {
        return {};
    }
    const Node& node = m_tree->m_nodes[m_node];
    for (std::uint32_t i = 0; i + 1 < node.count; i += 2) {
        const Value name{m_tree, m_tree->m_children[node.first + i]};
        if (name.isScalar() && name.scalar() == member) {
            return {m_tree, m_tree->m_children[node.first + i + 1]};
        }
    }
    return {};
}

} // namespace wf
