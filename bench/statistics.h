#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace corsalba::bench {

// The middle value (the mean of the middle two for an even count); NaN for no values.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

} // namespace corsalba::bench
