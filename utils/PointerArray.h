#pragma once

#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "utils/SafeObject.h"

namespace qor_utils {

// A vector of pointers that owns what it points to: erasing, clearing or
// destroying ends the elements. Reference-counted elements are ended through
// SafeDelete, so a holder that still references one keeps it alive.
// Copying is not allowed (two owners would delete twice); moving hands the
// elements over.
template <class T>
class pointer_array : public std::vector<T*> {
    using base = std::vector<T*>;

public:
    using typename base::const_iterator;
    using typename base::iterator;

    pointer_array() = default;
    pointer_array(const pointer_array&) = delete;
    pointer_array& operator=(const pointer_array&) = delete;

    pointer_array(pointer_array&& other) noexcept : base(std::move(static_cast<base&>(other)))
    {
        other.base::clear();
    }

    pointer_array& operator=(pointer_array&& other) noexcept
    {
        if (this != &other) {
            clear();
            base::operator=(std::move(static_cast<base&>(other)));
            other.base::clear();
        }
        return *this;
    }

    ~pointer_array() { clear(); }

    iterator erase(const_iterator first, const_iterator last)
    {
        for (auto it = first; it != last; ++it)
            End(*it);
        return base::erase(first, last);
    }

    iterator erase(const_iterator position) { return erase(position, std::next(position)); }

    void clear() noexcept
    {
        for (T* element : *this)
            End(element);
        base::clear();
        base::shrink_to_fit();
    }

private:
    static void End(T* element)
    {
        if (!element)
            return;
        if constexpr (std::is_base_of_v<CSafeObject, T>)
            element->SafeDelete();
        else
            delete element;
    }
};

}  // namespace qor_utils
