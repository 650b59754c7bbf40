#pragma once
// The library's general-purpose list and vector templates: the standard
// containers with the MFC-style interface the object model uses for lists of
// texts, identifiers, numbers and non-model pointers.

#include <iterator>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

template <class T>
class CStdList : public std::list<T> {
  using Base = std::list<T>;

 public:
  using iterator = typename Base::iterator;
  using const_iterator = typename Base::const_iterator;

  CStdList() = default;
  CStdList(const CStdList&) = default;
  CStdList(CStdList&&) noexcept = default;
  CStdList& operator=(const CStdList&) = default;
  CStdList& operator=(CStdList&&) noexcept = default;
  ~CStdList() = default;

  int GetCount() const { return static_cast<int>(this->size()); }
  int GetSize() const { return static_cast<int>(this->size()); }
  bool IsEmpty() const { return this->empty(); }

  // First and last element; an empty list throws.
  T& GetHead() { return this->empty() ? ThrowEmpty<T&>("GetHead") : this->front(); }
  const T& GetHead() const { return this->empty() ? ThrowEmpty<const T&>("GetHead") : this->front(); }
  T& GetTail() { return this->empty() ? ThrowEmpty<T&>("GetTail") : this->back(); }
  const T& GetTail() const { return this->empty() ? ThrowEmpty<const T&>("GetTail") : this->back(); }

  iterator GetHeadPosition() { return this->begin(); }
  const_iterator GetHeadPosition() const { return this->begin(); }
  // The last node, or the end iterator when the list is empty.
  iterator GetTailPosition() { return this->empty() ? this->end() : std::prev(this->end()); }
  const_iterator GetTailPosition() const { return this->empty() ? this->end() : std::prev(this->end()); }

  // The element at the iterator; the iterator moves on. At the end it throws.
  T& GetNext(iterator& it) {
    if (it == this->end()) ThrowEmpty<T&>("GetNext");
    return *it++;
  }
  const T& GetNext(const_iterator& it) const {
    if (it == this->end()) ThrowEmpty<const T&>("GetNext");
    return *it++;
  }
  T& GetAt(iterator it) { return *it; }
  const T& GetAt(const_iterator it) const { return *it; }
  void SetAt(iterator it, const T& value) { *it = value; }

  // The node at the index, or the end iterator when the index is not below the count.
  iterator FindIndex(unsigned index) {
    if (index >= this->size()) return this->end();
    iterator it = this->begin();
    std::advance(it, index);
    return it;
  }
  const_iterator FindIndex(unsigned index) const {
    if (index >= this->size()) return this->end();
    const_iterator it = this->begin();
    std::advance(it, index);
    return it;
  }
  iterator FindIt(const T& value) {
    for (iterator it = this->begin(); it != this->end(); ++it)
      if (*it == value) return it;
    return this->end();
  }
  const_iterator FindIt(const T& value) const {
    for (const_iterator it = this->begin(); it != this->end(); ++it)
      if (*it == value) return it;
    return this->end();
  }
  // True when an equal element exists; where (when given) receives its node or the end iterator.
  bool Find(const T& value, iterator* where = nullptr) {
    iterator it = FindIt(value);
    if (where) *where = it;
    return it != this->end();
  }
  bool Find(const T& value, const_iterator* where = nullptr) const {
    const_iterator it = FindIt(value);
    if (where) *where = it;
    return it != this->end();
  }

  iterator AddHead(const T& value) { return this->insert(this->begin(), value); }
  iterator AddTail(const T& value) { return this->insert(this->end(), value); }
  // Copies of every element of the other list, in their order, before the first
  // or after the last element (the list may be this one).
  void AddHead(const CStdList* other) {
    if (!other) return;
    Base copy(other->begin(), other->end());
    this->splice(this->begin(), copy);
  }
  void AddTail(const CStdList* other) {
    if (!other) return;
    Base copy(other->begin(), other->end());
    this->splice(this->end(), copy);
  }

  // Removes and returns the first or last element; an empty list throws.
  T RemoveHead() {
    if (this->empty()) ThrowEmpty<T&>("RemoveHead");
    T value = std::move(this->front());
    this->pop_front();
    return value;
  }
  T RemoveTail() {
    if (this->empty()) ThrowEmpty<T&>("RemoveTail");
    T value = std::move(this->back());
    this->pop_back();
    return value;
  }
  iterator RemoveAt(iterator it) { return this->erase(it); }
  void RemoveAll() { this->clear(); }

 private:
  template <class R>
  [[noreturn]] static R ThrowEmpty(const char* what) {
    throw std::out_of_range(std::string("CStdList::") + what + " on an empty list");
  }
};

// The library's vector: the standard vector with nothing added.
template <class T>
class CStdVector : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  CStdVector() = default;
};
