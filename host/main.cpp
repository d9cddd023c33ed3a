// The minimal host's command line, the same on every platform:
//   mexhost MODULE NLHS [ARG...]    one call with NLHS outputs
//   mexhost MODULE --script FILE    calls and settings from FILE ("-" for standard input):
//                                   "call NLHS [ARG...]", "set NAME VALUE", "unset NAME",
//                                   "clear" (the module, as "clear mex" does; the next call
//                                   loads it again), "cd FOLDER" (the current folder; a
//                                   folder it cannot enter is said on standard error),
//                                   "interrupt MS" (the interrupt flag of libut.dll goes up
//                                   MS milliseconds on, as on a Ctrl-C), "octave-interrupt
//                                   MS" (the same of the stand-in for Octave's flag, with
//                                   MEXHOST_OCTAVE_FLAG=1), "warning off ID" and "warning on
//                                   ID" (as warning('off', ID) does)
// An ARG is a number or a comma-separated list (a row vector), "[]", or CLASS:VALUES with CLASS
// one of double single char logical int8 uint16 complex sparse cell struct handle, and
// "empty:RxC" for an empty double array of that shape; char:TEXT is TEXT in UTF-8 (on
// Windows too: the command line is read as UTF-16), made a MATLAB char row of UTF-16. For each
// call it prints what the module printed, its error and its identifier, each output slot (its
// shape and values, a text as "char" and its bytes quoted, a logical after "logical"; with
// MEXHOST_SHAPES_ONLY=1 its shape alone), whether the driver library is still loaded and,
// where the host has loaded the libut.dll beside it, whether its interrupt flag is up. A
// warning comes as "warning: ID TEXT" when the module has the host draw, else before the
// call's lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mex_host.h"

namespace {

// The libut.dll beside the host, as the script reaches it; null where the host has none.
struct Interrupts {
  unsigned (*IsPending)();
  void (*RaiseAfter)(unsigned);
};
Interrupts interrupts = {nullptr, nullptr};
void (*raise_octave_after)(unsigned) = nullptr;

std::string Quote(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + char(c);
    else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else
      out += char(c);
  }
  return out + "\"";
}

std::vector<double> Numbers(const std::string &list) {
  std::vector<double> values;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ','))
    values.push_back(std::strtod(item.c_str(), nullptr));
  return values;
}

// The UTF-16 characters of a UTF-8 text, as MATLAB keeps a char array; a byte that starts no
// UTF-8 sequence stands for itself, as Latin-1.
std::vector<unsigned short> Utf16(const std::string &text) {
  std::vector<unsigned short> units;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int more = c >= 0xf8 ? 0 : c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    unsigned long code = more == 0 ? c : c & (0x3f >> more);
    bool whole = more > 0 && i + more < text.size();
    for (int k = 1; whole && k <= more; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (!whole) {
      units.push_back(c);
      ++i;
      continue;
    }
    for (int k = 1; k <= more; ++k)
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    i += more + 1;
    if (code >= 0x10000) {
      units.push_back(static_cast<unsigned short>(0xd800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<unsigned short>(0xdc00 + ((code - 0x10000) & 0x3ff)));
    } else {
      units.push_back(static_cast<unsigned short>(code));
    }
  }
  return units;
}

mxArray *ParseArg(const std::string &arg) {
  if (arg == "[]") return HostCreateArray(HostClass::Double, 0, 0);
  std::size_t colon = arg.find(':');
  std::string type = colon == std::string::npos ? "double" : arg.substr(0, colon);
  std::string values = colon == std::string::npos ? arg : arg.substr(colon + 1);
  if (type == "empty") {
    unsigned long rows = std::strtoul(values.c_str(), nullptr, 10);
    std::size_t x = values.find('x');
    unsigned long columns =
        x == std::string::npos ? 0 : std::strtoul(values.c_str() + x + 1, nullptr, 10);
    return HostCreateArray(HostClass::Double, rows, columns);
  }
  if (type == "char") {
    std::vector<unsigned short> units = Utf16(values);
    mxArray *array = HostCreateArray(HostClass::Char, 1, units.size());
    auto *chars = static_cast<unsigned short *>(HostData(array));
    for (std::size_t i = 0; i < units.size(); ++i)
      chars[i] = units[i];
    return array;
  }
  if (type == "cell") return HostCreateArray(HostClass::Cell, 1, 1);
  if (type == "struct") return HostCreateArray(HostClass::Struct, 1, 1);
  if (type == "handle") return HostCreateArray(HostClass::FunctionHandle, 1, 1);
  if (type == "sparse") return HostCreateArray(HostClass::Double, 1, 1, false, true);
  std::vector<double> numbers = Numbers(values);
  HostClass kind = type == "single"    ? HostClass::Single
                   : type == "logical" ? HostClass::Logical
                   : type == "int8"    ? HostClass::Int8
                   : type == "uint16"  ? HostClass::Uint16
                                       : HostClass::Double;
  mxArray *array = HostCreateArray(kind, 1, numbers.size(), type == "complex");
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    switch (kind) {
    case HostClass::Single: static_cast<float *>(HostData(array))[i] = float(numbers[i]); break;
    case HostClass::Logical: static_cast<double *>(HostData(array))[i] = numbers[i] != 0; break;
    case HostClass::Int8:
      static_cast<signed char *>(HostData(array))[i] = (signed char)numbers[i];
      break;
    case HostClass::Uint16:
      static_cast<unsigned short *>(HostData(array))[i] = (unsigned short)numbers[i];
      break;
    default: static_cast<double *>(HostData(array))[i] = numbers[i]; break;
    }
  }
  return array;
}

