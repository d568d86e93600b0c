#pragma once
// The scripts' file API and key/value store. Every path resolves beneath the data folder (a relative path
// against it): "..", an absolute path outside it, a link leading out, an embedded NUL and a path whose first part
// names one of the host's own files (HostFiles.h) are refused with an error line and touch nothing. Writes go to a
// temporary file beside the target, flushed, then renamed over it, so a failure never destroys the old content.
// Worker-thread forms run one path's operations in call order and call back on the main thread, only while the
// environment they were started from is alive; a failed write calls back false, a failed read, listing or size
// query logs and never calls back.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/HostType.h"
#include "core/binding/Values.h"
#include "core/host/Singleton.h"

namespace VozIrarozari {

class FileSystemManager : public Singleton<FileSystemManager> {
public:
    using BoolCallback = Jaspel::Action<bool>;
    using ListCallback = Jaspel::Action<std::vector<std::string>>;
    using TextCallback = Jaspel::Action<std::string>;
    using SizeCallback = Jaspel::Action<int64_t>;

    static std::string getUserDataPath();

    static bool accessSync(const std::string& path);
    static void renameSync(const std::string& oldPath, const std::string& newPath);
    static void unlinkSync(const std::string& filePath);
    static void mkdirSync(const std::string& path);
    static std::vector<std::string> readdirSync(const std::string& path);
    static std::string readFileSync(const std::string& path);
    static void writeFileSync(const std::string& path, const std::string& data);
    static void appendFileSync(const std::string& path, const std::string& content);
    static int64_t statSync(const std::string& path);
    // Log lines carry the key only: values may be private.
    static void SetStringToLocal(const std::string& key, const std::string& value);
    static std::string GetStringFromLocal(const std::string& key);

    static void accessAsync(const std::string& path, BoolCallback cb);
    static void renameAsync(const std::string& oldPath, const std::string& newPath, BoolCallback cb);
    static void unlinkASync(const std::string& filePath, BoolCallback cb);
    static void mkdirASync(const std::string& path, BoolCallback cb);

    static void readdirAsync(const std::string& path, ListCallback cb);
    static void readFileAsync(const std::string& path, TextCallback cb);
    static void writeFileAsync(const std::string& path, const std::string& data, BoolCallback cb);
    static void writeFileBufferAsync(const std::string& path, std::shared_ptr<Jaspel::ArrayBuffer> data, BoolCallback cb);
    static void appendFileAsync(const std::string& path, const std::string& data, BoolCallback cb);
    static void statAsync(const std::string& path, bool recursive, SizeCallback cb);

    // The path beneath the data folder that a script's path names; throws (after an error line) when refused.
    static std::filesystem::path Resolve(const std::string& path);
    // A local file the host hands on (an upload, a share, a gallery save): beneath the temporary cache folder,
    // where screenshots are written, or else as Resolve confines it.
    static std::filesystem::path ResolveLocalFile(const std::string& path);
    // File bytes as text: UTF-8 unless a byte-order mark names UTF-16 or UTF-32; invalid bytes become U+FFFD.
    static std::string DecodeText(const std::string& bytes);
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::FileSystemManager, "VozIrarozari.FileSystemManager");
