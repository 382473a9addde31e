#pragma once
// Array2D<T>: a fixed-size two-dimensional array, indexed [x, y]: dimension 0 is the width, dimension 1 the height.
//
// A handle like the other host containers: copying it shares the items, a default `Array2D` is a fresh 0 by 0
// array, `Array2D<T>(nullptr)` the null one, which throws `NullReferenceError` on use. Every index is checked and a
// bad one throws `RangeError` naming it and the array's size. Its size never changes, so a walk sees every cell once,
// with the values they hold when it reaches them.

#include <memory>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/list.h"

namespace Orrin {

namespace Detail {
[[noreturn]] void ThrowCellError(int x, int y, int width, int height);
[[noreturn]] void ThrowDimensionError(int dimension);
void CheckArraySize(long long width, long long height);
}  // namespace Detail

/// The storage behind `Array2D<T>`; an Object so that any-values and scripts can hold it. Cells are stored with y
/// varying fastest.
template <class T>
class Array2DData final : public ContainerBase {
 public:
  Array2DData(int width, int height)
      : width(width), height(height), cells(static_cast<size_t>(width) * static_cast<size_t>(height), T()) {}

  const int width;
  const int height;
  std::vector<Detail::ListItem<T>> cells;

  size_t Checked(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) Detail::ThrowCellError(x, y, width, height);
    return static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y);
  }

  int Count() const override { return static_cast<int>(cells.size()); }
  ElementType ItemType() const override { return ElementTypeOf<T>(); }
  /// Sets every cell back to its default value.
  void Clear() override { std::fill(cells.begin(), cells.end(), T()); }
  /// Keys are cell numbers, x * height + y.
  std::unique_ptr<AnyWalk> Walk() const override { return std::make_unique<CellWalk>(Ref<const Array2DData>(this)); }

 private:
  class CellWalk final : public AnyWalk {
   public:
    explicit CellWalk(Ref<const Array2DData> array) : array_(std::move(array)) {}
    bool Next(Any& key, Any& value) override {
      if (next_ >= array_->cells.size()) return false;
      key = static_cast<int64_t>(next_);
      value = ToAny<T>(array_->cells[next_++]);
      return true;
    }

   private:
    Ref<const Array2DData> array_;
    size_t next_ = 0;
  };
};

template <class T>
class Array2D {
  using Data = Array2DData<T>;

 public:
  /// A fresh 0 by 0 array.
  Array2D() : Array2D(0, 0) {}
  /// The null handle.
  Array2D(std::nullptr_t) noexcept {}
  /// `width` by `height` default values; `ArgumentError` for a negative or overlarge size.
  Array2D(int width, int height) {
    Detail::CheckArraySize(width, height);
    data_ = New<Data>(width, height);
  }

  bool IsNull() const noexcept { return !data_; }
  explicit operator bool() const noexcept { return static_cast<bool>(data_); }
  /// Identity: the same array.
  bool operator==(const Array2D& other) const noexcept { return data_ == other.data_; }

  /// The size along dimension 0 (x) or 1 (y).
  int GetLength(int dimension) const {
    if (dimension == 0) return D().width;
    if (dimension == 1) return D().height;
    Detail::ThrowDimensionError(dimension);
  }
  int Width() const { return D().width; }
  int Height() const { return D().height; }
  /// Width times height.
  int Count() const { return D().Count(); }

  /// Checked cell access; the reference stays valid as long as the array does.
  T& operator()(int x, int y) { return D().cells[D().Checked(x, y)]; }
  const T& operator()(int x, int y) const { return D().cells[D().Checked(x, y)]; }
  T Get(int x, int y) const { return (*this)(x, y); }
  void Set(int x, int y, T value) { (*this)(x, y) = std::move(value); }
  /// Sets every cell back to its default value.
  void Clear() { D().Clear(); }

  Ref<Object> AsObject() const { return data_; }
  /// The handle of an array held as an Object; null for null, `ArgumentError` for another object.
  static Array2D FromObject(const Ref<Object>& object) {
    Array2D array(nullptr);
    if (!object.Get()) return array;
    array.data_ = Cast<Data>(object);
    if (!array.data_.Get()) throw ArgumentError("wanted " + TypeName(typeid(Array2D)) + ", got another object");
    return array;
  }

 private:
  Data& D() const {
    if (!data_.Get()) Detail::ThrowNullContainer("array");
    return *data_.Get();
  }

  Ref<Data> data_;
};

}  // namespace Orrin
