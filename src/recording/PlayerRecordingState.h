#pragma once

// Where the recorder is: `idle` is the only state that takes a start;
// `preparing` while the capture and the file are set up; `recording` while
// pictures and sound are written; `stopping` until the file is finished.
enum class PlayerRecordingState { idle, preparing, recording, stopping };
