#pragma once

// A growable array of plain values (trivially copyable) that grows geometrically through
// realloc(). For the very long arrays of a large call log this matters: the C library moves a
// large block to a bigger one by remapping its pages, not by copying them, so a row added to a
// log of a million rows costs no copy of the table.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <typename T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T>, "PodArray holds plain values only");

public:
    PodArray() = default;
    PodArray(const PodArray& other) { append(other.begin(), other.end()); }
    PodArray(PodArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)) {}
    PodArray& operator=(const PodArray& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    PodArray& operator=(PodArray&& other) noexcept {
        if (this != &other) {
            std::free(m_data);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~PodArray() { std::free(m_data); }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

    void reserve(std::size_t capacity) {
        if (capacity > m_capacity)
            reallocate(capacity);
    }
    void clear() { m_size = 0; }

    void push_back(const T& value) {
        const T copy = value; // value may lie in this array, which growing moves
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = copy;
    }
    // Appends [first, last), which must not lie in this array.
    void append(const T* first, const T* last) {
        const auto count = static_cast<std::size_t>(last - first);
        if (count == 0)
            return;
        if (m_size + count > m_capacity)
            grow(m_size + count);
        std::memcpy(m_data + m_size, first, count * sizeof(T));
        m_size += count;
    }
    void resize(std::size_t size, const T& value) {
        if (size > m_capacity)
            grow(size);
        std::fill(m_data + std::min(m_size, size), m_data + size, value);
        m_size = size;
    }
    // count copies of value before position at.
    void insert(std::size_t at, std::size_t count, const T& value) {
        if (count == 0)
            return;
        if (m_size + count > m_capacity)
            grow(m_size + count);
        std::memmove(m_data + at + count, m_data + at, (m_size - at) * sizeof(T));
        std::fill(m_data + at, m_data + at + count, value);
        m_size += count;
    }
    // Removes [from, to).
    void erase(std::size_t from, std::size_t to) {
        std::memmove(m_data + from, m_data + to, (m_size - to) * sizeof(T));
        m_size -= to - from;
    }

private:
    void grow(std::size_t needed) {
        reallocate(std::max({needed, m_capacity + m_capacity / 2, std::size_t{16}}));
    }
    void reallocate(std::size_t capacity) {
        void* moved = std::realloc(m_data, capacity * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        m_data = static_cast<T*>(moved);
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
