#pragma once
// Root of the system's polymorphic objects, so that "any object" parameters can be checked
// by class (ReadInto targets, shared dependencies, list entries).

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};
