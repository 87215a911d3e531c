// The root class and the exceptions of the class library.
#include "orvanta/afx.h"

// Defined here, out of line, so that the vtables and type information of these classes live in
// the library: a caller's catch (CException*) must match what the library throws.
CObject::~CObject() = default;

CException::CException(bool auto_delete) : auto_delete_(auto_delete) {}

CException::~CException() = default;

void CException::Delete() {
  if (auto_delete_) delete this;
}

CInvalidArgException::CInvalidArgException(bool auto_delete) : CException(auto_delete) {}

CInvalidArgException::~CInvalidArgException() = default;

void AfxThrowInvalidArgException() {
  // One static object serves every throw, so raising it never allocates.
  static CInvalidArgException instance(false);
  throw &instance;
}
