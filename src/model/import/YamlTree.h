#pragma once

#include "model/import/ImportProgress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wf {

// The first document of a YAML text, held compactly: a few words per value and every text in
// one buffer, so a large file costs a small multiple of its size. Deeper nesting than the limit
// is refused while reading, and an alias shares its anchor's value instead of copying it.
class YamlTree {
public:
    static constexpr int kMaxNestingLevels = 100;

    enum class Kind : std::uint8_t { Null, Scalar, Sequence, Map };

    // One value of the tree; an absent value (a missing member) is false.
    class Value {
    public:
        Value() = default;
        explicit operator bool() const { return m_tree != nullptr; }
        Kind kind() const;
        bool isScalar() const { return *this && kind() == Kind::Scalar; }
        bool isSequence() const { return *this && kind() == Kind::Sequence; }
        bool isMap() const { return *this && kind() == Kind::Map; }
        // Lines count from 1; an absent value is on line 0.
        std::size_t line() const;
        std::size_t byteOffset() const;
        std::string_view scalar() const;
        // Items of a sequence, members of a map.
        std::size_t size() const;
        Value operator[](std::size_t item) const;
        // The first member of a map with that name, or an absent value.
        Value operator[](std::string_view member) const;

    private:
        friend class YamlTree;
        Value(const YamlTree* tree, std::uint32_t node) : m_tree(tree), m_node(node) {}
        const YamlTree* m_tree = nullptr;
        std::uint32_t m_node = 0;
    };

    // The tree, or why the text is not YAML that can be read.
    static std::variant<YamlTree, std::string> parse(std::string_view text,
                                                     ImportProgress* progress = nullptr);

    // An empty document is a null root.
    Value root() const { return {this, m_root}; }

private:
    class Builder;

    struct Node {
        Kind kind;
        std::uint32_t line;
        std::uint32_t offset;
        // A scalar's text in m_texts, or a collection's children in m_children (a map's as
        // name, value, name, value...).
        std::uint32_t first;
        std::uint32_t count;
    };

    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_children;
    std::string m_texts;
    std::uint32_t m_root = 0;
};

} // namespace wf
