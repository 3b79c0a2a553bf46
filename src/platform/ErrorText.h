#pragma once

#include <string>

#include <glib.h>

// English sentences for errors the user may see. GLib and GIO translate their
// own messages by the process's language settings, so error->message is never
// shown; the domain and code pick one of our sentences instead.

// One sentence ending with a full stop; "An unknown error occurred." for a
// null error or one we have no sentence for.
std::string englishErrorSentence(const GError* error);

// The sentence for a file operation that failed with the errno value
// `error`, such as "There is not enough space on the disk." for ENOSPC.
std::string englishErrnoSentence(int error);

// A sentence for an HTTP status outside 2xx, naming the number, such as
// "The server responded with an error (HTTP 404)."
std::string httpStatusSentence(int status);
