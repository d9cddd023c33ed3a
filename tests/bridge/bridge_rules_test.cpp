// The bridge's rules that need no Windows, natively: the bounds each message's reader keeps
// (counts, texts, names, exact length), the bounds of a call's arrays, where the arrays lie in
// the mapping and when each side takes a mapping or the module makes one anew, and which
// Answers name the call's arrays.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "messages.h"

namespace {

// A message written whole, then changed as a row says, then read back.
template <typename Message> struct Written {
  // Out.Size counts the header too, so Payload and Size both step over it: offsets in the tests
  // below count from the payload's first byte.
  BridgeWriter Out;
  unsigned char *Payload() { return Out.Data + kBridgeHeaderBytes; }
  std::uint32_t Size() const { return Out.Size - kBridgeHeaderBytes; }
};

// The overflow check makes sure the message was written whole, so a later refusal comes from the
// reader and not from a message cut short on writing.
template <typename Message> Written<Message> Write(const Message &message) {
  Written<Message> written;
  PutFields(written.Out, message);
  EXPECT_FALSE(written.Out.Overflow);
  return written;
}

// A size_change of -1 hides the last written byte from the reader, and 1 has it told of a byte
// that was never written; the bytes themselves stay the same. The static target keeps fields from
// earlier reads, so only the returned result means anything.
template <typename Message> bool Read(Written<Message> &written, int size_change = 0) {
  static Message read;
  BridgeReader in = {written.Payload(), std::uint32_t(int(written.Size()) + size_change), 0, false};
  return GetFields(in, &read);
}

// Copied byte by byte because a length field may lie at any offset, such as 151 in the input text
// test, where a direct 32-bit store would be misaligned.
void PutWord(unsigned char *at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

// Read is the result expected of reading the message back, and Name tells in a failure which row
// it was.
struct CountRow {
  const char *Name;
  std::uint32_t Count;
  bool Read;
};

TEST(BridgeMessages, ACallCarriesAtMostItsInputs) {
  const CountRow rows[] = {{"none", 0, true},
                           {"the most", std::uint32_t(kBridgeMaxInputs), true},
                           {"one more", std::uint32_t(kBridgeMaxInputs) + 1, false}};
  for (const CountRow &row : rows) {
    // Static, so it is zeroed once and carries its fields from row to row; whatever a row varies
    // has to be set again on each pass.
    static BridgeCall call = {};
    std::strcpy(call.Command, "scopegrab");
    call.Described = row.Count;
    Written<BridgeCall> written = Write(call);
    EXPECT_EQ(Read(written), row.Read) << row.Name;
  }
}

TEST(BridgeMessages, ACallCarriesTheTextOfAnInputItDescribes) {
  struct Row {
    const char *Name;
    // TextOf counts inputs from 1, with 0 for no text: of 6 described inputs, 6 is the last and 7
    // is refused.
    std::uint32_t Described, TextOf, Length;
    bool Read;
  } rows[] = {{"no text", 6, 0, 0, true},
              {"the text of the last input", 6, 6, 8, true},
              {"the longest text", 6, 6, kBridgeMaxInputText, true},
              {"a text one longer", 6, 6, kBridgeMaxInputText + 1, false},
              {"the text of an input not described", 6, 7, 8, false}};
  for (const Row &row : rows) {
    static BridgeCall call = {};
    std::strcpy(call.Command, "scopeseries");
    call.Described = row.Described;
    call.TextOf = row.TextOf;
    // A length over the limit is written as 0 first, so that Write copies no text for it; the real
    // number is patched in below.
    call.TextLength = row.Length <= kBridgeMaxInputText ? row.Length : 0;
    std::memset(call.Text, 'x', sizeof call.Text);
    Written<BridgeCall> written = Write(call);
    // A length over the limit is written as its field says, with no more bytes behind it.
    if (row.Length > kBridgeMaxInputText) {
      const std::uint32_t input = 4 + 8 + 8; // its four flags, its elements, its first
      // The offset of the text's length: the command's length word and its 11 letters without the
      // closing zero, three words, the described inputs at 20 bytes each, and one more word. With
      // 6 inputs that is 4 + 11 + 12 + 120 + 4 = 151. A change to the field order or widths of
      // BridgeCall must be followed here.
      std::uint32_t at = 4 + sizeof "scopeseries" - 1 + 4 + 4 + 4 + row.Described * input + 4;
      PutWord(written.Payload() + at, row.Length);
    }
    EXPECT_EQ(Read(written), row.Read) << row.Name;
  }
}

TEST(BridgeMessages, SizesCarryAtMostTheArraysACallMakes) {
  const CountRow rows[] = {
      {"one", 1, true},
      {"the most", std::uint32_t(kBridgeMaxArrays), true},
      {"one more, with its bytes", std::uint32_t(kBridgeMaxArrays) + 1, false}};
  // One array on the wire is two 4-byte words and a single byte, 9 bytes, whatever padding the
  // struct has in memory.
  const std::uint32_t array_bytes = 4 + 4 + 1;
  for (const CountRow &row : rows) {
    static BridgeSizes sizes = {};
    // Held to the limit so that Write stays within Arrays; the array too many is added to the
    // written bytes instead.
    sizes.Count = row.Count <= std::uint32_t(kBridgeMaxArrays) ? row.Count : kBridgeMaxArrays;
    Written<BridgeSizes> written = Write(sizes);
    if (row.Count > sizes.Count) {
      // The count is raised and one zeroed array is appended, with Size moved on by its 9 bytes.
      // The message is then as long as its count says, so its length gives no cause to refuse it,
      // only the count.
      PutWord(written.Payload(), row.Count);
      std::memset(written.Out.Data + written.Out.Size, 0, array_bytes);
      written.Out.Size += array_bytes;
    }
    EXPECT_EQ(Read(written), row.Read) << row.Name;
  }
}

TEST(BridgeMessages, AnAnswerCarriesAtMostItsSlotsAndTexts) {
  // Each row takes one field to its limit or past it and leaves the other texts empty. The patched
  // offsets rely on that: the error's length lies at 1 + 4 = 5, and the text output's, with one
  // slot, at 1 + 6 * 4 = 25.
  struct Row {
    const char *Name;
    std::uint32_t Slots, Printed, Error, Text;
    bool Read;
  } rows[] = {{"the most slots", std::uint32_t(kBridgeMaxSlots), 0, 0, 0, true},
              {"one slot more", std::uint32_t(kBridgeMaxSlots) + 1, 0, 0, 0, false},
              {"the longest printed text", 1, kBridgeMaxText, 0, 0, true},
              {"a printed text one longer", 1, kBridgeMaxText + 1, 0, 0, false},
              {"the longest error", 1, 0, kBridgeMaxText, 0, true},
              {"an error one longer", 1, 0, kBridgeMaxText + 1, 0, false},
              {"the longest path as a text output", 1, 0, 0, kLongestPathUtf8, true},
              {"a text output one longer", 1, 0, 0, kLongestPathUtf8 + 1, false}};
  for (const Row &row : rows) {
    static BridgeAnswer answer = {};
    answer.Slots = row.Slots;
    answer.PrintedLength = row.Printed <= kBridgeMaxText ? row.Printed : 0;
    answer.ErrorLength = row.Error <= kBridgeMaxText ? row.Error : 0;
    answer.TextLength = row.Text <= kLongestPathUtf8 ? row.Text : 0;
    Written<BridgeAnswer> written = Write(answer);
    // A length over the limit is written as its field says, with no more bytes behind it.
    if (row.Printed > kBridgeMaxText) PutWord(written.Payload() + 1, row.Printed);
    if (row.Error > kBridgeMaxText) PutWord(written.Payload() + 1 + 4, row.Error);
    // The text output's length: after the flag, two empty texts, the empty identifier, the
    // slot count, one slot and the text's slot.
    if (row.Text > kLongestPathUtf8)
      PutWord(written.Payload() + 1 + 4 + 4 + 4 + 4 + 4 + 4, row.Text);
    EXPECT_EQ(Read(written), row.Read) << row.Name;
  }
}

TEST(BridgeMessages, NamesAndWarningsKeepTheirRoom) {
  struct Row {
    const char *Name;
    std::uint32_t IdLength, TextLength;
    bool Read;
  } rows[] = {{"the longest identifier", kBridgeMaxId - 1, 1, true},
              {"an identifier without room for its zero", kBridgeMaxId, 1, false},
              {"the longest warning", 1, kBridgeMaxWarning, true},
              {"a warning one longer", 1, kBridgeMaxWarning + 1, false}};
  for (const Row &row : rows) {
    static BridgeWarning warning = {};
    std::memset(warning.Id, 'x', sizeof warning.Id);
    // The zero cuts the run of x to the identifier's length. The longest is kBridgeMaxId - 1,
    // since the zero needs the last place; a longer one is written at that length and its length
    // word patched.
    warning.Id[row.IdLength < kBridgeMaxId ? row.IdLength : kBridgeMaxId - 1] = '\0';
    warning.Length = row.TextLength <= kBridgeMaxWarning ? row.TextLength : 1;
    Written<BridgeWarning> written = Write(warning);
    if (row.IdLength >= kBridgeMaxId) PutWord(written.Payload(), row.IdLength);
    // The identifier goes out as a length word and its characters, without the zero, so the
    // warning's length follows at once: at 4 + 1 = 5 for an identifier of one character.
    std::uint32_t id_bytes = 4 + (row.IdLength < kBridgeMaxId ? row.IdLength : kBridgeMaxId - 1);
    if (row.TextLength > kBridgeMaxWarning) PutWord(written.Payload() + id_bytes, row.TextLength);
    EXPECT_EQ(Read(written), row.Read) << row.Name;
  }
}

TEST(BridgeMessages, AMessageIsReadOnlyAtItsExactLength) {
  static BridgeMade made = {{7, 1 << 20}};
  // One byte short leaves the message incomplete and one byte over leaves something unread;
  // GetFields must refuse both, so it has to check where it ends as well as each field.
  for (int change : {-1, 0, 1}) {
    Written<BridgeMade> written = Write(made);
    EXPECT_EQ(Read(written, change), change == 0) << change;
  }
}

TEST(BridgeMessages, ANegativeOutputCountIsRefused) {
  static BridgeCall call = {};
  // The writer passes the negative count through as it is, so the refusal is the reader's.
  call.Nlhs = -1;
  Written<BridgeCall> written = Write(call);
  EXPECT_FALSE(Read(written));
}

TEST(BridgeArrays, ACallMakesAtMostItsArraysOfAtMostAGibibyte) {
  struct Row {
    const char *Name;
    // Made is the number of arrays the call already has, so kBridgeMaxArrays - 1 still leaves room
    // for one. At 8 bytes an element, 16384 x 8192 is exactly 2^30 bytes, and one more column adds
    // 128 KiB.
    std::uint32_t Made, Rows, Columns;
    bool Allowed;
  } rows[] = {{"the last array a call may make", kBridgeMaxArrays - 1, 1, 1, true},
              {"one array more", kBridgeMaxArrays, 1, 1, false},
              {"an array of exactly 1 GiB", 0, 16384, 8192, true},
              {"an array a column over 1 GiB", 0, 16384, 8193, false},
              {"an empty array", 0, 0, 0, true}};
  for (const Row &row : rows)
    EXPECT_EQ(BridgeArrayAllowed(row.Made, {row.Rows, row.Columns, 0}), row.Allowed) << row.Name;
}

TEST(BridgeArrays, ArraysLieOneAfterAnotherAtMultiplesOf64Bytes) {
  BridgeSizes sizes = {};
  sizes.Count = 3;
  sizes.Arrays[0] = {1, 1, 0};   // 8 bytes
  sizes.Arrays[1] = {8, 1, 0};   // 64
  sizes.Arrays[2] = {500, 2, 0}; // 8000
  // Each start is rounded up to 64: the first array ends at 8, so the second starts at 64; that
  // one ends at 128, already a multiple, so the third starts there and ends at 128 + 8000 = 8128.
  std::uint64_t offsets[kBridgeMaxArrays] = {};
  EXPECT_EQ(BridgeArraysEnd(sizes, offsets), 64u + 64u + 8000u);
  EXPECT_EQ(offsets[0], 0u);
  EXPECT_EQ(offsets[1], 64u);
  EXPECT_EQ(offsets[2], 128u);
}

TEST(BridgeMapping, TheModuleGrowsByWholeMibAndGivesBackWhatACallNoLongerNeeds) {
  const std::uint64_t mib = 1 << 20;
  struct Row {
    const char *Name;
    std::uint64_t Held, Needed;
    // False forbids giving memory back but not growing: the first call still gets its 1 MiB, while
    // 64 MiB held for a need of 1 MiB is kept.
    bool Fit;
    std::uint64_t Wanted; // 0: the mapping held is kept
  } rows[] = {{"a first call", 0, 1, false, mib},
              {"a need the mapping holds", mib, mib, true, 0},
              {"a byte more", mib, mib + 1, true, 2 * mib},
              {"a small call after a large series", 64 * mib, mib, true, mib},
              {"the folder and environment after it", 64 * mib, mib, false, 0},
              {"a mapping of 16 MiB is kept", 16 * mib, mib, true, 0},
              {"a need of a quarter is kept", 20 * mib, 5 * mib, true, 0},
              {"a need under a quarter is not", 20 * mib, 4 * mib, true, 4 * mib}};
  // A need above what is held is rounded up to whole MiB, so 1 MiB and a byte wants 2. Shrinking
  // takes more than 16 MiB held and a need below a quarter of it: of 20 MiB, 5 is exactly a
  // quarter and keeps the mapping, 4 gets a new one of 4 MiB.
  for (const Row &row : rows)
    EXPECT_EQ(BridgeMappingWanted(row.Held, row.Needed, row.Fit), row.Wanted) << row.Name;
}

TEST(BridgeMapping, TheBridgeMapsAtMostTwoOfTheLargestArrays) {
  EXPECT_TRUE(BridgeMappable(2 * kBridgeMaxArrayBytes));
  EXPECT_FALSE(BridgeMappable(2 * kBridgeMaxArrayBytes + 1));
}

TEST(BridgeAnswers, EachSlotNamesAnArrayOfTheCallOrNoneAndNoneTwice) {
  const std::int32_t none = kBridgeNoArray;
  struct Row {
    const char *Name;
    std::uint8_t Failed;
    std::uint32_t Slots;
    std::int32_t Given[3];
    // These are slot numbers, unlike Given, which holds array numbers. The slot named must be
    // within range and have no array in Given, and the two may not share one.
    std::int32_t TextSlot, TruthSlot;
    bool Holds;
  } rows[] = {
      {"each slot its array", 0, 3, {0, 1, 2}, none, none, true},
      {"a slot left empty", 0, 3, {0, none, 1}, none, none, true},
      {"an array never made", 0, 3, {0, 1, 3}, none, none, false},
      {"a negative array", 0, 3, {0, 1, -2}, none, none, false},
      {"one array twice", 0, 3, {0, 1, 0}, none, none, false},
      {"fewer slots than the host gives", 0, 2, {0, 1, 2}, none, none, false},
      {"a failed call's slots unread", 1, 0, {9, 9, 9}, 7, 7, true},
      {"a text and a truth value in slots of their own", 0, 3, {none, none, none}, 0, 1, true},
      {"a text beside an array", 0, 3, {0, none, none}, 2, none, true},
      {"a text in an array's slot", 0, 3, {0, none, none}, 0, none, false},
      {"a truth value in an array's slot", 0, 3, {none, 0, none}, none, 1, false},
      {"a text and a truth value in one slot", 0, 3, {none, none, none}, 1, 1, false},
      {"a text past the slots", 0, 3, {none, none, none}, 3, none, false},
      {"a truth value in a negative slot", 0, 3, {none, none, none}, none, -2, false}};
  for (const Row &row : rows) {
    static BridgeAnswer answer = {};
    // A failed answer holds whatever its slots say: the row with arrays 9 and slots 7, all out of
    // range, is accepted.
    answer.Failed = row.Failed;
    answer.Slots = row.Slots;
    std::memcpy(answer.Given, row.Given, sizeof row.Given);
    answer.TextSlot = row.TextSlot;
    answer.TruthSlot = row.TruthSlot;
    // With three arrays and three slots the valid numbers are 0 to 2, so 3 is the first refused
    // for either; an answer with only 2 slots is refused too.
    EXPECT_EQ(BridgeAnswerHolds(answer, 3, 3), row.Holds) << row.Name;
  }
}

} // namespace
