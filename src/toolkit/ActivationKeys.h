#pragma once

#include <gdk/gdk.h>

// Whether `keyval` activates the focused control, as Enter and Space do a
// button's.
inline bool isActivationKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return true;
    default:
      return false;
  }
}
