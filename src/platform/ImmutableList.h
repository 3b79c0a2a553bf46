#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// A list that never changes once made, shared by everyone who holds it.
// Copying one copies a pointer, so a list of a hundred thousand entries is
// published, handed around and compared without touching its elements.
//
// Two lists are equal when they are the same list (or both empty): a new list
// is a change even if its elements match the old ones. That fits what is
// published this way, whose entries carry fresh identities on every read.
template <typename T>
class ImmutableList {
public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  ImmutableList() = default;
  explicit ImmutableList(std::vector<T> elements)
      : elements_(elements.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(elements))) {}

  std::size_t size() const { return elements_ ? elements_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t index) const { return (*elements_)[index]; }
  const T& front() const { return elements_->front(); }
  const T& back() const { return elements_->back(); }
  const_iterator begin() const { return elements_ ? elements_->begin() : const_iterator(); }
  const_iterator end() const { return elements_ ? elements_->end() : const_iterator(); }
  // The elements as a vector, for code that takes one; empty for an empty list.
  const std::vector<T>& elements() const { return elements_ ? *elements_ : emptyElements(); }

  bool operator==(const ImmutableList& other) const { return elements_ == other.elements_; }

private:
  static const std::vector<T>& emptyElements() {
    static const std::vector<T> empty;
    return empty;
  }

  // Null for an empty list, so all empty lists are one.
  std::shared_ptr<const std::vector<T>> elements_;
};
