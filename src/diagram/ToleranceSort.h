#pragma once

#include <QList>

#include <algorithm>

// The stable sort of the layout. Its "goes before" relation may be intransitive (keys
// within a tolerance count as equal), so the result depends on the exact procedure:
// insertion sort of runs of 32, runs merged pairwise, the two halves merged last.
namespace tolerance_sort_detail {

template<class T, class Before> void insertionSort(T *first, T *last, Before &before)
{
    if (first == last)
        return;
    for (T *i = first + 1; i < last; ++i) {
        T value = std::move(*i);
        if (before(value, *first)) {
            std::move_backward(first, i, i + 1);
            *first = std::move(value);
            continue;
        }
        T *j = i;
        while (before(value, *(j - 1))) {
            *j = std::move(*(j - 1));
            --j;
        }
        *j = std::move(value);
    }
}

// Merges [first, middle) and [middle, last) into out; an entry of the later run is taken
// first only when it goes before the next entry of the earlier one.
template<class T, class Before> T *merge(T *first, T *middle, T *last, T *out, Before &before)
{
    T *a = first;
    T *b = middle;
    while (a != middle && b != last) {
        if (before(*b, *a))
            *out++ = std::move(*b++);
        else
            *out++ = std::move(*a++);
    }
    out = std::move(a, middle, out);
    return std::move(b, last, out);
}

template<class T, class Before> void sortHalf(T *first, T *last, Before &before)
{
    constexpr std::ptrdiff_t run = 32;
    const std::ptrdiff_t n = last - first;
    for (T *p = first; p < last; p += run)
        insertionSort(p, std::min(p + run, last), before);
    QList<T> buffer(n);
    for (std::ptrdiff_t width = run; width < n; width *= 2) {
        T *out = buffer.data();
        for (std::ptrdiff_t start = 0; start < n; start += 2 * width) {
            T *middle = first + std::min(start + width, n);
            T *end = first + std::min(start + 2 * width, n);
            out = merge(first + start, middle, end, out, before);
        }
        std::move(buffer.begin(), buffer.end(), first);
    }
}

} // namespace tolerance_sort_detail

template<class T, class Before> void toleranceSort(QList<T> &list, Before before)
{
    using namespace tolerance_sort_detail;
    const qsizetype n = list.size();
    if (n < 2)
        return;
    T *first = list.data();
    if (n <= 32) {
        insertionSort(first, first + n, before);
        return;
    }
    T *middle = first + (n + 1) / 2;
    sortHalf(first, middle, before);
    sortHalf(middle, first + n, before);
    QList<T> buffer(n);
    merge(first, middle, first + n, buffer.data(), before);
    std::move(buffer.begin(), buffer.end(), first);
}