// NLHS as the command line gives it: a whole number of output slots from 0 to kMaxOutputs.
const int kMaxOutputs = 64;
bool ParseNlhs(const std::string &text, int *nlhs) {
  char *end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > kMaxOutputs) {
    std::fprintf(stderr, "mexhost: NLHS must be a whole number from 0 to %d, not %s\n", kMaxOutputs,
                 text.c_str());
    return false;
  }
  *nlhs = int(value);
  return true;
}

bool Call(MexFunction function, int nlhs, const std::vector<std::string> &args) {
  std::vector<mxArray *> made;
  for (const std::string &arg : args) {
    mxArray *array = ParseArg(arg);
    if (!array) {
      std::fprintf(stderr, "mexhost: cannot make the array %s\n", arg.c_str());
      for (mxArray *done : made)
        HostDestroyArray(done);
      return false;
    }
    made.push_back(array);
  }
  std::vector<const mxArray *> inputs(made.begin(), made.end());
  HostCallResult result = HostCall(function, nlhs, inputs);
  // MEXHOST_SHAPES_ONLY=1 leaves out the outputs' values, for timing many calls.
  char setting[4];
  bool shapes_only = GetEnvironmentVariableA("MEXHOST_SHAPES_ONLY", setting, sizeof setting) == 1 &&
                     setting[0] == '1';
  std::printf("printed: %s\n", Quote(result.Printed).c_str());
  std::printf("error: %s\n", result.Failed ? Quote(result.Error).c_str() : "none");
  std::printf("identifier: %s\n", result.Identifier.empty() ? "none" : result.Identifier.c_str());
  for (std::size_t i = 0; i < result.Outputs.size(); ++i) {
    const mxArray *out = result.Outputs[i];
    if (!out) {
      std::printf("out%zu: none\n", i + 1);
      continue;
    }
    std::printf("out%zu: %zux%zu", i + 1, HostRows(out), HostColumns(out));
    // A text as its bytes, quoted; a logical as "logical" and its values.
    if (HostType(out) == HostClass::Char) {
      std::string text;
      const auto *chars = static_cast<const unsigned short *>(HostData(out));
      for (std::size_t k = 0; k < HostRows(out) * HostColumns(out); ++k)
        text += char(chars[k]);
      std::printf(" char %s\n", Quote(text).c_str());
      continue;
    }
    if (HostType(out) == HostClass::Logical) std::printf(" logical");
    const double *data = mxGetPr(out);
    for (std::size_t k = 0; k < HostRows(out) * HostColumns(out) && !shapes_only; ++k)
      std::printf(" %.17g", data[k]);
    std::printf("\n");
  }
  std::printf("driver: %s\n", HostLibraryLoaded("qv5_m.dll") ? "loaded" : "released");
  std::printf("slots: %s\n", result.SlotsOverrun ? "overrun" : "kept");
  // A flag left raised counts too: on ordinary inputs only a driver's can be.
  std::printf("fpu: %s\n", result.FloatingPointChanged || result.FlagsRaised ? "changed" : "kept");
  if (interrupts.IsPending)
    std::printf("interrupt: %s\n", (interrupts.IsPending() & 0xff) ? "pending" : "none");
  std::printf("end\n");
  std::fflush(stdout);
  HostReleaseOutputs(result);
  for (mxArray *array : made)
    HostDestroyArray(array);
  return true;
}

