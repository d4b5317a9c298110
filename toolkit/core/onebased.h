// A fixed array indexed from 1, as the instrument's tables are.
#pragma once

#include <array>
#include <cstddef>

namespace toolkit {

template <class T, size_t N>
class OneBased {
public:
    T& operator[](int n) { return items_.at(static_cast<size_t>(n - 1)); }
    const T& operator[](int n) const { return items_.at(static_cast<size_t>(n - 1)); }
    static constexpr int Count = static_cast<int>(N);

private:
    std::array<T, N> items_{};
};

}  // namespace toolkit
