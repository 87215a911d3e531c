// The small class library that the settings library's interface is written in.
//
// Callers exchange text and lists with the library in the types of an MFC-style class library:
// CString for text, CStringArray, CWordArray and the CArray template for lists, and CObject as the
// common root. These are the library's own small classes. They keep the familiar member names and
// behave the same wherever a caller can see it, including the one exception they raise: an array
// throws a CInvalidArgException* (see AfxThrowInvalidArgException) for an index or a size out of
// range. Nothing else here throws, apart from std::bad_alloc when memory runs out.
#ifndef ORVANTA_AFX_H_
#define ORVANTA_AFX_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "orvanta/export.h"
#include "orvanta/platform.h"

// The type of array sizes and indexes: signed, and as wide as a pointer.
using INT_PTR = std::intptr_t;

// The root class. It only gives its descendants a virtual destructor, so that they can be owned
// and destroyed through a CObject pointer.
class ORVANTA_API CObject {
 public:
  virtual ~CObject();

 protected:
  // Copying is left to the derived classes (a bare CObject copy would slice).
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// The base of this library's exceptions. They are thrown and caught as pointers, and the catcher
// ends each one with Delete(), never with delete:
//
//   try { ... } catch (CException* e) { e->Delete(); }
class ORVANTA_API CException : public CObject {
 public:
  // An exception made with `auto_delete` true lives on the heap and Delete() frees it; one made
  // with false is a static object that Delete() leaves alone.
  explicit CException(bool auto_delete = true);
  ~CException() override;

  // Ends a caught exception: frees it if it was made auto-deleting, otherwise does nothing.
  virtual void Delete();

 private:
  bool auto_delete_;
};

// An argument out of range: an array index or a negative array size.
class ORVANTA_API CInvalidArgException : public CException {
 public:
  explicit CInvalidArgException(bool auto_delete = true);
  ~CInvalidArgException() override;
};

// Throws a CInvalidArgException* that points to one static object, whose Delete() does nothing;
// catch it as CInvalidArgException* or CException*.
[[noreturn]] ORVANTA_API void AfxThrowInvalidArgException();

// A wide text with value semantics. It may hold any wchar_t, L'\0' included; the C-string view
// (GetString) stops at the first L'\0'. Lengths and positions are in wchar_t units. Case folding
// and white space follow the C library's current locale, as they do in MFC: in the default "C"
// locale only ASCII letters fold.
class ORVANTA_API CString {
 public:
  CString() = default;
  // The text up to its terminator; a null pointer gives the empty text. Implicit, so that
  // L"literals" go wherever a CString is expected.
  CString(const wchar_t* text);  // NOLINT(google-explicit-constructor)
  // The first `length` characters at `text`, terminators included; a null pointer or a negative
  // length gives the empty text.
  CString(const wchar_t* text, int length);
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  // Replaces the text; a null pointer empties it.
  CString& operator=(const wchar_t* text);

  // The text as a C string, valid until the next change of this object.
  operator const wchar_t*() const { return text_.c_str(); }  // NOLINT(google-explicit-constructor)
  const wchar_t* GetString() const { return text_.c_str(); }
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }

  // The character at `index`; L'\0' for an index outside 0 .. GetLength() - 1.
  wchar_t GetAt(int index) const;
  wchar_t operator[](int index) const { return GetAt(index); }

  // Appends; a null pointer appends nothing.
  CString& operator+=(const CString& text);
  CString& operator+=(const wchar_t* text);
  CString& operator+=(wchar_t c);

  // Compares character by character by code unit: negative, 0 or positive as this text sorts
  // before, equal to or after `text`. A null pointer compares as the empty text.
  int Compare(const wchar_t* text) const;
  // The same after lowering the case of both sides (towlower).
  int CompareNoCase(const wchar_t* text) const;

  // printf-style formatting with the wide meanings of the conversions: %s takes a const wchar_t*
  // (pass a CString as GetString()), %c a wchar_t, and %hs, %S, %hc, %C their narrow versions.
  // The output may be of any length. A format that is malformed, asks for %n, or that the C
  // library refuses (a narrow argument it cannot convert) gives the empty text. The arguments may
  // point into this text. Conversions may name their argument (%2$s) on Linux; on Windows, whose
  // C library does not take argument positions, such a format is refused too.
  void Format(const wchar_t* format, ...);
  // Like Format, but appends the output; on a refused format the text stays as it was.
  void AppendFormat(const wchar_t* format, ...);

