/*
 * Turns GLib, GIO, libsoup, errno and HTTP error codes into fixed English sentences. A GError is
 * sorted first by its domain, because the same number means different things in different domains,
 * and then by a switch over that domain's codes. An errno value is mapped to a GLib file error, so
 * it shares the table of file errors. An HTTP status is sorted by its range and its number goes
 * into the text. A code without an entry still gets a general sentence, and nothing is remembered
 * between calls.
 */
#include "platform/ErrorText.h"

#include <cerrno>
#include <charconv>
#include <string_view>

#include <gio/gio.h>

namespace {

// These are string literals, which live as long as the program, so the tables can return bare
// pointers; the public functions copy them into a std::string.
constexpr const char* unknown = "An unknown error occurred.";
constexpr const char* timedOut = "The request timed out.";
constexpr const char* cancelled = "The request was cancelled.";
constexpr const char* fileMissing = "The file does not exist.";
constexpr const char* permissionDenied = "You do not have permission to open the file.";
constexpr const char* alreadyExists = "A file with that name already exists.";
constexpr const char* isFolder = "The item is a folder, not a file.";
constexpr const char* notFolder = "The item is not a folder.";
constexpr const char* nameTooLong = "The file name is too long.";
constexpr const char* noSpace = "There is not enough space on the disk.";
// None of the tables returns this one; it is reached only through the EFBIG check for errno
// values.
constexpr const char* fileTooLarge = "The file has reached the largest size the disk or the system allows.";
constexpr const char* readOnly = "The disk is read-only.";
constexpr const char* busy = "The file is in use.";
constexpr const char* tooManyLinks = "Too many symbolic links were encountered.";
constexpr const char* tooManyOpenFiles = "Too many files are open.";
constexpr const char* noDevice = "The device does not exist.";
constexpr const char* notSupported = "The operation is not supported.";
constexpr const char* invalidArgument = "The operation was given an invalid argument.";
constexpr const char* badData = "The data could not be read because it is not in the correct format.";
constexpr const char* connectionRefused = "Could not connect to the server.";
constexpr const char* hostNotFound = "A server with the specified hostname could not be found.";
constexpr const char* lookupFailed = "The server's hostname could not be looked up at this time.";
constexpr const char* offline = "The Internet connection appears to be offline.";
constexpr const char* connectionLost = "The network connection was lost.";
constexpr const char* proxyFailed = "Could not connect to the proxy server.";
constexpr const char* proxyNeedsAuthentication = "The proxy server requires authentication.";
constexpr const char* proxyRefused = "The proxy server refused the connection.";
constexpr const char* tlsFailed = "A TLS error occurred and a secure connection to the server cannot be made.";
constexpr const char* badCertificate = "The certificate for this server is invalid.";
constexpr const char* certificateRequired = "The server requires a client certificate.";
constexpr const char* badAddress = "The address is not a valid URL.";

// Codes of the G_IO_ERROR domain only. GIO's catch-all, G_IO_ERROR_FAILED, has no case and so gets
// the unknown sentence.
const char* ioErrorSentence(int code) {
  switch (code) {
    case G_IO_ERROR_NOT_FOUND: return fileMissing;
    case G_IO_ERROR_EXISTS: return alreadyExists;
    case G_IO_ERROR_IS_DIRECTORY: return isFolder;
    case G_IO_ERROR_NOT_DIRECTORY: return notFolder;
    case G_IO_ERROR_NOT_EMPTY: return "The folder is not empty.";
    case G_IO_ERROR_NOT_REGULAR_FILE: return "The item is not a regular file.";
    case G_IO_ERROR_FILENAME_TOO_LONG: return nameTooLong;
    case G_IO_ERROR_INVALID_FILENAME: return "The file name is not valid.";
    case G_IO_ERROR_TOO_MANY_LINKS: return tooManyLinks;
    case G_IO_ERROR_NO_SPACE: return noSpace;
    case G_IO_ERROR_INVALID_ARGUMENT: return invalidArgument;
    case G_IO_ERROR_PERMISSION_DENIED: return permissionDenied;
    case G_IO_ERROR_NOT_SUPPORTED: return notSupported;
    case G_IO_ERROR_NOT_MOUNTED: return "The volume is not mounted.";
    case G_IO_ERROR_CLOSED: return "The stream was already closed.";
    case G_IO_ERROR_CANCELLED: return cancelled;
    case G_IO_ERROR_READ_ONLY: return readOnly;
    case G_IO_ERROR_TIMED_OUT: return timedOut;
    case G_IO_ERROR_BUSY: return busy;
    case G_IO_ERROR_HOST_NOT_FOUND: return hostNotFound;
    case G_IO_ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case G_IO_ERROR_ADDRESS_IN_USE: return "The network address is already in use.";
    // What soup reports for a body cut short of its announced length.
    case G_IO_ERROR_PARTIAL_INPUT: return connectionLost;
    case G_IO_ERROR_INVALID_DATA: return badData;
    case G_IO_ERROR_HOST_UNREACHABLE: return hostNotFound;
    case G_IO_ERROR_NETWORK_UNREACHABLE: return offline;
    case G_IO_ERROR_CONNECTION_REFUSED: return connectionRefused;
    case G_IO_ERROR_PROXY_FAILED: return proxyFailed;
    // Rejected and missing proxy credentials share one sentence.
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH: return proxyNeedsAuthentication;
    case G_IO_ERROR_PROXY_NOT_ALLOWED: return proxyRefused;
    // G_IO_ERROR_CONNECTION_CLOSED has the same value.
    case G_IO_ERROR_BROKEN_PIPE: return connectionLost;
    case G_IO_ERROR_NOT_CONNECTED: return "There is no connection to the server.";
    case G_IO_ERROR_MESSAGE_TOO_LARGE: return "The message is too large.";
    case G_IO_ERROR_NO_SUCH_DEVICE: return noDevice;
    default: return unknown;
  }
}

// Serves both GErrors of the G_FILE_ERROR domain and errno values, so a sentence changed here
// changes for both. G_FILE_ERROR_FAILED, which GLib gives for an errno value it has no code for,
// ends in the default.
const char* fileErrorSentence(int code) {
  switch (code) {
    case G_FILE_ERROR_EXIST: return alreadyExists;
    case G_FILE_ERROR_ISDIR: return isFolder;
    case G_FILE_ERROR_ACCES:
    case G_FILE_ERROR_PERM: return permissionDenied;
    case G_FILE_ERROR_NAMETOOLONG: return nameTooLong;
    case G_FILE_ERROR_NOENT: return fileMissing;
    case G_FILE_ERROR_NOTDIR: return notFolder;
    case G_FILE_ERROR_NXIO:
    case G_FILE_ERROR_NODEV: return noDevice;
    case G_FILE_ERROR_ROFS: return readOnly;
    case G_FILE_ERROR_TXTBSY: return busy;
    case G_FILE_ERROR_LOOP: return tooManyLinks;
    case G_FILE_ERROR_NOSPC: return noSpace;
    case G_FILE_ERROR_NOMEM: return "There is not enough memory.";
    // The first is the process's own limit on open files, the second the whole system's; the
    // sentence fits both.
    case G_FILE_ERROR_MFILE:
    case G_FILE_ERROR_NFILE: return tooManyOpenFiles;
    case G_FILE_ERROR_INVAL: return invalidArgument;
    case G_FILE_ERROR_IO: return "An input or output error occurred.";
    case G_FILE_ERROR_NOSYS: return notSupported;
    default: return unknown;
  }
}

const char* resolverErrorSentence(int code) {
  switch (code) {
    case G_RESOLVER_ERROR_NOT_FOUND: return hostNotFound;
    // Kept apart from a name that was not found: here the lookup itself failed, so the name may
    // still exist.
    case G_RESOLVER_ERROR_TEMPORARY_FAILURE:
    case G_RESOLVER_ERROR_INTERNAL: return lookupFailed;
    default: return unknown;
  }
}

const char* tlsErrorSentence(int code) {
  switch (code) {
    case G_TLS_ERROR_BAD_CERTIFICATE: return badCertificate;
    case G_TLS_ERROR_CERTIFICATE_REQUIRED: return certificateRequired;
    // Not the unknown sentence: the domain already tells that TLS failed, so other codes, such as
    // a failed handshake, still get a fitting answer.
    default: return tlsFailed;
  }
}

// libsoup's codes, by value: the library is linked only where HTTP is done, so
// its headers are not needed here.
const char* soupSessionErrorSentence(int code) {
  // The compiler cannot check these bare numbers against the library's enum, so they must be kept
  // equal to it by hand. Any number outside 0 to 5 gets the unknown sentence.
  switch (code) {
    case 0: return "The server returned a response that could not be read.";
    case 1: return "The server returned data in an encoding that could not be read.";
    case 2: return "Too many HTTP redirects occurred.";
    case 3: return "The request was restarted too many times.";
    case 4: return "The server redirected the request without giving a new address.";
    case 5: return "The server redirected the request to an address that is not valid.";
    default: return unknown;
  }
}

}  // namespace

