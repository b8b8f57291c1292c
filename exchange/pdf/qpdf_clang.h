// SPDX-License-Identifier: Apache-2.0
// Lets clang (14) compile qpdf 11.3's headers as C++20. JSON.hh holds a
// std::vector<JSON> in a class nested in JSON, whose destructor is defined
// while JSON is still incomplete. In C++20 vector's destructor is constexpr,
// and clang instantiates it there, with JSON incomplete, and stops (g++
// waits until the end of the file). Declared first as an explicit
// specialization, the destructor of std::vector<JSON> is not instantiated
// there; it is defined here once JSON is complete, doing what the library's
// own does. Force-included, by clang only, into the files of this folder.
// (qpdf 11.5 moved the nested class out of JSON; then this can go.)
#pragma once
#if defined(__clang__) && __cplusplus >= 202002L
#include <vector>

class JSON;
template <>
constexpr std::vector<JSON>::~vector() noexcept;

#include <qpdf/JSON.hh>

// Destroys the elements; the base class then frees their storage.
template <>
constexpr std::vector<JSON>::~vector() noexcept {
  clear();
}
#endif
