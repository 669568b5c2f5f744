#pragma once

#include "base/AsciiCase.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brimfold {

// A map from image names to values in which names are compared without regard to
// case: every key is stored, looked up and removed in a copy whose letters A to Z
// are lower-cased (other bytes, UTF-8 included, are left alone). Iteration order
// carries no meaning. The map owns its values.
template <class T>
class JNameToImage {
public:
  using Map = std::unordered_map<std::string, T>;

  static std::string FoldKey(std::string_view name) { return ToLowerAscii(name); }

  // The value stored under `name`, or null.
  T* Lookup(std::string_view name) {
    auto found = m_map.find(FoldKey(name));
    return found == m_map.end() ? nullptr : &found->second;
  }
  const T* Lookup(std::string_view name) const {
    auto found = m_map.find(FoldKey(name));
    return found == m_map.end() ? nullptr : &found->second;
  }
  bool Contains(std::string_view name) const { return m_map.contains(FoldKey(name)); }
  // The key as stored (lower-cased), when there is one.
  std::optional<std::string> LookupKey(std::string_view name) const {
    auto found = m_map.find(FoldKey(name));
    return found == m_map.end() ? std::nullopt : std::optional<std::string>(found->first);
  }
  // The value slot, created empty when missing.
  T& operator[](std::string_view name) { return m_map[FoldKey(name)]; }
  void SetAt(std::string_view name, T value) { m_map.insert_or_assign(FoldKey(name), std::move(value)); }
  bool RemoveKey(std::string_view name) { return m_map.erase(FoldKey(name)) > 0; }
  void RemoveAll() { m_map.clear(); }

  std::size_t GetCount() const { return m_map.size(); }
  bool IsEmpty() const { return m_map.empty(); }
  void InitHashTable(std::size_t size) { m_map.reserve(size); }

  typename Map::iterator begin() { return m_map.begin(); }
  typename Map::iterator end() { return m_map.end(); }
  typename Map::const_iterator begin() const { return m_map.begin(); }
  typename Map::const_iterator end() const { return m_map.end(); }

  friend bool operator==(const JNameToImage&, const JNameToImage&) = default;

private:
  Map m_map;
};

// A set of image names, compared without regard to case.
struct NameSetEntry {
  friend bool operator==(NameSetEntry, NameSetEntry) = default;
};
using JNameSet = JNameToImage<NameSetEntry>;

} // namespace brimfold
