#pragma once

#include <algorithm>
#include <vector>

// The middle of the measured values (the upper one of the two middles of an even count).
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
