#pragma once

#include <cstddef>
#include <vector>

#include "chart/AutoGraph.h"

// The series list, with the operations of the MFC array the owner code is written against.
// Growing it may relocate every series.
class CAutoGraphArray
{
public:
    int GetSize() const noexcept { return static_cast<int>(m_items.size()); }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return m_items.empty(); }
    // New series get the initial values; a negative size empties the list.
    void SetSize(int size) { m_items.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }
    int Add(const CAutoGraph& g)
    {
        m_items.push_back(g);
        return GetSize() - 1;
    }
    void RemoveAt(int index, int count = 1)
    {
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() noexcept { m_items.clear(); }

    CAutoGraph& operator[](int i) { return m_items.at(static_cast<std::size_t>(i)); }
    const CAutoGraph& operator[](int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    CAutoGraph& ElementAt(int i) { return (*this)[i]; }
    const CAutoGraph& GetAt(int i) const { return (*this)[i]; }
    CAutoGraph* GetData() noexcept { return m_items.data(); }

    auto begin() noexcept { return m_items.begin(); }
    auto end() noexcept { return m_items.end(); }
    auto begin() const noexcept { return m_items.begin(); }
    auto end() const noexcept { return m_items.end(); }

private:
    std::vector<CAutoGraph> m_items;
};
