/*
 * Checks the functions that turn a GError, an errno value or an HTTP status into an English
 * sentence for the user. Tables pair inputs with exact sentences, and a sweep over whole ranges of
 * codes checks only the form of the sentence. The GErrors all carry the same German message, so a
 * sentence copied from the message instead of chosen by domain and code fails in both kinds of
 * test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "platform/ErrorText.h"

namespace {

using ErrorPointer = std::unique_ptr<GError, decltype(&g_error_free)>;

// A message in another language, as GIO produces under LANG=de_DE: it must
// never reach the user.
ErrorPointer makeError(GQuark domain, int code) {
  // GLib copies the message, and the returned pointer owns the error and frees it. Callers pass
  // the raw pointer on within the same expression, for as long as the temporary lives.
  return ErrorPointer(g_error_new_literal(domain, code, "Zeitüberschreitung der Verbindung"), &g_error_free);
}

// Makes libsoup's error domain from its name alone, so the test needs no libsoup header. GLib
// gives the same quark for the same string throughout a process; the codes used with it are
// therefore plain integers.
GQuark soupSessionError() { return g_quark_from_static_string("soup-session-error-quark"); }

// Accepts text of at least two characters that starts with an ASCII capital, ends with a full stop
// and is ASCII throughout. The size is tested first because front() and back() must not be called
// on an empty string. The German message fails twice: it has no full stop and contains "ü".
bool isPlainSentence(const std::string& text) {
  if (text.size() < 2 || text.back() != '.' || !g_ascii_isupper(text.front())) return false;
  // The cast matters where char is signed: the first UTF-8 byte of "ü", 0xC3, would be -61 there
  // and never reach 0x80.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

TEST(ErrorTextTest, DomainsAndCodesGiveOurOwnSentences) {
  // Several codes share a sentence on purpose, such as host not found and host unreachable. The
  // last rows cover a code that its domain does not know and a domain that is not known at all;
  // both must give the general sentence.
  const struct {
    GQuark domain;
    int code;
    const char* sentence;
  } cases[] = {
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "The request timed out."},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The file does not exist."},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "You do not have permission to open the file."},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Could not connect to the server."},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, "A server with the specified hostname could not be found."},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, "A server with the specified hostname could not be found."},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "The Internet connection appears to be offline."},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "The network connection was lost."},
      {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, "The network connection was lost."},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, "The request was cancelled."},
      {G_IO_ERROR, G_IO_ERROR_PROXY_FAILED, "Could not connect to the proxy server."},
      {G_IO_ERROR, G_IO_ERROR_PROXY_NEED_AUTH, "The proxy server requires authentication."},
      {G_IO_ERROR, G_IO_ERROR_PROXY_AUTH_FAILED, "The proxy server requires authentication."},
      {G_IO_ERROR, G_IO_ERROR_PROXY_NOT_ALLOWED, "The proxy server refused the connection."},
      {G_IO_ERROR, G_IO_ERROR_FAILED, "An unknown error occurred."},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "A server with the specified hostname could not be found."},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE,
       "The server's hostname could not be looked up at this time."},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE,
       "A TLS error occurred and a secure connection to the server cannot be made."},
      {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS,
       "A TLS error occurred and a secure connection to the server cannot be made."},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "The certificate for this server is invalid."},
      {G_FILE_ERROR, G_FILE_ERROR_NOENT, "The file does not exist."},
      {G_FILE_ERROR, G_FILE_ERROR_ACCES, "You do not have permission to open the file."},
      {G_FILE_ERROR, G_FILE_ERROR_ISDIR, "The item is a folder, not a file."},
      {G_FILE_ERROR, G_FILE_ERROR_NOSPC, "There is not enough space on the disk."},
      {G_URI_ERROR, G_URI_ERROR_BAD_HOST, "The address is not a valid URL."},
      {soupSessionError(), 0, "The server returned a response that could not be read."},
      {soupSessionError(), 2, "Too many HTTP redirects occurred."},
      {soupSessionError(), 5, "The server redirected the request to an address that is not valid."},
      {soupSessionError(), 99, "An unknown error occurred."},
      {g_quark_from_static_string("velmora-test-unknown-domain"), 0, "An unknown error occurred."},
  };
  for (const auto& c : cases) {
    // All rows fail on the same line, so the trace adds the domain and code of the row at hand.
    SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " + std::to_string(c.code));
    EXPECT_EQ(englishErrorSentence(makeError(c.domain, c.code).get()), c.sentence);
  }
  // A missing error is valid input and gives the general sentence too.
  EXPECT_EQ(englishErrorSentence(nullptr), "An unknown error occurred.");
}

// Codes added by later GLib versions, or ones we forgot, must still read as
// a plain English sentence rather than as nothing.
TEST(ErrorTextTest, EveryCodeOfEveryDomainReadsAsAPlainSentence) {
  // Each range ends five past the highest code named here. For the resolver that is 2 + 5 = 7, so
  // codes -1 to 7 are tried, of which only 0 to 2 have names.
  const struct {
    GQuark domain;
    int lastCode;
  } domains[] = {
      {G_IO_ERROR, G_IO_ERROR_NO_SUCH_DEVICE + 5}, {G_FILE_ERROR, G_FILE_ERROR_FAILED + 5},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL + 5}, {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD + 5},
      {G_URI_ERROR, G_URI_ERROR_BAD_FRAGMENT + 5}, {soupSessionError(), 10},
  };
  for (const auto& d : domains) {
    // Starts at -1, one below the first code of the enumerations, so that values under the range
    // are covered as well.
    for (int code = -1; code <= d.lastCode; ++code) {
      const std::string sentence = englishErrorSentence(makeError(d.domain, code).get());
      EXPECT_TRUE(isPlainSentence(sentence)) << g_quark_to_string(d.domain) << " " << code << ": " << sentence;
    }
  }
}

TEST(ErrorTextTest, FileErrnoValuesGiveTheirOwnSentences) {
  // Where an errno value and a GLib file error mean the same thing, as with ENOENT and
  // G_FILE_ERROR_NOENT, the tables expect the same sentence. Zero stands for no error in errno but
  // must still give a sentence, not empty text.
  const struct {
    int error;
    const char* sentence;
  } cases[] = {
      {ENOSPC, "There is not enough space on the disk."},
      {EFBIG, "The file has reached the largest size the disk or the system allows."},
      {EROFS, "The disk is read-only."},
      {EACCES, "You do not have permission to open the file."},
      {ENOENT, "The file does not exist."},
      {EEXIST, "A file with that name already exists."},
      {EIO, "An input or output error occurred."},
      {0, "An unknown error occurred."},
  };
  for (const auto& c : cases) EXPECT_EQ(englishErrnoSentence(c.error), c.sentence) << c.error;
}

TEST(ErrorTextTest, HttpStatusesGiveOneSentencePerClassWithTheNumber) {
  // The hundreds choose the sentence: 404 and 451 both fall under 4, 500 and 503 under 5, 301
  // under 3. The remaining rows, 101, 200 and the values outside the HTTP range, 1000 and -1,
  // share the "unexpected status" sentence, and the number is printed as given, sign included.
  const struct {
    int status;
    const char* sentence;
  } cases[] = {
      {404, "The server responded with an error (HTTP 404)."},
      {400, "The server responded with an error (HTTP 400)."},
      {451, "The server responded with an error (HTTP 451)."},
      {500, "The server encountered an internal error (HTTP 500)."},
      {503, "The server encountered an internal error (HTTP 503)."},
      {301, "The server redirected the request in a way that could not be followed (HTTP 301)."},
      {101, "The server responded with an unexpected status (HTTP 101)."},
      {200, "The server responded with an unexpected status (HTTP 200)."},
      {1000, "The server responded with an unexpected status (HTTP 1000)."},
      {-1, "The server responded with an unexpected status (HTTP -1)."},
  };
  for (const auto& c : cases) EXPECT_EQ(httpStatusSentence(c.status), c.sentence) << c.status;
}
