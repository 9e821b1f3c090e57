#pragma once
// Root of the system's polymorphic objects, so that "any object" parameters can be checked
// by class (ReadInto targets, shared dependencies, list entries).

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  // Destructors may raise (reference-counted objects report such failures, see Release).
  virtual ~TObject() noexcept(false) = default;
};
