// Tables of fixed capacity for everything the data files load. Every index that comes from a
// data file goes through the checked accessors: an index outside the table means "none" (a
// default value, or nullptr), never a read or write outside it.
#pragma once

#include <array>
#include <vector>

namespace rv {

// A list that keeps its rows in order up to its capacity; rows beyond it are counted and dropped.
template <class T, int Capacity>
class Table {
 public:
  static constexpr int kCapacity = Capacity;

  // Appends a row; false (and nothing stored) when the table is full.
  bool add(const T& row) {
    if (static_cast<int>(rows_.size()) >= Capacity) {
      ++dropped_;
      return false;
    }
    rows_.push_back(row);
    return true;
  }
  void clear() {
    rows_.clear();
    dropped_ = 0;
  }
  int count() const { return static_cast<int>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  int dropped() const { return dropped_; }
  bool valid(int i) const { return i >= 0 && i < count(); }

  const T* at(int i) const { return valid(i) ? &rows_[i] : nullptr; }
  T* at(int i) { return valid(i) ? &rows_[i] : nullptr; }
  // The row, or a default row when the index is outside the table.
  T get(int i) const { return valid(i) ? rows_[i] : T{}; }

  // Unchecked access for loops over 0 ... count() - 1.
  const T& operator[](int i) const { return rows_[i]; }
  T& operator[](int i) { return rows_[i]; }
  auto begin() { return rows_.begin(); }
  auto end() { return rows_.end(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }
  std::vector<T>& rows() { return rows_; }
  const std::vector<T>& rows() const { return rows_; }

 private:
  std::vector<T> rows_;
  int dropped_ = 0;
};

// An array addressed by position (entry n of a section's line n + 1). Reads outside give the
// default value; writes outside are ignored.
template <class T, int N>
class Slots {
 public:
  static constexpr int kSize = N;
  T get(int i) const { return (i >= 0 && i < N) ? v_[i] : T{}; }
  bool set(int i, const T& value) {
    if (i < 0 || i >= N) return false;
    v_[i] = value;
    return true;
  }
  const T* at(int i) const { return (i >= 0 && i < N) ? &v_[i] : nullptr; }
  T* at(int i) { return (i >= 0 && i < N) ? &v_[i] : nullptr; }
  void fill(const T& value) { v_.fill(value); }
  const T& operator[](int i) const { return v_[i]; }
  T& operator[](int i) { return v_[i]; }

 private:
  std::array<T, N> v_{};
};

}  // namespace rv
