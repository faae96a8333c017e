#pragma once

#include <cstddef>
#include <vector>

#include "chart/AutoGraph.h"

namespace dorvane::chart
{

// The series list, with the operations of the MFC array the owner code is written against.
// Growing it may relocate every series.
class AutoGraphArray
{
public:
    int GetSize() const noexcept { return static_cast<int>(items_.size()); }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    // New series get the initial values; a negative size empties the list.
    void SetSize(int size) { items_.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }
    int Add(const AutoGraph& g)
    {
        items_.push_back(g);
        return GetSize() - 1;
    }
    void RemoveAt(int index, int count = 1)
    {
        items_.erase(items_.begin() + index, items_.begin() + index + count);
    }
    void RemoveAll() noexcept { items_.clear(); }

    AutoGraph& operator[](int i) { return items_.at(static_cast<std::size_t>(i)); }
    const AutoGraph& operator[](int i) const { return items_.at(static_cast<std::size_t>(i)); }
    AutoGraph& ElementAt(int i) { return (*this)[i]; }
    const AutoGraph& GetAt(int i) const { return (*this)[i]; }
    AutoGraph* GetData() noexcept { return items_.data(); }

    auto begin() noexcept { return items_.begin(); }
    auto end() noexcept { return items_.end(); }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

private:
    std::vector<AutoGraph> items_;
};

} // namespace dorvane::chart
