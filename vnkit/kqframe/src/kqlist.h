#pragma once
// The one collection of the system: a doubly linked list that always ends in a sentinel node,
// so that "end" is a real node and inserting before it appends.
#include <cassert>
#include <utility>

template <class T>
class kqList {
public:
    struct Node {
        Node* next;
        Node* prev;
        T value;
    };
    using iterator = Node*;

    Node* head;
    Node* sentinel;

    kqList() : head(nullptr), sentinel(nullptr) {
        sentinel = new Node{nullptr, nullptr, T{}};
        head = sentinel;
    }

    virtual ~kqList() {
        while (head != nullptr) {
            Node* next = head->next;
            delete head;
            head = next;
        }
    }

    // Copying would share nodes and free them twice; lists are exchanged with swap instead.
    kqList(const kqList&) = delete;
    kqList& operator=(const kqList&) = delete;

    bool isEmpty() const { return head == sentinel; }

    iterator insert(iterator pos, const T& value) {
        Node* node = new Node{pos, pos->prev, value};
        link(pos, node);
        return node;
    }

    iterator erase(iterator pos) {
        assert(pos != sentinel && "the sentinel is never erased");
        if (pos == sentinel)
            return sentinel;
        Node* next = pos->next;
        unlink(pos);
        delete pos;
        return next;
    }

    // Moves a node of another list to stand before pos. No node is made or freed, so a move
    // cannot run out of memory: what must not stop half done reserves its nodes beforehand.
    void moveIn(iterator pos, kqList& other, iterator node) {
        assert(node != other.sentinel && "the sentinel is never moved");
        other.unlink(node);
        node->next = pos;
        node->prev = pos->prev;
        link(pos, node);
    }

    iterator erase(iterator first, iterator last) {
        while (first != last) {
            assert(first != nullptr && "last must be reachable from first");
            first = erase(first);
        }
        return last;
    }

    // Stable merge of two ordered lists: of equal elements this list's comes first.
    void merge(kqList& other, bool (*less)(T&, T&)) {
        if (&other == this)
            return;
        Node* t = head;
        while (t != sentinel && !other.isEmpty()) {
            if (less(other.head->value, t->value)) {
                insert(t, other.head->value);
                other.erase(other.head);
            } else {
                t = t->next;
            }
        }
        while (!other.isEmpty()) {
            insert(sentinel, other.head->value);
            other.erase(other.head);
        }
    }

    void swap(kqList& other) {
        std::swap(head, other.head);
        std::swap(sentinel, other.sentinel);
    }

    // Range-for over the values, for code that needs no node positions.
    class ValueIterator {
    public:
        explicit ValueIterator(Node* node) : node_(node) {}
        T& operator*() const { return node_->value; }
        ValueIterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        bool operator!=(const ValueIterator& other) const { return node_ != other.node_; }

    private:
        Node* node_;
    };
    ValueIterator begin() const { return ValueIterator(head); }
    ValueIterator end() const { return ValueIterator(sentinel); }

private:
    // Links a node whose next is pos and whose prev is pos's prev.
    void link(iterator pos, Node* node) {
        if (pos->prev != nullptr)
            pos->prev->next = node;
        else
            head = node;
        pos->prev = node;
    }

    void unlink(Node* node) {
        if (node->prev != nullptr)
            node->prev->next = node->next;
        else
            head = node->next;
        node->next->prev = node->prev;
    }
};