  // Parts of the text. Counts and positions are clamped into the text: a negative count gives the
  // empty text, a count beyond the end takes what there is, a negative `first` counts as 0.
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // The position of the first `c` or `text` at or after `start`, or -1. A negative `start`, a
  // `start` past the end or a null `text` give -1.
  int Find(wchar_t c, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;

  // Change the case of every character in place (towupper, towlower).
  CString& MakeUpper();
  CString& MakeLower();

  // Remove leading, trailing or both white space (iswspace), or the characters in `targets`.
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();
  CString& TrimLeft(const wchar_t* targets);
  CString& TrimRight(const wchar_t* targets);
  CString& Trim(const wchar_t* targets);

 private:
  std::wstring text_;
};

// Concatenation.
ORVANTA_API CString operator+(const CString& a, const CString& b);
ORVANTA_API CString operator+(const CString& a, const wchar_t* b);
ORVANTA_API CString operator+(const wchar_t* a, const CString& b);
ORVANTA_API CString operator+(const CString& a, wchar_t b);
ORVANTA_API CString operator+(wchar_t a, const CString& b);

// Comparison in the order of Compare (case-sensitive, by code unit); the operators with the
// C string on the left and !=, <, <=, >, >= follow from these.
ORVANTA_API bool operator==(const CString& a, const CString& b);
ORVANTA_API bool operator==(const CString& a, const wchar_t* b);
ORVANTA_API std::strong_ordering operator<=>(const CString& a, const CString& b);
ORVANTA_API std::strong_ordering operator<=>(const CString& a, const wchar_t* b);

// A growable array of TYPE, with elements passed in as ARG_TYPE. The elements are contiguous.
// A reference or pointer to an element is good until the array next grows or shrinks.
//
// Every index below must lie in 0 .. GetSize() - 1 and every new size must be at least 0,
// otherwise the call throws through AfxThrowInvalidArgException and changes nothing. An array
// cannot be copied by construction or assignment; use Copy.
template <class TYPE, class ARG_TYPE = const TYPE&>
class ORVANTA_TEMPLATE_API CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  ~CArray() override = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(data_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  bool IsEmpty() const { return data_.empty(); }
  // The last index; -1 when the array is empty.
  INT_PTR GetUpperBound() const { return GetSize() - 1; }

  // Makes the array hold `new_size` elements: those below it keep their contents, new ones are
  // made by TYPE's default constructor (zero for numbers), those at or beyond it are destroyed.
  // `grow_by` is accepted for compatibility; the storage grows geometrically in any case.
  void SetSize(INT_PTR new_size, INT_PTR /*grow_by*/ = -1) {
    CheckNewSize(new_size);
    data_.resize(static_cast<std::size_t>(new_size));
  }

  const TYPE& GetAt(INT_PTR index) const { return data_[Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return data_[Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { data_[Checked(index)] = element; }
  TYPE& ElementAt(INT_PTR index) { return data_[Checked(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return data_[Checked(index)]; }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }

  // The first element, for access to all of them in a row; may be null when the array is empty.
  const TYPE* GetData() const { return data_.data(); }
  TYPE* GetData() { return data_.data(); }

  // Appends `element` (which may be one of this array's own) and returns its index.
  INT_PTR Add(ARG_TYPE element) {
    data_.push_back(element);
    return GetUpperBound();
  }

  // Appends copies of the elements of `source` and returns the index of the first of them.
  // Appending an array to itself throws.
  INT_PTR Append(const CArray& source) {
    if (&source == this) AfxThrowInvalidArgException();
    INT_PTR first = GetSize();
    data_.insert(data_.end(), source.data_.begin(), source.data_.end());
    return first;
  }

  // Makes this array a copy of `source`.
  void Copy(const CArray& source) {
    if (&source != this) data_ = source.data_;
  }

  // Sets the element at `index`, first growing the array to index + 1 elements if it is shorter
  // (the new ones in between default-made). Only a negative index throws.
  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) AfxThrowInvalidArgException();
    if (index < GetSize()) {
      data_[static_cast<std::size_t>(index)] = element;
      return;
    }
    CheckNewSize(index, 1);
    TYPE value(element);  // `element` may live in the storage that the growth moves
    data_.resize(static_cast<std::size_t>(index));
    data_.push_back(std::move(value));
  }

  // Inserts `count` copies of `element` before `index`. An index at or past the end appends
  // them at `index`, default-making the elements in between. A negative index or a count
  // below 1 throws.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count < 1) AfxThrowInvalidArgException();
    CheckNewSize(index < GetSize() ? GetSize() : index, count);
    TYPE value(element);  // as in SetAtGrow
    if (index > GetSize()) data_.resize(static_cast<std::size_t>(index));
    data_.insert(data_.begin() + index, static_cast<std::size_t>(count), value);
  }

  // Removes `count` elements from `index` on, closing the gap. Throws, removing nothing, unless
  // they all exist; a count of 0 removes nothing.
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index) {
      AfxThrowInvalidArgException();
    }
    data_.erase(data_.begin() + index, data_.begin() + index + count);
  }

  void RemoveAll() { data_.clear(); }

 private:
  std::size_t Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<std::size_t>(index);
  }

  // A negative size is an invalid argument; one beyond what storage can hold (base + extra
  // elements) is an allocation failure.
  void CheckNewSize(INT_PTR base, INT_PTR extra = 0) const {
    if (base < 0) AfxThrowInvalidArgException();
    const std::size_t limit = data_.max_size();
    const auto more = static_cast<std::size_t>(extra);
    if (more > limit || static_cast<std::size_t>(base) > limit - more) throw std::bad_alloc();
  }

  std::vector<TYPE> data_;
};

// An array of texts.
class ORVANTA_API CStringArray : public CArray<CString, const CString&> {};

// An array of 16-bit words.
class ORVANTA_API CWordArray : public CArray<WORD, WORD> {};

#endif  // ORVANTA_AFX_H_
