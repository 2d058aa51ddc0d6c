#pragma once
// setenv and a copy of environ for a child must not interleave: both go through this lock.
#include <mutex>

namespace quelmo::so::posix {

std::mutex& trava_do_ambiente();

}  // namespace quelmo::so::posix
