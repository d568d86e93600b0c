/*
 * Packs entries into one checksummed byte string and turns such a string back into a bundle that
 * answers lookups by key, label or scene. Packing writes each variable-length field behind its
 * length and the CRC last. Parsing checks that CRC first, then reads the same fields in the same
 * order through a bounds-checked reader, so the two sides must change together. Once a bundle is
 * unloaded, its lookups by key or label come back empty.
 */
#include "platform/assets/Bundle.h"

#include <zlib.h>

#include <cstring>

#include "platform/engine/Log.h"

namespace cp::assets {

namespace {
constexpr char kMagic[4] = {'C', 'P', 'A', 'B'};

// Lowest byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t Crc(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most uInt bytes per call
  while (!bytes.empty()) {
    // A chunk of 1 GiB fits a 32-bit uInt; 2.5 GiB takes three calls, each carrying on from the
    // CRC of the last.
    auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
    bytes.remove_prefix(n);
  }
  return static_cast<std::uint32_t>(crc);
}

// Bounds-checked reader over the container.
struct Reader {
  std::string_view in;
  // Never passes in.size(), so in.size() - pos cannot wrap. Lengths are compared with that
  // remainder, not added to pos first, which could overflow where size_t has 32 bits.
  std::size_t pos = 0;
  // Stays false after the first failed read. Such a read yields 0 or an empty view and leaves pos
  // alone, so a caller can read several fields and check once.
  bool ok = true;
  std::uint32_t U32() {
    if (in.size() - pos < 4) return Fail(), 0;
    std::uint32_t v = 0;
    // The cast to unsigned char matters: a signed char of 0x80 would be sign-extended and set all
    // the higher bits of v.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return v;
  }
  std::uint8_t U8() {
    if (in.size() - pos < 1) return Fail(), 0;
    return static_cast<std::uint8_t>(in[pos++]);
  }
  std::string_view Bytes(std::uint32_t n) {
    if (in.size() - pos < n) return Fail(), std::string_view();
    auto v = in.substr(pos, n);
    pos += n;
    return v;
  }
  void Fail() { ok = false; }
};
}  // namespace

std::string AssetBundle::Pack(const std::vector<BundleEntry>& entries) {
  std::string out(kMagic, 4);
  PutU32(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& e : entries) {
    out.push_back(static_cast<char>(e.kind));
    PutU32(out, static_cast<std::uint32_t>(e.key.size()));
    out += e.key;
    PutU32(out, static_cast<std::uint32_t>(e.labels.size()));
    for (const auto& l : e.labels) {
      PutU32(out, static_cast<std::uint32_t>(l.size()));
      out += l;
    }
    PutU32(out, static_cast<std::uint32_t>(e.data.size()));
    out += e.data;
  }
  // The argument is computed before anything is appended, so the CRC covers everything up to, but
  // not including, itself.
  PutU32(out, Crc(out));
  return out;
}

std::shared_ptr<AssetBundle> AssetBundle::Parse(std::string name, std::string_view bytes, std::uint32_t crc,
                                                std::string& error) {
  // 12 bytes is the size of a bundle without entries: magic, count and CRC, 4 each. The check also
  // keeps the size() - 4 below from wrapping.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    error = "not an asset bundle";
    return nullptr;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader trailer{bytes, bytes.size() - 4};
  const std::uint32_t own = trailer.U32();
  if (Crc(body) != own || (crc != 0 && crc != own)) {
    error = "CRC mismatch";
    return nullptr;
  }
  Reader r{body, 4};
  const std::uint32_t count = r.U32();
  auto bundle = std::make_shared<AssetBundle>(std::move(name));
  // An overstated count does no harm: nothing is reserved from it, and the loop ends at the first
  // read past the body.
  for (std::uint32_t i = 0; i < count && r.ok; ++i) {
    const auto kind = r.U8();
    std::string key(r.Bytes(r.U32()));
    std::vector<std::string> labels;
    const std::uint32_t nLabels = r.U32();
    for (std::uint32_t j = 0; j < nLabels && r.ok; ++j) labels.emplace_back(r.Bytes(r.U32()));
    const std::string_view data = r.Bytes(r.U32());
    if (!r.ok) break;
    if (kind > 1 || key.empty()) {
      r.Fail();
      break;
    }
    // Assets and scenes share one key space. The entry has been read in full by now, so skipping
    // it leaves the reader at the start of the next one.
    if (bundle->assets_.count(key) || bundle->scenes_.count(key)) {
      cp::engine::EngineLog::Warning("AssetBundle " + bundle->name() + ": duplicate asset '" + key +
                                     "', the first is kept");
      continue;
    }
    // Labels of a scene are read to keep the position right but not indexed, so KeysWithLabel
    // yields asset keys alone.
    if (kind == 1) {
      bundle->scenes_[key] = std::string(data);
    } else {
      bundle->assets_[key] = MakeAsset(key, std::string(data));
      for (auto& l : labels) bundle->labels_[l].push_back(key);
    }
    bundle->order_.push_back(key);
  }
  // Bytes left over after the last entry are a fault too, even though the CRC matched.
  if (!r.ok || r.pos != body.size()) {
    error = "malformed asset bundle";
    return nullptr;
  }
  return bundle;
}

AssetPtr AssetBundle::LoadAsset(const std::string& key) const {
  if (unloaded_) return nullptr;
  auto it = assets_.find(key);
  return it == assets_.end() ? nullptr : it->second;
}

std::vector<std::string> AssetBundle::KeysWithLabel(const std::string& label) const {
  if (unloaded_) return {};
  auto it = labels_.find(label);
  return it == labels_.end() ? std::vector<std::string>() : it->second;
}

std::string AssetBundle::SceneName(const std::string& key) const {
  if (unloaded_) return {};
  auto it = scenes_.find(key);
  return it == scenes_.end() ? std::string() : it->second;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  unloaded_ = true;
  // Handed-out assets are shared pointers, so dropping ours never invalidates a caller's.
  if (unloadAllLoadedObjects) assets_.clear();
}

std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::string name, std::string_view bytes,
                                                              std::uint32_t crc) {
  auto req = std::make_shared<AssetBundleCreateRequest>();
  req->assetBundle = AssetBundle::Parse(std::move(name), bytes, crc, req->error);
  req->Complete();
  return req;
}

}  // namespace cp::assets
