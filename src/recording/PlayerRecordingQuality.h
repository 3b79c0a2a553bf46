#pragma once

// The quality chosen in the recording menu: `normal` records the capture area
// at its pixel size on screen, `hd` scales it to fit 1920 × 1080 (1080 × 1920
// for a portrait area).
enum class PlayerRecordingQuality { normal, hd };
