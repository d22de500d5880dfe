/*
 * Stores the titles end to end without separators. push_back() appends the text and then records
 * where it ends, so a title starts where the one before it stopped. Reading by index or iterator
 * cuts a view out of the block and copies nothing. The two members must change together: there is
 * one end per title, the ends never decrease, and the last one equals the length of the text.
 */
#pragma once
// The open book's chapter list (book title first) in one block of text with the offsets of its lines: a
// list of 100 000 titles took 7.4 MiB as strings, 2.8 MiB here. Reads like a list of strings, each
// element a view that stays valid until the list is changed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lantai {

class ChapterTitles {
 public:
  // Holds the list and a position, not a pointer into the text, so it still works after an append
  // has moved the block. Dereferencing makes a fresh view, which is why reference is a plain value
  // type.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const ChapterTitles* list, size_t at) : mList(list), mAt(at) {}
    std::string_view operator*() const { return (*mList)[mAt]; }
    const_iterator& operator++() {
      ++mAt;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++mAt;
      return was;
    }
    difference_type operator-(const const_iterator& o) const {
      return static_cast<difference_type>(mAt) - static_cast<difference_type>(o.mAt);
    }
    // Compares positions only, so both iterators must belong to the same list.
    bool operator==(const const_iterator& o) const { return mAt == o.mAt; }

   private:
    const ChapterTitles* mList = nullptr;
    size_t mAt = 0;
  };

  ChapterTitles() = default;
  ChapterTitles(std::initializer_list<std::string_view> titles) {
    for (const std::string_view t : titles) push_back(t);
  }
  explicit ChapterTitles(const std::vector<std::string>& titles) {
    for (const std::string& t : titles) push_back(t);
  }
  ChapterTitles& operator=(std::initializer_list<std::string_view> titles) {
    clear();
    for (const std::string_view t : titles) push_back(t);
    return *this;
  }

  size_t size() const { return mEnds.size(); }
  bool empty() const { return mEnds.empty(); }
  // For "Book", "One", "Two" the ends are 4, 7 and 10; index 1 starts at 4 and is 7 - 4 = 3 bytes
  // long. The index is not checked here and must be below size(); at() checks it.
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : mEnds[i - 1];
    return std::string_view(mText).substr(begin, mEnds[i] - begin);
  }
  std::string_view at(size_t i) const {
    if (i >= size())
      throw std::out_of_range("chapter title " + std::to_string(i) + " of " + std::to_string(size()));
    return (*this)[i];
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  void push_back(std::string_view title) {
    mText.append(title);
    // Ends are 32-bit, so the text of all titles together must stay below 4 GiB.
    mEnds.push_back(static_cast<uint32_t>(mText.size()));
  }
  // The second number is the total bytes of all titles, not the length of one.
  void reserve(size_t titles, size_t bytes) {
    mEnds.reserve(titles);
    mText.reserve(bytes);
  }
  void shrink_to_fit() {
    mText.shrink_to_fit();
    mEnds.shrink_to_fit();
  }
  void clear() {
    // Swapping with an empty object gives the memory back, where a plain clear() would usually
    // keep the capacity.
    std::string().swap(mText);
    std::vector<uint32_t>().swap(mEnds);
  }

  friend bool operator==(const ChapterTitles& a, const ChapterTitles& b) {
    // Equal text is not enough: "ab", "c" and "a", "bc" join to the same block, but their ends are
    // 2, 3 and 1, 3.
    return a.mText == b.mText && a.mEnds == b.mEnds;
  }
  friend bool operator==(const ChapterTitles& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

 private:
  std::string mText;
  std::vector<uint32_t> mEnds;  // where each title ends in mText
};

}  // namespace lantai