// The error is only read, so freeing it stays with the caller. For example, domain G_IO_ERROR with
// code G_IO_ERROR_TIMED_OUT goes to ioErrorSentence and gives "The request timed out."
std::string englishErrorSentence(const GError* error) {
  if (!error) return unknown;
  const GQuark domain = error->domain;
  // The domain macros are function calls that yield their quarks at run time, so they cannot be
  // case labels; hence the chain of comparisons.
  if (domain == G_IO_ERROR) return ioErrorSentence(error->code);
  if (domain == G_FILE_ERROR) return fileErrorSentence(error->code);
  if (domain == G_RESOLVER_ERROR) return resolverErrorSentence(error->code);
  if (domain == G_TLS_ERROR) return tlsErrorSentence(error->code);
  // The code is ignored here: whichever part of the address is malformed, the sentence is the
  // same.
  if (domain == G_URI_ERROR) return badAddress;
  // Without libsoup's headers its domain can only be recognised by name, as quark numbers are
  // handed out at run time. The name is null for a quark GLib does not know, and a string_view
  // must not be built from null, so that test comes first.
  const char* name = g_quark_to_string(domain);
  if (name && std::string_view(name) == "soup-session-error-quark") return soupSessionErrorSentence(error->code);
  return unknown;
}

// Takes the value rather than reading errno, so a caller can save it before later calls overwrite
// it. ENOENT, for example, becomes G_FILE_ERROR_NOENT and then "The file does not exist."
std::string englishErrnoSentence(int error) {
  // GLib has no file error for EFBIG and would call it a plain failure.
  if (error == EFBIG) return fileTooLarge;
  return fileErrorSentence(g_file_error_from_errno(error));
}

std::string httpStatusSentence(int status) {
  // A 32-bit int needs at most 11 characters with its sign, so the conversion cannot run out of
  // room and its error code is not checked.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, status).ptr;
  // to_chars writes no terminating null, so the string is built from the two pointers. This tail
  // also brings the full stop, which is why the phrases below have none: 503 gives "The server
  // encountered an internal error (HTTP 503)."
  const std::string number = " (HTTP " + std::string(digits, end) + ").";
  if (status >= 300 && status < 400) return "The server redirected the request in a way that could not be followed" + number;
  if (status >= 400 && status < 500) return "The server responded with an error" + number;
  if (status >= 500 && status < 600) return "The server encountered an internal error" + number;
  // Takes whatever lies outside 300 to 599, such as 101, 600 or a negative number.
  return "The server responded with an unexpected status" + number;
}
