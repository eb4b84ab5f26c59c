// A growable array of plain values in one block of the C runtime's heap.
// The elements are copied and moved as bytes, so only types without
// constructors or destructors of their own fit. Growth can fail and says
// so: the caller decides what running out of memory means for it.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T>
class CPlainArray {
    static_assert(std::is_trivially_copyable<T>::value, "elements are copied as bytes");

public:
    CPlainArray() = default;
    ~CPlainArray() { std::free(m_pData); }
    CPlainArray(const CPlainArray&) = delete;
    CPlainArray& operator=(const CPlainArray&) = delete;

    size_t GetSize() const { return m_nSize; }
    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }
    T& operator[](size_t i) { return m_pData[i]; }
    const T& operator[](size_t i) const { return m_pData[i]; }

    // n elements: the first ones kept, those past the old size zero. False,
    // with the array as it was, when the memory is not there.
    bool SetSize(size_t n)
    {
        if (!Reserve(n))
            return false;
        if (n > m_nSize)
            std::memset(static_cast<void*>(m_pData + m_nSize), 0, (n - m_nSize) * sizeof(T));
        m_nSize = n;
        return true;
    }

    // v before element i (i <= size). The room doubles when it is used up.
    // False, with the array as it was, when the memory is not there.
    bool InsertAt(size_t i, const T& v)
    {
        if (m_nSize == m_nCapacity) {
            const size_t room = m_nCapacity ? 2 * m_nCapacity : 8;
            if (room < m_nCapacity || !Reserve(room))
                return false;
        }
        std::memmove(static_cast<void*>(m_pData + i + 1), m_pData + i, (m_nSize - i) * sizeof(T));
        m_pData[i] = v;
        ++m_nSize;
        return true;
    }

    void RemoveAt(size_t i)
    {
        std::memmove(static_cast<void*>(m_pData + i), m_pData + i + 1, (m_nSize - i - 1) * sizeof(T));
        --m_nSize;
    }

private:
    // Room for n elements, without changing the size.
    bool Reserve(size_t n)
    {
        if (n <= m_nCapacity)
            return true;
        if (n > static_cast<size_t>(-1) / sizeof(T))
            return false;
        void* larger = std::realloc(m_pData, n * sizeof(T));
        if (!larger)
            return false;
        m_pData = static_cast<T*>(larger);
        m_nCapacity = n;
        return true;
    }

    T* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nCapacity = 0;
};
