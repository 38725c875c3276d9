#pragma once

#include "model/Snippet.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace wf {

// The store's list of snippets. Each snippet is immutable once in the list and shared, so a
// save or a comparison can hold the rows it read without copying a single text; a change puts
// a new row in place of the old one.
class SnippetList {
public:
    using Row = std::shared_ptr<const Snippet>;
    using Rows = std::vector<Row>;
    // A list of rows held by several owners at once; the one that drops it last frees it.
    using SharedRows = std::shared_ptr<const Rows>;

    // Reads the rows as snippets.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Snippet;
        using difference_type = std::ptrdiff_t;
        using pointer = const Snippet*;
        using reference = const Snippet&;

        const_iterator() = default;
        explicit const_iterator(Rows::const_iterator row) : m_row(row) {}

        reference operator*() const { return **m_row; }
        pointer operator->() const { return m_row->get(); }
        reference operator[](difference_type n) const { return *m_row[n]; }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_row++); }
        const_iterator& operator--()
        {
            --m_row;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_row--); }
        const_iterator& operator+=(difference_type n)
        {
            m_row += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_row -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return a.m_row - b.m_row;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        Rows::const_iterator m_row;
    };

    SnippetList() = default;
    explicit SnippetList(std::vector<Snippet> snippets);
    explicit SnippetList(Rows rows) : m_rows(std::move(rows)) {}

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const Snippet& operator[](std::size_t index) const { return *m_rows[index]; }
    const Snippet& at(std::size_t index) const { return *m_rows.at(index); }
    const Snippet& front() const { return *m_rows.front(); }
    const Snippet& back() const { return *m_rows.back(); }
    const_iterator begin() const { return const_iterator(m_rows.begin()); }
    const_iterator end() const { return const_iterator(m_rows.end()); }
    std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator(end()); }
    std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator(begin()); }
    const Rows& rows() const { return m_rows; }
    const Row& row(std::size_t index) const { return m_rows[index]; }
    // A copy of every snippet, for callers that change them.
    std::vector<Snippet> toVector() const;

    void replace(std::size_t index, Snippet snippet);
    void replace(std::size_t index, Row row) { m_rows[index] = std::move(row); }
    // Hands over every row, leaving the list empty.
    Rows takeRows() { return std::exchange(m_rows, {}); }
    void append(Snippet snippet);
    void erase(std::size_t index);

    friend bool operator==(const SnippetList& list, const std::vector<Snippet>& snippets);

private:
    Rows m_rows;
};

} // namespace wf
