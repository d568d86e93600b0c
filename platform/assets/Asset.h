#pragma once
// Loaded assets of the asset-delivery stand-in and of the built-in resources.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"

namespace cp::assets {

// Base of every loaded asset: an engine object, immutable once loaded and shared by whoever loaded it.
class Asset : public cp::engine::Object {
public:
    explicit Asset(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// A text asset: script modules, configuration texts. The bytes are kept as they are on disk (UTF-8).
class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::string text) : Asset(std::move(name)), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Any other asset kind (images, bundles...): raw bytes only.
class BinaryAsset : public Asset {
public:
    BinaryAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A template scene object (a prefab), made by code as scenes are: each Instantiate builds a new copy.
class NodeTemplate : public Asset {
public:
    using Builder = std::function<cp::engine::Scenode*(cp::engine::Scenode* parent)>;
    NodeTemplate(std::string name, Builder build) : Asset(std::move(name)), build_(std::move(build)) {}
    // A new copy under `parent` (a root of the active scene when null); null when the builder makes none.
    cp::engine::Scenode* Instantiate(cp::engine::Scenode* parent) const { return build_ ? build_(parent) : nullptr; }

private:
    Builder build_;
};

using AssetPtr = std::shared_ptr<const Asset>;

// Reads one file as an asset: a text asset for the text extensions (.txt .js .mjs .cjs .json .bytes .xml .csv),
// a binary asset otherwise. Null when the file cannot be read.
AssetPtr ReadAssetFile(const std::string& path, const std::string& name);
// The asset of `bytes` named `name`, by the same extension rule.
AssetPtr MakeAsset(const std::string& name, std::string bytes);

}  // namespace cp::assets
