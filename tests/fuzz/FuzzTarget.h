#pragma once

// The two entry points of a libFuzzer target. The same files build as a replay program
// (ReplayMain.cpp) when the compiler has no libFuzzer, so the targets keep compiling and
// their seeds run as a test.

#include <cstddef>
#include <cstdint>

// The share of each work bound (setWorkShare) that the targets allow.
inline constexpr double fuzzWorkShare = 0.01;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
