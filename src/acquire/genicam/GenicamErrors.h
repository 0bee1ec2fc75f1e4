#pragma once
// Small helpers of the GenICam layer for Aravis's C strings and GErrors.

#include <QString>
#include <glib.h>

namespace genicam {

inline QString Text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// Takes a GError's message into `why` (when given) and frees it.
inline bool Failed(GError *&error, QString *why) {
  if (!error) return false;
  if (why) *why = Text(error->message);
  g_clear_error(&error);
  return true;
}

}  // namespace genicam