// The module of the command line, loaded until it is cleared.
struct Module {
  std::string Path;
  HMODULE Handle;
  MexFunction Function;
};

bool Load(Module &module) {
  std::string why;
  module.Function = HostLoadModule(module.Path.c_str(), &module.Handle, &why);
  if (!module.Function) std::fprintf(stderr, "mexhost: %s\n", why.c_str());
  return module.Function != nullptr;
}

void Clear(Module &module) {
  if (module.Function) HostClearModule(module.Handle);
  module.Function = nullptr;
}

int RunScript(Module &module, std::istream &in) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string verb, name, value;
    words >> verb;
    if (verb == "call") {
      std::string count;
      int nlhs = 0;
      words >> count;
      if (!ParseNlhs(count, &nlhs)) return 2;
      std::vector<std::string> args;
      for (std::string arg; words >> arg;)
        args.push_back(arg);
      if (!module.Function && !Load(module)) return 2;
      if (!Call(module.Function, nlhs, args)) return 2;
    } else if (verb == "set") {
      words >> name;
      std::getline(words >> std::ws, value);
      SetEnvironmentVariableA(name.c_str(), value.c_str());
    } else if (verb == "clear") {
      Clear(module);
    } else if (verb == "cd") {
      std::getline(words >> std::ws, value);
      if (!SetCurrentDirectoryA(value.c_str()))
        std::fprintf(stderr, "mexhost: cannot enter %s\n", value.c_str());
    } else if (verb == "interrupt") {
      unsigned long milliseconds = 0;
      words >> milliseconds;
      if (interrupts.RaiseAfter) interrupts.RaiseAfter(unsigned(milliseconds));
    } else if (verb == "warning") {
      words >> value >> name;
      if ((value != "off" && value != "on") || name.empty()) {
        std::fprintf(stderr, "mexhost: unknown line: %s\n", line.c_str());
        return 2;
      }
      HostSetWarning(name, value == "on");
    } else if (verb == "octave-interrupt") {
      unsigned long milliseconds = 0;
      words >> milliseconds;
      if (raise_octave_after) raise_octave_after(unsigned(milliseconds));
    } else if (verb == "unset") {
      words >> name;
      SetEnvironmentVariableA(name.c_str(), nullptr);
    } else if (!verb.empty() && verb[0] != '#') {
      std::fprintf(stderr, "mexhost: unknown line: %s\n", line.c_str());
      return 2;
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mexhost MODULE NLHS [ARG...] | mexhost MODULE --script FILE\n");
    return 2;
  }
  if (HMODULE ut = HostLoadInterruptLibrary()) {
    interrupts.IsPending = reinterpret_cast<unsigned (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(ut, "utIsInterruptPending")));
    interrupts.RaiseAfter = reinterpret_cast<void (*)(unsigned)>(
        reinterpret_cast<void (*)()>(GetProcAddress(ut, "mexhostRaiseInterruptAfter")));
  }
  if (HMODULE octave = HostLoadOctaveFlag())
    raise_octave_after = reinterpret_cast<void (*)(unsigned)>(
        reinterpret_cast<void (*)()>(GetProcAddress(octave, "mexhostRaiseOctaveInterruptAfter")));
  Module module = {HostModulePath(argv), nullptr, nullptr};
  if (!Load(module)) return 2;
  int status = 0;
  if (std::strcmp(argv[2], "--script") == 0) {
    if (argc < 4 || std::strcmp(argv[3], "-") == 0) {
      status = RunScript(module, std::cin);
    } else {
      std::ifstream file(argv[3]);
      if (!file) {
        std::fprintf(stderr, "mexhost: cannot read %s\n", argv[3]);
        return 2;
      }
      status = RunScript(module, file);
    }
  } else {
    int nlhs = 0;
    if (!ParseNlhs(argv[2], &nlhs) || !Call(module.Function, nlhs, HostArguments(argc, argv, 3)))
      status = 2;
  }
  Clear(module);
  return status;
}
