/*
 * Turns run-time error numbers into thrown exceptions with readable text. Callers go through
 * Raise, which takes the caller's description or asks ErrorDescription for the standard one, then
 * throws a VbError holding number, text and source. ErrorDescription reads a constant table that
 * is built once and shared by later calls, so no state here changes after that first use.
 */
#include "runtime/vb_error.h"

#include <unordered_map>

namespace velto::runtime {
namespace {

const std::unordered_map<std::int32_t, const char*>& DescriptionTable() {
  // A function-local static is built at the first call, so an error raised while other globals are
  // still being set up finds the table ready. Its values point at string literals, which live as
  // long as the program. Keep the keys unique: of two entries with one number the map would hold
  // just one.
  static const std::unordered_map<std::int32_t, const char*> table = {
      {3, "Return without GoSub"},
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {10, "This array is fixed or temporarily locked"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {16, "Expression too complex"},
      {17, "Can't perform requested operation"},
      {18, "User interrupt occurred"},
      {20, "Resume without error"},
      {28, "Out of stack space"},
      {35, "Sub or Function not defined"},
      {47, "Too many DLL application clients"},
      {48, "Error in loading DLL"},
      {49, "Bad DLL calling convention"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {74, "Can't rename with different drive"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {91, "Object variable or With block variable not set"},
      {92, "For loop not initialized"},
      {93, "Invalid pattern string"},
      {94, "Invalid use of Null"},
      {340, "Control array element does not exist"},
      {360, "Object already loaded"},
      {364, "Object was unloaded"},
      {380, "Invalid property value"},
      {381, "Invalid property array index"},
      {424, "Object required"},
      {429, "ActiveX component can't create object"},
      {438, "Object doesn't support this property or method"},
      {440, "Automation error"},
      {449, "Argument not optional"},
      {450, "Wrong number of arguments or invalid property assignment"},
      {451, "Property let procedure not defined and property get procedure did not return an object"},
      {452, "Invalid ordinal"},
      {453, "Specified DLL function not found"},
      {457, "This key is already associated with an element of this collection"},
      {458, "Variable uses an Automation type not supported in Visual Basic"},
      {459, "Object or class does not support the set of events"},
      {460, "Invalid clipboard format"},
      {461, "Method or data member not found"},
      {462, "The remote server machine does not exist or is unavailable"},
      {463, "Class not registered on local machine"},
  };
  return table;
}

}  // namespace

// The base class is initialized first and copies the description for what(), so the later move
// into description_ leaves both texts intact.
VbError::VbError(std::int32_t number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

std::string ErrorDescription(std::int32_t number) {
  const auto& table = DescriptionTable();
  auto it = table.find(number);
  if (it != table.end()) return it->second;
  // Numbers missing from the table end here, 1000 for example, so the result is never empty.
  return "Application-defined or object-defined error";
}

void Raise(std::int32_t number, std::string_view description, std::string_view source) {
  // An empty description counts as not given: Raise(53) carries "File not found", while Raise(53,
  // "No log yet") keeps the caller's words.
  std::string text = description.empty() ? ErrorDescription(number) : std::string(description);
  throw VbError(number, std::move(text), std::string(source));
}

}  // namespace velto::runtime
