/*
 * Reads, stores and clears a single keyring item through libsecret's synchronous calls, which
 * block the calling thread until they finish. All of them pass the same schema and the same
 * service and account pair, so a write replaces the item an earlier write left, and a read or
 * removal finds that one. A failure comes back as an absent value or false, and its error details
 * are dropped.
 */
#include "V3E8Vadazoz/engine/SecretProxyPasswordStore.h"

#include <libsecret/secret.h>

#include "platform/GLibPtr.h"

namespace {

const SecretSchema* proxySchema() {
  // Static, so the returned pointer stays valid after the call; the null name ends the attribute
  // list.
  static const SecretSchema schema{
      .name = SecretProxyPasswordStore::schemaName,
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      .reserved = 0,
      .reserved1 = nullptr,
      .reserved2 = nullptr,
      .reserved3 = nullptr,
      .reserved4 = nullptr,
      .reserved5 = nullptr,
      .reserved6 = nullptr,
      .reserved7 = nullptr,
  };
  return &schema;
}

}  // namespace

std::optional<std::string> SecretProxyPasswordStore::read() {
  GErrorOwner error;
  const std::unique_ptr<gchar, GLibFree<secret_password_free>> stored(secret_password_lookup_sync(
      proxySchema(), nullptr, error.out(), "service", service, "account", account, nullptr));
  // No error and a null result means no item is stored.
  if (error.get() || !stored) return std::nullopt;
  return std::string(stored.get());
}

bool SecretProxyPasswordStore::write(const std::string& password) {
  GErrorOwner error;
  const gboolean stored = secret_password_store_sync(proxySchema(), SECRET_COLLECTION_DEFAULT, label, password.c_str(),
                                                     nullptr, error.out(), "service", service, "account", account,
                                                     nullptr);
  return !error.get() && stored;
}

bool SecretProxyPasswordStore::remove() {
  GErrorOwner error;
  // False without an error means there was no item, which is what was asked.
  secret_password_clear_sync(proxySchema(), nullptr, error.out(), "service", service, "account", account, nullptr);
  return !error.get();
}
