// InlineList: the intrusive doubly linked list whose nodes live inside the listed objects.
#pragma once

#include <cstddef>

#include "support/fatal.h"

namespace tstd {

template <class T>
class InlineList;

// Embedded in each listed object, which sets `owner` to itself.
template <class T>
struct InlineNode {
  T* owner = nullptr;             // the object that embeds this node
  InlineList<T>* list = nullptr;  // the list it is linked into, or null
  InlineNode* next = nullptr;
  InlineNode* prev = nullptr;

  InlineNode() = default;
  explicit InlineNode(T* o) : owner(o) {}
  // A node's address is its identity in the list.
  InlineNode(const InlineNode&) = delete;
  InlineNode& operator=(const InlineNode&) = delete;
  // An object that goes away while linked takes itself out, so the list
  // never points at freed memory.
  ~InlineNode() {
    if (list != nullptr) list->unlink(*this);
  }

  bool linked() const { return list != nullptr; }
};

// Links and unlinks never allocate or free; the list owns nothing.
template <class T>
class InlineList {
 public:
  using Node = InlineNode<T>;

  InlineList() = default;
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  ~InlineList() {
    while (head_ != nullptr) unlink(*head_);
  }

  Node* head() const { return head_; }
  Node* tail() const { return tail_; }
  size_t count() const { return count_; }
  bool empty() const { return count_ == 0; }

  void push_back(Node& node) {
    if (node.list != nullptr) fatal_error("InlineList::push_back() node is already linked");
    node.prev = tail_;
    node.next = nullptr;
    if (tail_ != nullptr) tail_->next = &node;
    else head_ = &node;
    tail_ = &node;
    node.list = this;
    ++count_;
  }

  void unlink(Node& node) {
    if (node.list != this) fatal_error("InlineList::unlink() node does not belong to this list");
    if (node.prev != nullptr) node.prev->next = node.next;
    else head_ = node.next;
    if (node.next != nullptr) node.next->prev = node.prev;
    else tail_ = node.prev;
    node.list = nullptr;
    node.prev = nullptr;
    node.next = nullptr;
    --count_;
  }

  // Walks the owners from head to tail. The next node is read before the
  // current owner is handed out, so the loop body may unlink that owner.
  class Iterator {
   public:
    explicit Iterator(Node* n) : node_(n), next_(n != nullptr ? n->next : nullptr) {}
    T* operator*() const { return node_->owner; }
    Iterator& operator++() {
      node_ = next_;
      next_ = node_ != nullptr ? node_->next : nullptr;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }

   private:
    Node* node_;
    Node* next_;
  };
  Iterator begin() const { return Iterator(head_); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  Node* head_ = nullptr;  // first node or null
  Node* tail_ = nullptr;  // last node or null
  size_t count_ = 0;      // nodes linked
};

}  // namespace tstd
