// The minimal host's arrays, without the extension interface's declarations: the host's
// truth-valued operations are defined against this alone (see truth_values.cpp).
#pragma once

#include <cstddef>

struct mxArray_tag;

// Logical is R11's: a double array with a flag, which mxIsDouble accepts.
enum class HostClass { Double, Single, Char, Logical, Int8, Uint16, Cell, Struct, FunctionHandle };

HostClass HostType(const mxArray_tag *array);
bool HostIsComplex(const mxArray_tag *array);
bool HostIsSparse(const mxArray_tag *array);
std::size_t HostRows(const mxArray_tag *array);
std::size_t HostColumns(const mxArray_tag *array);
void *HostData(const mxArray_tag *array);
