#include "signing.hpp"

#include "common.hpp"
#include "plist.hpp"

#include <tovrin_json/json.hpp>

#include <fmt/core.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tovrin_macos_standins::signing {

namespace fs = std::filesystem;
using nlohmann::json;

const Signer* Trust::signer(const std::string& name) const {
  for (const auto& s : signers)
    if (s.name == name) return &s;
  return nullptr;
}

const Notary* Trust::notary(const std::string& name) const {
  for (const auto& n : notaries)
    if (n.name == name) return &n;
  return nullptr;
}

namespace {

std::expected<PublicKey, std::string> public_key(const json& v) {
  if (!v.is_string()) return std::unexpected(std::string("\"public_key\" must be base64 text"));
  auto raw = base64_decode(v.get<std::string>());
  if (!raw || raw->size() != 32) return std::unexpected(std::string("\"public_key\" must be 32 bytes in base64"));
  PublicKey k{};
  std::memcpy(k.data(), raw->data(), 32);
  return k;
}

std::expected<std::vector<std::string>, std::string> texts(const json& j, const char* key) {
  std::vector<std::string> out;
  if (!j.contains(key)) return out;
  if (!j[key].is_array()) return std::unexpected(fmt::format("\"{}\" must be a list of texts", key));
  for (const auto& e : j[key]) {
    if (!e.is_string()) return std::unexpected(fmt::format("\"{}\" must be a list of texts", key));
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::string text_or(const json& j, const char* key, std::string fallback) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

bool plain_name(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.';
  });
}

}  // namespace

std::expected<Trust, std::string> load_trust(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return std::unexpected(file.string() + ": " + bytes.error());
  auto j = tovrin_json::parse(*bytes);
  if (!j) return std::unexpected(file.string() + ": " + j.error().to_string());
  if (!j->is_object()) return std::unexpected(file.string() + ": not a JSON object");
  Trust t;
  auto bad = [&](const std::string& why) { return std::unexpected(file.string() + ": " + why); };
  if (j->contains("signers")) {
    if (!(*j)["signers"].is_array()) return bad("\"signers\" must be a list");
    for (const auto& s : (*j)["signers"]) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !plain_name(s["name"].get<std::string>()))
        return bad("every signer needs a plain \"name\"");
      Signer signer;
      signer.name = s["name"].get<std::string>();
      auto k = public_key(s.value("public_key", json()));
      if (!k) return bad(signer.name + ": " + k.error());
      signer.key = *k;
      signer.team = text_or(s, "team", "");
      signer.anchor = text_or(s, "anchor", "apple generic");
      if (signer.anchor != "apple generic" && signer.anchor != "apple" && signer.anchor != "none")
        return bad(signer.name + ": \"anchor\" must be \"apple generic\", \"apple\" or \"none\"");
      auto leaf = texts(s, "leaf_fields");
      auto mid = texts(s, "intermediate_fields");
      if (!leaf) return bad(signer.name + ": " + leaf.error());
      if (!mid) return bad(signer.name + ": " + mid.error());
      signer.leaf_fields = *leaf;
      signer.intermediate_fields = *mid;
      t.signers.push_back(std::move(signer));
    }
  }
  if (j->contains("notaries")) {
    if (!(*j)["notaries"].is_array()) return bad("\"notaries\" must be a list");
    for (const auto& n : (*j)["notaries"]) {
      if (!n.is_object() || !n.contains("name") || !n["name"].is_string() || !plain_name(n["name"].get<std::string>()))
        return bad("every notary needs a plain \"name\"");
      auto k = public_key(n.value("public_key", json()));
      if (!k) return bad(n["name"].get<std::string>() + ": " + k.error());
      t.notaries.push_back({n["name"].get<std::string>(), *k});
    }
  }
  return t;
}

KeyPair generate_key() {
  KeyPair k;
  k.seed.resize(crypto_sign_SEEDBYTES);
  randombytes_buf(k.seed.data(), k.seed.size());
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(k.public_key.data(), sk, reinterpret_cast<const unsigned char*>(k.seed.data()));
  sodium_memzero(sk, sizeof sk);
  return k;
}

