/*
 * Gives the failures of the widgets their own types, so that a handler can catch a single error, a
 * group such as EEditorError, or the whole family through EWidException. The constructors hand
 * their text down the chain to std::runtime_error, which keeps it for what(). A leaf is thrown
 * without arguments and brings its own text, except where it needs details: EInvalidRangeValue
 * builds its text from the data type.
 */
#pragma once
// The widget library's exceptions: one family under EWidException, each leaf
// with its fixed message (texts verbatim, typos included).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace forms {

class EWidException : public std::runtime_error {
 public:
  // Raised by the entry fields for a data type outside 0..15.
  EWidException() : EWidException("Parameter value is invalid") {}
  explicit EWidException(const std::string& message) : std::runtime_error(message) {}
};

class ENoTimersAvailable : public EWidException {
 public:
  ENoTimersAvailable() : EWidException("No Window's timers are available") {}
};

// The inherited constructor lets the group itself be thrown with a text. Thrown without one, it
// says "Parameter value is invalid" from EWidException; the other groups that only inherit
// constructors do the same.
class EControllerError : public EWidException {
 public:
  using EWidException::EWidException;
};
class ENoControllerAssigned : public EControllerError {
 public:
  ENoControllerAssigned() : EControllerError("No Controller assigned") {}
};

class ECmdProcessorError : public EWidException {
 public:
  using EWidException::EWidException;
};
class EDuplicateCommand : public ECmdProcessorError {
 public:
  EDuplicateCommand()
      : ECmdProcessorError("Duplicate command found while adding a new command to the table") {}
};
class ETableNotFound : public ECmdProcessorError {
 public:
  ETableNotFound() : ECmdProcessorError("Command table not found or command table index out of range") {}
};

class EEntryFieldError : public EWidException {
 public:
  EEntryFieldError() : EWidException("Der Wert ist bei diesem Feldtp nicht zugelassen") {}
  explicit EEntryFieldError(const std::string& message) : EWidException(message) {}
};
class EInvalidDataType : public EEntryFieldError {
 public:
  EInvalidDataType() : EEntryFieldError("Invalid data type for this field") {}
};
class EInvalidRangeValue : public EEntryFieldError {
 public:
  // The message names the range of the data type; dates and times name the
  // masks of the default international settings.
  explicit EInvalidRangeValue(uint8_t dataType);
  // Static because the constructor calls it before the object exists. The masks matter for dates
  // and times only.
  static std::string MessageFor(uint8_t dataType, const std::string& dateMask, const std::string& timeMask);
};

class EEditorError : public EWidException {
 public:
  EEditorError(const std::string& message, int32_t errorCode)
      : EWidException(message), ErrorCode(errorCode) {}
  // The two leaves below pass 0, so a handler tells them apart by type, not by this code.
  int32_t ErrorCode;
};
class EInvalidLineOrCol : public EEditorError {
 public:
  EInvalidLineOrCol() : EEditorError("Invalid line or column", 0) {}
};
class EInvalidLineOrPara : public EEditorError {
 public:
  EInvalidLineOrPara() : EEditorError("Invalid line or paragraph index", 0) {}
};

class EViewerError : public EWidException {
 public:
  using EWidException::EWidException;
};
class ERegionTooLarge : public EViewerError {
 public:
  // The escapes are single bytes, sharp s and u umlaut in Latin-1, not UTF-8. A hex escape runs on
  // over every hex digit after it: here a space and an r end the two, but a digit or a letter from
  // a to f in that place would be swallowed.
  ERegionTooLarge() : EViewerError("Die Selektion ist zu gro\xDF f\xFCr das Clipboard (> 64K)") {}
};

class ENotebookError : public EWidException {
 public:
  using EWidException::EWidException;
};
class EInvalidPageIndex : public ENotebookError {
 public:
  EInvalidPageIndex() : ENotebookError("Invalid page index value") {}
};
class EInvalidTabFont : public ENotebookError {
 public:
  EInvalidTabFont() : ENotebookError("Invalid font. toRight oriented tabs require a True-Type font") {}
};

class ESparseArrayError : public EWidException {
 public:
  ESparseArrayError() : EWidException("Unknown sparse array error") {}
  explicit ESparseArrayError(const std::string& message) : EWidException(message) {}
};
class ESAEAtMaxSize : public ESparseArrayError {
 public:
  ESAEAtMaxSize() : ESparseArrayError("Sparse array is at the maximum size") {}
};
class ESAEOutOfBounds : public ESparseArrayError {
 public:
  ESAEOutOfBounds() : ESparseArrayError("Index is out of bounds for sparse array") {}
};

class EFixedFontError : public EWidException {
 public:
  using EWidException::EWidException;
};
class EInvalidFixedFont : public EFixedFontError {
 public:
  EInvalidFixedFont() : EFixedFontError("Invalid font assignment. Font must be a fixed font") {}
};
class EInvalidFontParam : public EFixedFontError {
 public:
  EInvalidFontParam() : EFixedFontError("Invalid font assignemnt. Font must be a TFont or TWidFixedFont") {}
};

}  // namespace forms
