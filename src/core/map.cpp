/*
 * Hashes and compares text keys byte by byte without regard to ASCII case, folding as it reads, so
 * the keys themselves are never rewritten.
 */
#include "core/map.h"

#include <cstdint>

namespace Orrin {

namespace {

// Bytes outside 'A' to 'Z' pass unchanged, so in UTF-8 "É" and "é" remain different keys.
constexpr unsigned char Folded(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

size_t IgnoreCaseKeys::Hash::operator()(const std::string& key) const noexcept {
  // FNV-1a over the folded bytes: equal keys under `Equal` hash alike.
  constexpr uint64_t kOffset = 14695981039346656037ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t hash = kOffset;
  for (char c : key) hash = (hash ^ Folded(c)) * kPrime;
  return static_cast<size_t>(hash);
}

bool IgnoreCaseKeys::Equal::operator()(const std::string& left, const std::string& right) const noexcept {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i)
    if (Folded(left[i]) != Folded(right[i])) return false;
  return true;
}

}  // namespace Orrin