std::expected<KeyPair, std::string> load_key(const fs::path& file) {
  auto text = read_file(file);
  if (!text) return std::unexpected(file.string() + ": " + text.error());
  auto seed = base64_decode(trim(*text));
  if (!seed || seed->size() != crypto_sign_SEEDBYTES)
    return std::unexpected(file.string() + ": not a key (base64 of a 32-byte Ed25519 seed)");
  KeyPair k;
  k.seed = *seed;
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(k.public_key.data(), sk, reinterpret_cast<const unsigned char*>(k.seed.data()));
  sodium_memzero(sk, sizeof sk);
  return k;
}

std::string sign(const KeyPair& key, std::string_view message) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(key.seed.data()));
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return sig;
}

bool verify(const PublicKey& key, std::string_view message, std::string_view signature) {
  if (signature.size() != crypto_sign_BYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.data()) == 0;
}

std::expected<std::map<std::string, SealEntry>, std::string> scan(const fs::path& bundle) {
  std::map<std::string, SealEntry> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(bundle, fs::directory_options::none, ec), end;
  if (ec) return std::unexpected(bundle.string() + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return std::unexpected(ec.message());
    const fs::path p = it->path();
    const std::string rel = p.lexically_relative(bundle).generic_string();
    if (rel == SEAL_FILE || rel == TICKET_FILE) continue;
    if (rel.find('\n') != std::string::npos) return std::unexpected(p.string() + ": a file name holds a line break");
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::unexpected(p.string() + ": " + errno_text(errno));
    if (S_ISLNK(st.st_mode)) {
      const fs::path target = fs::read_symlink(p, ec);
      if (ec) return std::unexpected(p.string() + ": " + ec.message());
      out[rel] = {true, sha256_hex(target.string())};
    } else if (S_ISREG(st.st_mode)) {
      auto d = sha256_file_hex(p);
      if (!d) return std::unexpected(p.string() + ": " + d.error());
      out[rel] = {false, *d};
    } else if (!S_ISDIR(st.st_mode)) {
      return std::unexpected(p.string() + ": not a file, folder or link");
    }
  }
  return out;
}

std::expected<std::string, std::string> seal_text(const fs::path& bundle, const std::string& identifier,
                                                  const std::string& signer) {
  auto entries = scan(bundle);
  if (!entries) return std::unexpected(entries.error());
  std::string t = fmt::format("{}\nidentifier {}\nsigner {}\n", SEAL_HEADER, identifier, signer);
  for (const auto& [path, e] : *entries) t += fmt::format("{} {} {}\n", e.link ? "link" : "file", e.digest, path);
  return t;
}

std::expected<Seal, std::string> parse_seal(std::string_view text) {
  Seal s;
  std::size_t pos = 0;
  int line_no = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return std::unexpected(std::string("the seal does not end with a line break"));
    const std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++line_no;
    if (line_no == 1) {
      if (line != SEAL_HEADER) return std::unexpected(std::string("not a seal of this format"));
    } else if (line.starts_with("identifier ")) {
      s.identifier = line.substr(11);
    } else if (line.starts_with("signer ")) {
      s.signer = line.substr(7);
    } else if (line.starts_with("file ") || line.starts_with("link ")) {
      const std::string_view rest = line.substr(5);
      if (rest.size() < 66 || rest[64] != ' ') return std::unexpected(fmt::format("seal line {} is malformed", line_no));
      s.entries[std::string(rest.substr(65))] = {line.starts_with("link "), std::string(rest.substr(0, 64))};
    } else {
      return std::unexpected(fmt::format("seal line {} is malformed", line_no));
    }
  }
  if (s.identifier.empty() || s.signer.empty()) return std::unexpected(std::string("the seal names no identifier or signer"));
  return s;
}

std::expected<void, std::string> sign_bundle(const fs::path& bundle, const KeyPair& key, const std::string& signer,
                                             std::optional<std::string> identifier) {
  if (!identifier) {
    auto info = plist::read(bundle / "Contents/Info.plist");
    if (!info) return std::unexpected((bundle / "Contents/Info.plist").string() + ": " + info.error());
    identifier = plist::string_at(info->get(), "CFBundleIdentifier");
    if (!identifier || identifier->empty())
      return std::unexpected(std::string("Info.plist has no CFBundleIdentifier; pass --identifier"));
  }
  if (identifier->find('\n') != std::string::npos || signer.find('\n') != std::string::npos)
    return std::unexpected(std::string("identifier and signer must be single lines"));
  std::error_code ec;
  fs::create_directories(bundle / "Contents/_CodeSignature", ec);
  if (ec) return std::unexpected(ec.message());
  // A fresh signature invalidates any stapled ticket.
  fs::remove(bundle / TICKET_FILE, ec);
  auto text = seal_text(bundle, *identifier, signer);
  if (!text) return std::unexpected(text.error());
  plist::Owned dict(plist_new_dict());
  plist_dict_set_item(dict.get(), "seal", plist::new_data(*text));
  plist_dict_set_item(dict.get(), "signature", plist::new_data(sign(key, *text)));
  if (auto w = write_file_atomic(bundle / SEAL_FILE, plist::to_xml(dict.get())); !w) return std::unexpected(w.error());
  return {};
}

