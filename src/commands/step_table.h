#pragma once

#include <cstddef>
#include <initializer_list>

namespace cellgrain {

// Compile-time checks of a handler's step table: the list of its step numbers in table order,
// which a handler declares beside its enumeration so that the frame's and the rule's layouts can
// be held against it.
namespace step_table {

// Whether each step is even and greater than the one before: no two steps share a number, and
// none lies between two others out of order.
template <typename Table>
constexpr bool inOrder(const Table& table) {
    int before = 0;
    for (const int step : table) {
        if (step <= before || step % 2 != 0) return false;
        before = step;
    }
    return true;
}

// Whether `table` holds every step of `steps` but those a layout leaves out (0).
template <typename Table>
constexpr bool holdsAll(const Table& table, std::initializer_list<int> steps) {
    for (const int step : steps) {
        if (step == 0) continue;
        bool found = false;
        for (const int own : table) found = found || own == step;
        if (!found) return false;
    }
    return true;
}

// Whether the steps of `steps` but those left out (0) are the table's steps from the lowest of
// them to the highest, each once: a run of the table that no other step falls inside.
template <typename Table>
constexpr bool formARun(const Table& table, std::initializer_list<int> steps) {
    int low = 0, high = 0;
    std::size_t count = 0;
    for (const int& step : steps) {
        if (step == 0) continue;
        for (const int& other : steps) {
            if (&other < &step && other == step) return false;  // a step named twice
        }
        low = count == 0 || step < low ? step : low;
        high = count == 0 || step > high ? step : high;
        ++count;
    }
    if (!holdsAll(table, steps)) return false;
    std::size_t inside = 0;
    for (const int own : table) inside += own >= low && own <= high ? 1 : 0;
    return inside == count;
}

}  // namespace step_table

}  // namespace cellgrain
