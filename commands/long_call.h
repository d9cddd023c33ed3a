// What a long call says of itself: the warning before its records and how far it has come
// between them. Only texts from numbers, so that their figures can be tested alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A call whose records take longer than this in all says so before it waits.
const double kLongCallSeconds = 10;
// How long a long call goes at least between two words of how far it has come; it can say
// so only between records, so a single record says nothing until it ends.
const std::uint32_t kProgressMs = 10000;

// SECONDS as the warning and the progress say it: whole seconds below two minutes, whole
// minutes below two hours, hours to a tenth from then on.
inline void SaySpan(double seconds, char *text, std::size_t size) {
  if (seconds < 120)
    std::snprintf(text, size, "%.0f s", seconds);
  else if (seconds < 7200)
    std::snprintf(text, size, "%.0f minutes", seconds / 60);
  else
    std::snprintf(text, size, "%.1f hours", seconds / 3600);
}

// The warning of a call of RECORDS records of LENGTH samples each at RATE Hz, the rate the
// instrument took, and what Ctrl-C can do; false, and no text, for a call that is not long.
inline bool SayLongCall(std::uint32_t records, std::uint16_t length, std::uint32_t rate, char *text,
                        std::size_t size) {
  if (rate == 0) return false; // a rate the driver refuses
  double seconds = double(records) * length / rate;
  if (!(seconds > kLongCallSeconds)) return false;
  char span[32];
  SaySpan(seconds, span, sizeof span);
  std::snprintf(text, size,
                "this call takes about %s (%u record%s of %u samples at %u Hz); Ctrl-C stops it "
                "after the record in progress, with no output",
                span, unsigned(records), records == 1 ? "" : "s", unsigned(length), unsigned(rate));
  return true;
}

// How far a long call has come: DONE of its RECORDS taken ELAPSED_MS after the first began,
// and the time left at the pace so far.
inline void SayProgress(std::uint32_t done, std::uint32_t records, std::uint32_t elapsed_ms,
                        char *text, std::size_t size) {
  char span[32];
  SaySpan(double(elapsed_ms) / 1000 / done * (records - done), span, sizeof span);
  std::snprintf(text, size, "%u of %u records taken, about %s left", unsigned(done),
                unsigned(records), span);
}