namespace {
std::expected<std::pair<std::string, std::string>, std::string> read_signed(const fs::path& file, const char* body) {
  auto p = plist::read(file);
  if (!p) return std::unexpected(p.error());
  auto text = plist::data_at(p->get(), body);
  auto sig = plist::data_at(p->get(), "signature");
  if (!text || !sig) return std::unexpected(std::string("incomplete"));
  return std::pair{*text, *sig};
}

std::string ticket_text(const std::string& seal, const std::string& notary) {
  return fmt::format("{}\nseal-sha256 {}\nnotary {}\n", TICKET_HEADER, sha256_hex(seal), notary);
}
}  // namespace

std::expected<void, std::string> notarize_bundle(const fs::path& bundle, const KeyPair& key, const std::string& notary) {
  auto s = read_signed(bundle / SEAL_FILE, "seal");
  if (!s) return std::unexpected(bundle.string() + ": not signed (" + s.error() + ")");
  const std::string text = ticket_text(s->first, notary);
  plist::Owned dict(plist_new_dict());
  plist_dict_set_item(dict.get(), "ticket", plist::new_data(text));
  plist_dict_set_item(dict.get(), "signature", plist::new_data(sign(key, text)));
  if (auto w = write_file_atomic(bundle / TICKET_FILE, plist::to_xml(dict.get())); !w) return std::unexpected(w.error());
  return {};
}

std::expected<Verified, Refusal> verify_bundle(const fs::path& bundle, const Trust& trust) {
  const std::string shown = bundle.string();
  struct stat st {};
  if (::stat(bundle.c_str(), &st) != 0) return std::unexpected(Refusal{shown + ": " + errno_text(errno)});
  if (!S_ISDIR(st.st_mode) || ::lstat((bundle / SEAL_FILE).c_str(), &st) != 0)
    return std::unexpected(Refusal{shown + ": code object is not signed at all"});
  const Refusal modified{shown + ": invalid signature (code or signature have been modified)"};
  auto s = read_signed(bundle / SEAL_FILE, "seal");
  if (!s) return std::unexpected(modified);
  auto seal = parse_seal(s->first);
  if (!seal) return std::unexpected(modified);
  const Signer* signer = trust.signer(seal->signer);
  if (!signer) return std::unexpected(Refusal{shown + ": CSSMERR_TP_NOT_TRUSTED"});
  if (!verify(signer->key, s->first, s->second)) return std::unexpected(modified);

  auto now = scan(bundle);
  if (!now) return std::unexpected(Refusal{shown + ": " + now.error()});
  std::string diffs;
  for (const auto& [path, e] : seal->entries) {
    const auto it = now->find(path);
    if (it == now->end()) diffs += fmt::format("file missing: {}\n", (bundle / path).string());
    else if (it->second.link != e.link || it->second.digest != e.digest)
      diffs += fmt::format("file modified: {}\n", (bundle / path).string());
  }
  for (const auto& [path, e] : *now)
    if (!seal->entries.contains(path)) diffs += fmt::format("file added: {}\n", (bundle / path).string());
  if (!diffs.empty()) {
    diffs.pop_back();
    return std::unexpected(Refusal{shown + ": a sealed resource is missing or invalid\n" + diffs});
  }

  Verified v{*seal, signer, false};
  if (auto t = read_signed(bundle / TICKET_FILE, "ticket")) {
    // A ticket counts only when a trusted notary signed it for exactly this seal.
    const std::string& text = t->first;
    const auto notary_at = text.find("\nnotary ");
    if (notary_at != std::string::npos) {
      std::string name = text.substr(notary_at + 8);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      const Notary* n = trust.notary(name);
      v.notarized = n && text == ticket_text(s->first, name) && verify(n->key, text, t->second);
    }
  }
  return v;
}

}  // namespace tovrin_macos_standins::signing
