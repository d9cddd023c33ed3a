// The host's truth-valued operations, as a real host's binary may return its bool: only the
// low byte of the return register is defined. These return the whole register with junk
// above that byte, so that a module which tests more than the byte gets wrong answers. This
// file must not see the interface's declarations, which say bool.
#include <climits>

#include "host_arrays.h"
#include "platform.h"

namespace {
const unsigned kJunk = 0x5a5a5a00u;
unsigned Truth(bool value) { return kJunk | (value ? 1u : 0u); }
} // namespace

extern "C" {
DLL_EXPORT unsigned mxIsDouble(const mxArray_tag *array) {
  return Truth(HostType(array) == HostClass::Double || HostType(array) == HostClass::Logical);
}
DLL_EXPORT unsigned mxIsLogical(const mxArray_tag *array) {
  return Truth(HostType(array) == HostClass::Logical);
}
DLL_EXPORT unsigned mxIsComplex(const mxArray_tag *array) { return Truth(HostIsComplex(array)); }
DLL_EXPORT unsigned mxIsSparse(const mxArray_tag *array) { return Truth(HostIsSparse(array)); }
DLL_EXPORT unsigned mxIsChar(const mxArray_tag *array) {
  return Truth(HostType(array) == HostClass::Char);
}
// A text's operations, which the host without the checks lacks too: its shape and its UTF-16
// characters.
DLL_EXPORT std::size_t mxGetM(const mxArray_tag *array) { return HostRows(array); }
DLL_EXPORT std::size_t mxGetN(const mxArray_tag *array) { return HostColumns(array); }
DLL_EXPORT const unsigned short *mxGetChars(const mxArray_tag *array) {
  return HostType(array) == HostClass::Char ? static_cast<const unsigned short *>(HostData(array))
                                            : nullptr;
}
DLL_EXPORT int mxGetNumberOfElements(const mxArray_tag *array) {
  std::size_t count = HostRows(array) * HostColumns(array);
  return count > std::size_t(INT_MAX) ? INT_MAX : int(count);
}
}
