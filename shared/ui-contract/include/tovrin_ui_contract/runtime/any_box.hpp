#pragma once
// One owned value of any type, kept with its type identity: the runtime's stores of values whose
// type only their writer knows (the last value of an input kind, measure keys, memory entries).
// Two boxes are equal when both are empty, or when they hold values of one type that the type's own
// `==` finds equal; values of different types never compare equal.

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime {

class AnyBox {
 public:
  AnyBox() = default;

  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, AnyBox>)
  static AnyBox of(T&& value) {
    AnyBox box;
    box.model_ = std::make_unique<Model<std::remove_cvref_t<T>>>(std::forward<T>(value));
    return box;
  }

  bool has_value() const { return model_ != nullptr; }
  // The held value's type; an empty `TypeId` when empty.
  type_id::TypeId type() const { return model_ ? model_->type : type_id::TypeId{}; }

  template <class T>
  bool holds() const {
    return model_ && same_type(model_->type, type_id::of<T>());
  }
  // Null unless the box holds exactly a T.
  template <class T>
  T* get() {
    return holds<T>() ? &static_cast<Model<T>*>(model_.get())->value : nullptr;
  }
  template <class T>
  const T* get() const {
    return holds<T>() ? &static_cast<const Model<T>*>(model_.get())->value : nullptr;
  }

  // Stores the value: assigned in place when the box already holds a T, so an unchanged type
  // allocates nothing; otherwise the old value is dropped and a new one boxed.
  template <class T>
  std::remove_cvref_t<T>& set(T&& value) {
    using V = std::remove_cvref_t<T>;
    if (V* held = get<V>()) {
      *held = std::forward<T>(value);
      return *held;
    }
    *this = of(std::forward<T>(value));
    return static_cast<Model<V>*>(model_.get())->value;
  }

  void reset() { model_.reset(); }

  friend bool operator==(const AnyBox& a, const AnyBox& b) {
    if (!a.model_ || !b.model_) return !a.model_ && !b.model_;
    return same_type(a.model_->type, b.model_->type) && a.model_->equals(*b.model_);
  }

 private:
  struct Base {
    type_id::TypeId type;
    explicit Base(type_id::TypeId t) : type(t) {}
    virtual ~Base() = default;
    // Called only with a model of the same type.
    virtual bool equals(const Base& other) const = 0;
  };
  template <class T>
  struct Model final : Base {
    T value;
    template <class U>
    explicit Model(U&& v) : Base(type_id::of<T>()), value(std::forward<U>(v)) {}
    bool equals(const Base& other) const override {
      if constexpr (std::equality_comparable<T>) {
        return value == static_cast<const Model&>(other).value;
      } else {
        return false;  // a value without `==` is never shown equal
      }
    }
  };

  static bool same_type(const type_id::TypeId& a, const type_id::TypeId& b) {
    if (a != b) return false;
#ifndef NDEBUG
    type_id::check_distinct(a, b);
#endif
    return true;
  }

  std::unique_ptr<Base> model_;
};

}  // namespace tovrin_ui_contract::runtime
