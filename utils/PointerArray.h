#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "utils/SafeObject.h"

namespace qor_utils {

// Data derived from the elements of a pointer_array (an index over them) that
// a user keeps with the array. The array owns it and never reads it; the user
// compares the array's change counts with those it was built at.
class pointer_array_companion {
public:
    virtual ~pointer_array_companion() = default;
};

// A vector of pointers that owns what it points to: erasing, clearing or
// destroying ends the elements. Reference-counted elements are ended through
// SafeDelete, so a holder that still references one keeps it alive.
// Copying is not allowed (two owners would delete twice); moving hands the
// elements over.
//
// Every member that changes the contents bumps modification_count(); all but
// appending at the end also bump rewrite_count(). A change the array cannot
// see (an element replaced through an iterator or renamed in place) must be
// announced with touch().
template <class T>
class pointer_array : public std::vector<T*> {
    using base = std::vector<T*>;

public:
    using typename base::const_iterator;
    using typename base::iterator;
    using typename base::size_type;

    pointer_array() = default;
    pointer_array(const pointer_array&) = delete;
    pointer_array& operator=(const pointer_array&) = delete;

    pointer_array(pointer_array&& other) noexcept : base(std::move(static_cast<base&>(other)))
    {
        other.base::clear();
        other.Changed(true);
    }

    pointer_array& operator=(pointer_array&& other) noexcept
    {
        if (this != &other) {
            clear();
            base::operator=(std::move(static_cast<base&>(other)));
            other.base::clear();
            other.Changed(true);
        }
        return *this;
    }

    ~pointer_array() { clear(); }

    void push_back(T* element)
    {
        base::push_back(element);
        Changed(false);
    }

    template <class... Args>
    T*& emplace_back(Args&&... args)
    {
        T*& element = base::emplace_back(std::forward<Args>(args)...);
        Changed(false);
        return element;
    }

    // Inserting at the end counts as appending.
    template <class... Args>
    iterator insert(const_iterator position, Args&&... args)
    {
        const bool atEnd = position == this->cend();
        const iterator result = base::insert(position, std::forward<Args>(args)...);
        Changed(!atEnd);
        return result;
    }

    iterator insert(const_iterator position, std::initializer_list<T*> elements)
    {
        const bool atEnd = position == this->cend();
        const iterator result = base::insert(position, elements);
        Changed(!atEnd);
        return result;
    }

    template <class... Args>
    iterator emplace(const_iterator position, Args&&... args)
    {
        const bool atEnd = position == this->cend();
        const iterator result = base::emplace(position, std::forward<Args>(args)...);
        Changed(!atEnd);
        return result;
    }

    iterator erase(const_iterator first, const_iterator last)
    {
        for (auto it = first; it != last; ++it)
            End(*it);
        const iterator result = base::erase(first, last);
        if (first != last)
            Changed(true);
        return result;
    }

    iterator erase(const_iterator position) { return erase(position, std::next(position)); }

    // Ends the last element.
    void pop_back()
    {
        End(this->back());
        base::pop_back();
        Changed(true);
    }

    // Shrinking ends the elements cut off; growing appends null pointers.
    void resize(size_type count) { resize(count, nullptr); }

    void resize(size_type count, T* value)
    {
        if (count < this->size()) {
            erase(this->cbegin() + static_cast<std::ptrdiff_t>(count), this->cend());
        } else if (count > this->size()) {
            base::resize(count, value);
            Changed(false);
        }
    }

    // Ends the elements held before and takes over the new ones.
    template <class... Args>
    void assign(Args&&... args)
    {
        clear();
        base::assign(std::forward<Args>(args)...);
        Changed(true);
    }

    void assign(std::initializer_list<T*> elements)
    {
        clear();
        base::assign(elements);
        Changed(true);
    }

    void swap(pointer_array& other) noexcept
    {
        base::swap(other);
        Changed(true);
        other.Changed(true);
    }

    friend void swap(pointer_array& a, pointer_array& b) noexcept { a.swap(b); }

    void clear() noexcept
    {
        for (T* element : *this)
            End(element);
        base::clear();
        base::shrink_to_fit();
        Changed(true);
    }

    // Announces a change made behind the array's back.
    void touch() noexcept { Changed(true); }

    std::uint64_t modification_count() const noexcept { return m_modifications; }
    // While it stays the same, the elements seen before are still in their
    // places; only appends may have followed.
    std::uint64_t rewrite_count() const noexcept { return m_rewrites; }

    // The companion of type C (final, default-constructible), created on first
    // use; one of another type is replaced. Moving or swapping drops it.
    template <class C>
    C& companion() const
    {
        static_assert(std::is_base_of_v<pointer_array_companion, C> && std::is_final_v<C>);
        if (!m_companion || typeid(*m_companion) != typeid(C))
            m_companion = std::make_unique<C>();
        return static_cast<C&>(*m_companion);
    }

private:
    void Changed(bool rewrite) noexcept
    {
        ++m_modifications;
        if (rewrite) {
            ++m_rewrites;
            m_companion.reset();
        }
    }

    static void End(T* element)
    {
        if (!element)
            return;
        if constexpr (std::is_base_of_v<CSafeObject, T>)
            element->SafeDelete();
        else
            delete element;
    }

    std::uint64_t m_modifications = 0;
    std::uint64_t m_rewrites = 0;
    mutable std::unique_ptr<pointer_array_companion> m_companion;
};

}  // namespace qor_utils
