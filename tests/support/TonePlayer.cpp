/*
 * Ties an ffmpeg process to the object's lifetime: the constructor spawns it and the destructor
 * ends it.
 */
#include "support/TonePlayer.h"

#include <string>

#include <glib.h>

#include "support/PrivatePulseServer.h"

TonePlayer::TonePlayer(int frequency, double seconds) {
  // g_ascii_dtostr writes a decimal point in any locale, so 1.5 reaches ffmpeg as "1.5" and not
  // "1,5".
  char duration[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_dtostr(duration, sizeof duration, seconds);
  player_ = spawnQuietly({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                   "sine=frequency=" + std::to_string(frequency) + ":sample_rate=48000", "-t", duration, "-f",
                   "pulse", "default"},
                  nullptr);
}

TonePlayer::~TonePlayer() { endProcess(player_); }
