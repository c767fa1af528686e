#pragma once
// Reference counting, the autorelease pool and the retaining containers.
// Everything here is main-thread only.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    // Takes one more reference. No-op on an object whose destructor is running.
    void retain();
    // Drops one reference; the object is deleted when the last one goes.
    void release();
    // Hands one reference to the autorelease pool, released at the next drain.
    Ref* autorelease();
    unsigned getReferenceCount() const { return count_; }
    // True while the destructor runs (retain/release are then ignored, so keep-alive
    // guards taken during destruction cannot delete the object twice).
    bool isDying() const { return dying_; }

    virtual ~Ref();

protected:
    Ref() = default;
    // A copy is a new object with its own single reference.
    Ref(const Ref&) : count_(1) {}
    Ref& operator=(const Ref&) { return *this; }

private:
    friend class AutoreleasePool;
    unsigned count_ = 1;
    unsigned pooled_ = 0;  // references held by the pool
    bool dying_ = false;
};

class AutoreleasePool {
public:
    static void add(Ref* object);
    // Releases every pending object, in the order they were added. Objects autoreleased
    // by destructors during the drain are released by the same drain.
    static void drain();
    static std::size_t getPendingCount();
    // True when the pool holds a reference to the object.
    static bool contains(const Ref* object);

private:
    friend class Ref;
    static void forget(Ref* object);
};

// Lets createAutoreleased<T>() reach a protected constructor: a class that keeps its
// constructor protected declares `friend class engine::CreateAccess;`.
class CreateAccess {
    template <class T, class... Args>
    friend T* createAutoreleased(Args&&... args);
    template <class T>
    static T* make() {
        return new (std::nothrow) T();
    }
};

// new T, init(args...), autorelease; nullptr (and no leak) when init() fails. Every
// create() of a node class goes through this.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* object = CreateAccess::make<T>();
    if (object != nullptr && object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Holds one reference for its lifetime: the keep-alive guard of callbacks.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : p_(object) {  // NOLINT: implicit on purpose
        if (p_ != nullptr) p_->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.p_) {}
    RefPtr(RefPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~RefPtr() { reset(); }
    RefPtr& operator=(const RefPtr& other) {
        RefPtr copy(other);
        swap(copy);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr moved(std::move(other));
        swap(moved);
        return *this;
    }
    RefPtr& operator=(T* object) {
        RefPtr copy(object);
        swap(copy);
        return *this;
    }
    void reset() {
        T* old = p_;
        p_ = nullptr;
        if (old != nullptr) old->release();
    }
    void swap(RefPtr& other) noexcept { std::swap(p_, other.p_); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Ordered vector that holds one reference per element.
template <class T>
class RefVector {
public:
    using const_iterator = typename std::vector<T*>::const_iterator;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    RefVector() = default;
    RefVector(std::initializer_list<T*> items) {
        for (T* item : items) pushBack(item);
    }
    RefVector(const RefVector& other) : items_(other.items_) { retainAll(); }
    RefVector(RefVector&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    ~RefVector() { clear(); }
    RefVector& operator=(const RefVector& other) {
        if (this != &other) {
            RefVector copy(other);
            swap(copy);
        }
        return *this;
    }
    RefVector& operator=(RefVector&& other) noexcept {
        if (this != &other) {
            RefVector moved(std::move(other));
            swap(moved);
        }
        return *this;
    }
    void swap(RefVector& other) noexcept { items_.swap(other.items_); }

    // Null objects are ignored.
    void pushBack(T* object) {
        if (object == nullptr) return;
        object->retain();
        items_.push_back(object);
    }
    void pushBack(const RefVector& other) {
        for (T* item : other.items_) pushBack(item);
    }
    void insert(std::size_t index, T* object) {
        if (object == nullptr) return;
        object->retain();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), object);
    }
    // Replaces the element at index (the old one is released after the swap).
    void replace(std::size_t index, T* object) {
        if (object == nullptr || index >= items_.size()) return;
        object->retain();
        T* old = items_[index];
        items_[index] = object;
        old->release();
    }
    // Erases the first occurrence (every occurrence with removeAll). The element is taken
    // out before it is released, so a destructor sees a consistent vector.
    void eraseObject(T* object, bool removeAll = false) {
        for (std::size_t i = 0; i < items_.size();) {
            if (items_[i] == object) {
                erase(i);
                if (!removeAll) return;
            } else {
                ++i;
            }
        }
    }
    void erase(std::size_t index) {
        if (index >= items_.size()) return;
        T* old = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        old->release();
    }
    void clear() {
        std::vector<T*> old;
        old.swap(items_);
        for (T* item : old) item->release();
    }

    bool contains(const T* object) const { return std::find(items_.begin(), items_.end(), object) != items_.end(); }
    // Index of the first occurrence, npos when absent.
    std::size_t index(const T* object) const {
        auto it = std::find(items_.begin(), items_.end(), object);
        return it == items_.end() ? npos : static_cast<std::size_t>(it - items_.begin());
    }
    T* at(std::size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
    T* operator[](std::size_t index) const { return items_[index]; }
    T* front() const { return items_.empty() ? nullptr : items_.front(); }
    T* back() const { return items_.empty() ? nullptr : items_.back(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<T*>& data() const { return items_; }

    // Reorders without touching the counts.
    template <class Less>
    void stableSort(Less less) {
        std::stable_sort(items_.begin(), items_.end(), less);
    }

private:
    void retainAll() {
        for (T* item : items_) item->retain();
    }
    std::vector<T*> items_;
};

// Ordered map that holds one reference per value.
template <class K, class T>
class RefMap {
public:
    using const_iterator = typename std::map<K, T*>::const_iterator;

    RefMap() = default;
    RefMap(const RefMap& other) : items_(other.items_) {
        for (auto& kv : items_) kv.second->retain();
    }
    RefMap(RefMap&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    ~RefMap() { clear(); }
    RefMap& operator=(const RefMap& other) {
        if (this != &other) {
            for (auto& kv : other.items_) kv.second->retain();
            clear();
            items_ = other.items_;
        }
        return *this;
    }
    RefMap& operator=(RefMap&& other) noexcept {
        if (this != &other) {
            clear();
            items_ = std::move(other.items_);
            other.items_.clear();
        }
        return *this;
    }

    // Replaces (and releases) any value already under the key. Null is ignored.
    void insert(const K& key, T* object) {
        if (object == nullptr) return;
        object->retain();
        auto it = items_.find(key);
        if (it == items_.end()) {
            items_.emplace(key, object);
            return;
        }
        T* old = it->second;
        it->second = object;
        old->release();
    }
    T* at(const K& key) const {
        auto it = items_.find(key);
        return it == items_.end() ? nullptr : it->second;
    }
    bool contains(const K& key) const { return items_.count(key) != 0; }
    void erase(const K& key) {
        auto it = items_.find(key);
        if (it == items_.end()) return;
        T* old = it->second;
        items_.erase(it);
        old->release();
    }
    // One entry at a time, each taken out before it is released.
    void clear() {
        while (!items_.empty()) {
            auto it = items_.begin();
            T* old = it->second;
            items_.erase(it);
            old->release();
        }
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(items_.size());
        for (auto& kv : items_) out.push_back(kv.first);
        return out;
    }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::map<K, T*> items_;
};

// Boxed integer (payload of notifications).
class Integer : public Ref {
public:
    static Integer* create(int value);
    int getValue() const { return value_; }

private:
    explicit Integer(int value) : value_(value) {}
    int value_;
};

}  // namespace engine
