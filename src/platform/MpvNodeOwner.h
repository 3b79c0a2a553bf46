#pragma once

#include <mpv/client.h>

#include "platform/MpvNode.h"

// Owns a node that mpv fills (mpv_get_property with MPV_FORMAT_NODE, the
// result of mpv_command_ret); only the destructor frees its contents. For the
// player wrapper only, like MpvNode.
//
//   MpvNodeOwner tracks;
//   if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, tracks.out()) >= 0) read(tracks.view());
class MpvNodeOwner {
public:
  MpvNodeOwner() = default;
  MpvNodeOwner(const MpvNodeOwner&) = delete;
  MpvNodeOwner& operator=(const MpvNodeOwner&) = delete;
  ~MpvNodeOwner() { mpv_free_node_contents(&node_); }

  // Frees what an earlier call filled in; pass the result to mpv. A call that
  // fails leaves the node empty, and freeing an empty node does nothing.
  mpv_node* out() {
    mpv_free_node_contents(&node_);
    node_ = mpv_node{};
    return &node_;
  }
  MpvNode view() const { return MpvNode(&node_); }

private:
  mpv_node node_{};
};
