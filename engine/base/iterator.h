#pragma once
// A checked position in a std::list held elsewhere by shared pointer. The iterator keeps only a
// weak reference, so code that walks a page's content across calls that may reset the page's
// analysis (and free the list) gets ERR_NOT_INITIALIZED instead of a use of freed memory.
#include <iterator>
#include <memory>
#include <string>

#include "engine/base/error.h"

namespace Velmora::Tolk {

// How a list type is written in the iterator's error frames. The content lists specialise
// this with their full type, e.g.
// "class std::list<class Velmora::Tolk::Shape,class std::allocator<class Velmora::Tolk::Shape> >".
template <class L>
struct IteratorListName {
  static constexpr const char* value = "std::list";
};

template <class L>
class Iterator {
 public:
  using List = L;
  using Position = typename L::iterator;
  using value_type = typename L::value_type;

  // Detached: IsEnd() is true, everything else throws ERR_NOT_INITIALIZED.
  Iterator() = default;
  // At the list's first element.
  explicit Iterator(const std::shared_ptr<L>& list)
      : container_(list), position_(list ? list->begin() : Position()) {}
  Iterator(const std::shared_ptr<L>& list, Position position) : container_(list), position_(position) {}

  // The list, alive for as long as the caller holds the result.
  std::shared_ptr<L> GetContainer() const { return GetContainer(kGetContainer); }

  void Validate() const {
    if (container_.expired()) throw Error(FunctionName(kValidate), ERR_NOT_INITIALIZED, __LINE__);
  }

  // Never throws: true when the list is gone or the position is its end.
  bool IsEnd() const {
    std::shared_ptr<L> list = container_.lock();
    return !list || position_ == list->end();
  }

  Position GetPosition() const { return position_; }

  // Stays at the end once there.
  Iterator& operator++() {
    std::shared_ptr<L> list = GetContainer();
    if (position_ != list->end()) ++position_;
    return *this;
  }

  // Towards the front; from the front element to the end, and at the end it stays there.
  Iterator& operator--() {
    std::shared_ptr<L> list = GetContainer();
    if (position_ == list->end()) return *this;
    if (position_ == list->begin()) {
      position_ = list->end();
    } else {
      --position_;
    }
    return *this;
  }

  // The current element; ERR_WRONG_PARAM at the end.
  value_type& operator*() const { return *Checked(); }
  value_type* operator->() const { return &*Checked(); }

  bool operator==(const Iterator& other) const {
    return !container_.owner_before(other.container_) && !other.container_.owner_before(container_) &&
           position_ == other.position_;
  }

  // Moves the element at `what` to just before `where`, relinking it: iterators to it stay valid.
  static void MoveBefore(Iterator where, Iterator what) {
    std::shared_ptr<L> list = where.GetContainer(kMoveBefore);
    std::shared_ptr<L> other = what.GetContainer(kMoveBefore);
    if (list != other) throw Error(FunctionName(kMoveBefore), ERR_INCONSISTENCY, __LINE__);
    if (what.position_ == list->end()) throw Error(FunctionName(kMoveBefore), ERR_WRONG_PARAM, __LINE__);
    list->splice(where.position_, *list, what.position_);
  }

  // Moves [first, last) to just before `where`, keeping their order. `last` must follow `first`
  // in the list and `where` must not lie inside the range (before `first` itself is no change);
  // otherwise ERR_WRONG_PARAM.
  static void MoveBefore(Iterator where, Iterator first, Iterator last) {
    std::shared_ptr<L> list = first.GetContainer(kMoveBefore);
    if (last.GetContainer(kMoveBefore) != list || where.GetContainer(kMoveBefore) != list) {
      throw Error(FunctionName(kMoveBefore), ERR_INCONSISTENCY, __LINE__);
    }
    if (first.position_ == list->end()) throw Error(FunctionName(kMoveBefore), ERR_WRONG_PARAM, __LINE__);
    if (where.position_ == first.position_) return;
    for (Position p = first.position_; p != last.position_; ++p) {
      if (p == list->end() || (p != first.position_ && p == where.position_)) {
        throw Error(FunctionName(kMoveBefore), ERR_WRONG_PARAM, __LINE__);
      }
    }
    list->splice(where.position_, *list, first.position_, last.position_);
  }

 private:
  static constexpr int kGetContainer = 0, kValidate = 1, kMoveBefore = 2;

  // Function names must outlive every error record, so each is built once per list type.
  static const char* FunctionName(int which) {
    static const std::string names[] = {
        Qualified("GetContainer"),
        Qualified("Validate"),
        Qualified("MoveBefore"),
    };
    return names[which].c_str();
  }
  static std::string Qualified(const char* member) {
    return std::string("Velmora::Tolk::Iterator<") + IteratorListName<L>::value + " >::" + member;
  }

  std::shared_ptr<L> GetContainer(int which) const {
    std::shared_ptr<L> list = container_.lock();
    if (!list) throw Error(FunctionName(which), ERR_NOT_INITIALIZED, __LINE__);
    return list;
  }

  Position Checked() const {
    std::shared_ptr<L> list = container_.lock();
    if (!list) throw Error(FunctionName(kValidate), ERR_NOT_INITIALIZED, __LINE__);
    if (position_ == list->end()) throw Error(FunctionName(kValidate), ERR_WRONG_PARAM, __LINE__);
    return position_;
  }

  std::weak_ptr<L> container_;
  Position position_{};
};

}  // namespace Velmora::Tolk
