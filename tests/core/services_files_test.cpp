// The scripts' file API and key/value store, driven from real scripts over real files beneath the data folder.
#include <future>
#include <set>

#include <unistd.h>

#include "core/services/FileSystemManager.h"
#include "services_fixture.h"

using cp::engine::LogType;

namespace {

namespace fs = std::filesystem;

class FilesTest : public servicetest::ServiceTest {
protected:
    // Every path and its content beneath `root`, to show that a refused call touched nothing.
    std::set<std::string> Tree(const fs::path& root) {
        std::set<std::string> out;
        // The iterator does not descend into linked folders by default, so a link is listed as an
        // entry with "/" and what lies behind it needs a snapshot of its own root.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            out.insert(fs::relative(e.path(), root).string() + "=" + (e.is_regular_file() ? Read(e.path()) : "/"));
        }
        return out;
    }
    // Quotes a text for use in script source, so that quotes, backslashes or a NUL within it stay
    // part of the value.
    static std::string Js(const std::string& s) { return Jaspel::JsStringLiteral(s); }
};

// Runs each kind of escaping path through the synchronous and asynchronous calls. After each path
// both folder trees must equal their snapshots, so a call that reported a refusal but still wrote
// would be noticed.
TEST_F(FilesTest, PathsFromScriptsStayBeneathTheDataFolder) {
    const fs::path outside = game.path() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "keep";
    // A path through this link has no parent step in its text; it leaves the data folder only once
    // the link is resolved.
    fs::create_directory_symlink(outside, data / "link");
    Write("inside.txt", "mine");
    const auto before = Tree(data);
    const auto outsideBefore = Tree(outside);
    const std::string abs = (outside / "victim.txt").string();
    // The explicit length 15 covers ten characters, the NUL and ".bak". Without it the string
    // would end at the NUL and name the valid inside.txt.
    const std::string paths[] = {"../outside/victim.txt", "sub/../../outside/victim.txt", abs, "link/victim.txt",
                                 std::string("inside.txt\0.bak", 15), (data / ".." / "outside" / "victim.txt").string()};
    for (const std::string& p : paths) {
        const std::string P = Js(p);
        log.Clear();
        // The refusals differ by call. The synchronous writes, mkdir and renames are not wrapped,
        // so they must return quietly; accessSync gives false; the four wrapped calls throw.
        // Rename is tried with the path as target and as source.
        Run("seen = [];"
            "FS.writeFileSync(" + P + ", 'x'); FS.appendFileSync(" + P + ", 'x'); FS.mkdirSync(" + P + ");"
            "FS.renameSync('inside.txt', " + P + "); FS.renameSync(" + P + ", 'taken.txt');"
            "seen.push(FS.accessSync(" + P + "));"
            "for (const f of ['readFileSync', 'readdirSync', 'statSync', 'unlinkSync']) seen.push(err(() => FS[f](" + P + ")));"
            "FS.writeFileAsync(" + P + ", 'x', note('w')); FS.appendFileAsync(" + P + ", 'x', note('a'));"
            "FS.readFileAsync(" + P + ", note('r')); FS.readdirAsync(" + P + ", note('d')); FS.statAsync(" + P + ", false, note('s'));"
            "FS.mkdirASync(" + P + ", note('m')); FS.renameAsync(" + P + ", 'taken.txt', note('n'));");
        // Lets the pool's work and its callbacks finish. The results of mkdirASync and renameAsync
        // stand before those of the writes although they were called later, because those two call
        // back at once.
        Settle();
        const std::string seen = Text("seen.join('|')");
        // accessSync pushed first, so its answer opens the list.
        EXPECT_EQ(seen.substr(0, 6), "false|") << p;
        EXPECT_NE(seen.find("|hostside exception:FileSystemManager refused the path"), std::string::npos) << seen;
        // Refused reads, listings and size queries never call back.
        EXPECT_NE(seen.find("m:false|n:false|w:false|a:false"), std::string::npos) << p << ": " << seen;
        EXPECT_EQ(seen.find("|r:"), std::string::npos) << p << ": " << seen;
        EXPECT_EQ(seen.find("|d:"), std::string::npos) << p << ": " << seen;
        EXPECT_EQ(seen.find("|s:"), std::string::npos) << p << ": " << seen;
        // Compared for each path, so a failure names the path that caused it.
        EXPECT_EQ(Tree(data), before) << p;
        EXPECT_EQ(Tree(outside), outsideBefore) << p;
        EXPECT_TRUE(log.Contains(LogType::Error, "FileSystemManager refused the path")) << p;
    }
}

TEST_F(FilesTest, ADanglingLinkOutIsRefused) {
    // The link's target does not exist yet: creating the file through it would land outside.
    const fs::path outside = game.path() / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside / "new.txt", data / "dangle");
    // A link to a link: resolving one step leads to a name inside the data folder, and the way out
    // shows at the second.
    fs::create_symlink(data / "dangle", data / "chain");
    for (const char* p : {"dangle", "chain"}) {
        log.Clear();
        // Append and write are both tried, as either would create a file that does not exist.
        Run(std::string("seen = []; FS.appendFileSync('") + p + "', 'x'); FS.writeFileSync('" + p + "', 'x');"
            "FS.appendFileAsync('" + p + "', 'x', note('a'));");
        Settle();
        EXPECT_EQ(Text("seen.join()"), "a:false") << p;
        // The target is asked for by its own path. The next check looks at the link itself, which
        // a write that renames a temporary file over it would have replaced.
        EXPECT_FALSE(fs::exists(outside / "new.txt")) << p;
        EXPECT_TRUE(fs::is_symlink(data / p)) << p;
        EXPECT_TRUE(log.Contains(LogType::Error, "FileSystemManager refused the path")) << p;
    }
}

TEST_F(FilesTest, RelativePathsResolveAgainstTheDataFolder) {
    // Kept to show that a relative path is not taken from the process's working directory.
    const fs::path cwd = fs::current_path();
    // mkdirSync creates both levels of a/b. The absolute path is accepted because it lies beneath
    // the data folder.
    Run("FS.mkdirSync('a/b'); FS.writeFileSync('a/b/c.txt', 'rel'); FS.writeFileSync(FS.getUserDataPath() + '/abs.txt', 'abs');"
        "FS.writeFileSync('./dot.txt', 'dot');");
    EXPECT_EQ(Read(data / "a/b/c.txt"), "rel");
    EXPECT_EQ(Read(data / "abs.txt"), "abs");
    EXPECT_EQ(Read(data / "dot.txt"), "dot");
    EXPECT_FALSE(fs::exists(cwd / "a/b/c.txt"));
    EXPECT_EQ(Text("FS.getUserDataPath()"), data.string());
    EXPECT_EQ(Text("FS.readFileSync('a/b/c.txt') + FS.readFileSync(FS.getUserDataPath() + '/a/b/c.txt')"), "relrel");
    // Names without their folder, and files alone: the folder a is not in the list.
    EXPECT_EQ(Text("arr(FS.readdirSync(FS.getUserDataPath())).sort().join()"), "abs.txt,dot.txt");
}

// A folder's size is the sum of the files directly in it. For box that is 10 + 20 = 30; the 100
// bytes in its subfolder count when that one is asked for. A path that does not exist has size 0.
TEST_F(FilesTest, ListingAndSizeOfAFolder) {
    Write("box/ten.txt", std::string(10, 't'));
    Write("box/twenty.bin", std::string(20, 'w'));
    Write("box/sub/deep.txt", std::string(100, 'd'));
    EXPECT_EQ(Text("arr(FS.readdirSync('box')).sort().join()"), "ten.txt,twenty.bin");
    EXPECT_EQ(Text("[FS.statSync('box'), FS.statSync('box/ten.txt'), FS.statSync('none'), FS.statSync('box/sub')].join()"),
              "30,0,0,100");
    EXPECT_EQ(Text("err(() => FS.readdirSync('none'))").rfind("hostside exception:", 0), 0u);
    // Both values of the flag give 30 for this folder. A file that does not exist is read as empty
    // text and still calls back, unlike the listing of a folder that does not exist.
    Run("FS.statAsync('box', true, note('st')); FS.statAsync('box', false, note('sf')); FS.readdirAsync('box', note('d'));"
        "FS.readdirAsync('none', note('missing')); FS.readFileAsync('none', note('r'));");
    EXPECT_EQ(Text("seen.join('|')"), "");  // the pool's forms call back on a later frame
    Settle();
    // A missing folder is a failed listing: no callback, where an empty list would say the folder is empty.
    EXPECT_EQ(Text("seen.sort().join('|')"), "d:ten.txt+twenty.bin|r:|sf:30|st:30");
    EXPECT_TRUE(log.Contains(LogType::Error, "readdirAsync "));
}

TEST_F(FilesTest, TextDecoding) {
    // Covers the byte order marks and malformed input, which becomes U+FFFD and does not fail the
    // read. The UTF-32 LE mark begins with the two bytes of the UTF-16 LE mark, so the longer one
    // has to be tried first. The explicit lengths keep NUL bytes that would otherwise end the
    // literal.
    struct Case {
        const char* what;
        std::string bytes, text;
    } cases[] = {
        {"UTF-8", "h\xC3\xA9llo \xE2\x82\xAC", "h\xC3\xA9llo \xE2\x82\xAC"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFmark", "mark"},
        {"UTF-16 LE", std::string("\xFF\xFEh\0i\0\xAC\x20", 8), "hi\xE2\x82\xAC"},
        {"UTF-16 BE", std::string("\xFE\xFF\0h\0i\x20\xAC", 8), "hi\xE2\x82\xAC"},
        {"UTF-16 LE pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"UTF-16 lone surrogate and odd byte", std::string("\xFF\xFE\x3D\xD8x\0y", 7), "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {"UTF-32 LE", std::string("\xFF\xFE\0\0\x00\xF6\x01\0A\0\0\0", 12), "\xF0\x9F\x98\x80" "A"},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0B\0\x11\0\0", 12), "B\xEF\xBF\xBD"},
        {"invalid bytes", "a\xFF" "b\xC3(\xE2\x82", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD(\xEF\xBF\xBD"},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // One file is rewritten for each case, so a result cannot come from an earlier read of it.
        Write("t.txt", c.bytes);
        EXPECT_EQ(Text("FS.readFileSync('t.txt')"), c.text) << c.what;
    }
    Write("t.txt", std::string("\xFF\xFEh\0", 4));
    // The asynchronous read must decode in the same way; one marked text shows this.
    Run("FS.readFileAsync('t.txt', note('r'));");
    Settle();
    EXPECT_EQ(Text("seen.join()"), "r:h");
    fs::create_directories(data / "folder");
    // A folder and a missing file both read as empty text without an exception, so a script cannot
    // tell them from an empty file this way.
    EXPECT_EQ(Text("'[' + FS.readFileSync('folder') + FS.readFileSync('missing') + ']'"), "[]");
}

TEST_F(FilesTest, AFailedReplaceKeepsTheOldContentAndCallsBackFalse) {
    // The target is a folder that holds a file: the temporary file is written, the rename over it fails.
    Write("victim/keep.txt", "old");
    Write("plain.txt", "old plain");
    // Writes go to a temporary file that is then renamed over the target. A folder that is not
    // empty cannot be replaced like this, so the text and the buffer form both report false, while
    // the plain file in the same batch succeeds.
    Run("FS.writeFileAsync('victim', 'new', note('w')); FS.writeFileBufferAsync('victim', new Uint8Array([1]).buffer, note('b'));"
        "FS.writeFileAsync('plain.txt', 'new plain', note('p')); FS.writeFileSync('victim', 'sync');");
    Settle();
    EXPECT_EQ(Text("seen.sort().join()"), "b:false,p:true,w:false");
    EXPECT_EQ(Read(data / "victim/keep.txt"), "old");
    EXPECT_EQ(Read(data / "plain.txt"), "new plain");
    // A failed rename has to remove its temporary file, or names with this mark would pile up in
    // the folder.
    for (const auto& e : fs::recursive_directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    EXPECT_TRUE(log.Contains(LogType::Error, "writeFileAsync "));
}

// A name near the file-name limit still gets a temporary file beside it.
TEST_F(FilesTest, NamesUpToTheFileNameLimitAreWritten) {
    // 255 is the usual limit for one name. Appending even the five characters ".tmp-" to such a
    // name would give 260, so the temporary name cannot simply be the full name plus a suffix.
    for (std::size_t n : {240u, 243u, 250u, 255u}) {
        const std::string name(n, 'n');
        Run("FS.writeFileSync(" + Js(name) + ", 'sync'); FS.writeFileAsync(" + Js(name) + ", 'async', note('w'));");
        Settle();
        EXPECT_EQ(Read(data / name), "async") << n;
        // Taken off the list, so that the next length sees its own result and not this one.
        EXPECT_EQ(Text("seen.pop()"), "w:true") << n;
    }
}

// The host's own names at the top of the data folder (an older layout's place for them) are refused.
TEST_F(FilesTest, TheHostsOwnNamesAreRefused) {
    for (const char* name : {"prefs.sqlite3", "prefs.sqlite3-wal", "prefs.sqlite3-shm", "Plexa_ResourceVerUpdate.pb.json",
                             "packages/game.apk", "packages/x"})
        Write(name, "host");
    const auto before = Tree(data);
    // Tries the files, a path with a leading "./" and the folder itself, so the comparison has to
    // work on the resolved path and not on the raw text.
    for (const std::string p : {"prefs.sqlite3", "prefs.sqlite3-wal", "prefs.sqlite3-shm", "Plexa_ResourceVerUpdate.pb.json",
                                "packages/game.apk", "./packages/planted.apk", "packages"}) {
        const std::string P = Js(p);
        // Creating a folder below the name is tried as well; for packages this would otherwise
        // succeed.
        Run("seen = []; FS.writeFileSync(" + P + ", 'x'); FS.appendFileSync(" + P + ", 'x'); FS.mkdirSync(" + P + " + '/d');"
            "seen.push(err(() => FS.unlinkSync(" + P + "))); FS.renameSync(" + P + ", 'taken');"
            "FS.writeFileAsync(" + P + ", 'x', note('w'));");
        Settle();
        const std::string seen = Text("seen.join('|')");
        // A starts-with test. The message quotes the path as the script gave it, with "./" still
        // in front.
        EXPECT_EQ(seen.rfind("hostside exception:FileSystemManager refused the path \"" + p +
                                 "\": the path names one of the host's own files", 0),
                  0u) << seen.substr(0, 200);
        // Eight characters, the length of "|w:false": the asynchronous write reports its refusal
        // last.
        EXPECT_EQ(seen.substr(seen.size() - 8), "|w:false") << p;
        EXPECT_EQ(Tree(data), before) << p;
    }
    // Near misses that must stay writable: a folder whose name merely begins with packages, and a
    // host name used below a subfolder. The rule covers whole names at the top level.
    Write("packagesx/ok.txt", "");
    Write("sub/keep", "");
    Run("FS.writeFileSync('packagesx/ok.txt', 'fine'); FS.writeFileSync('sub/prefs.sqlite3', 'fine');");
    EXPECT_EQ(Read(data / "packagesx/ok.txt"), "fine");
    EXPECT_EQ(Read(data / "sub/prefs.sqlite3"), "fine");
}

// A null buffer is a valid write of zero bytes and empties an existing file. The case is run from
// script and from native code.
TEST_F(FilesTest, BinaryWrites) {
    Write("bin.dat", "previous content");
    Write("null.dat", "previous content");
    Run("FS.writeFileBufferAsync('bin.dat', new Uint8Array([0, 255, 7]).buffer, note('b'));"
        "FS.writeFileBufferAsync('null.dat', null, note('n'));");
    // Both start false, so a callback that does not come fails the checks below.
    bool noBuffer = false, onMain = false;
    VozIrarozari::FileSystemManager::writeFileBufferAsync("none.dat", nullptr, [&](bool ok) {
        noBuffer = ok;
        onMain = cp::engine::Engine::Get().IsMainThread();
    });
    Settle();
    EXPECT_EQ(Text("seen.sort().join()"), "b:true,n:true");
    EXPECT_EQ(fs::file_size(data / "null.dat"), 0u) << "no buffer leaves an empty file";
    EXPECT_TRUE(noBuffer);
    EXPECT_TRUE(onMain);
    // Three bytes in place of the earlier 16: the content is replaced, not overwritten from the
    // start. The explicit length keeps the leading zero byte.
    EXPECT_EQ(Read(data / "bin.dat"), std::string("\0\xFF\x07", 3));
    EXPECT_TRUE(fs::exists(data / "none.dat"));
    EXPECT_EQ(fs::file_size(data / "none.dat"), 0u);
}

// The pool has several threads, so the order per path has to be kept by the file service. Both
// effects are checked: the bytes in the file and the sequence of callbacks.
TEST_F(FilesTest, OperationsOnOnePathKeepTheirCallOrder) {
    Run("FS.writeFileAsync('log.txt', 'start;', note('w'));"
        "for (let i = 0; i < 40; i++) FS.appendFileAsync('log.txt', i + ';', (ok) => seen.push(i));"
        "FS.readFileAsync('log.txt', note('r'));");
    Settle();
    std::string expected = "start;", order = "w:true";
    // Builds the file's text and the callback sequence side by side, the latter as "w:true,0,1"
    // and so on up to 39.
    for (int i = 0; i < 40; ++i) expected += std::to_string(i) + ";", order += "," + std::to_string(i);
    EXPECT_EQ(Read(data / "log.txt"), expected);
    EXPECT_EQ(Text("seen.join()"), order + ",r:" + expected);
    // Append creates the file when it is not there and then extends it.
    Run("FS.appendFileSync('new.txt', 'exact'); FS.appendFileSync('new.txt', '+more');");
    EXPECT_EQ(Read(data / "new.txt"), "exact+more");
}

TEST_F(FilesTest, InlineFormsCallBackBeforeTheyReturn) {
    Write("a.txt", "A");
    Write("b.txt", "B");
    Write("blocker", "a file in the way");
    Run("FS.accessAsync('a.txt', note('acc')); FS.accessAsync('box', note('accDir')); FS.mkdirASync('box/inner', note('mk'));"
        "FS.mkdirASync('blocker/x', note('mkFail')); FS.renameAsync('a.txt', 'b.txt', note('mv'));"
        "FS.renameAsync('missing.txt', 'b.txt', note('mvMissing')); FS.unlinkASync('gone.txt', note('rm'));");
    // No frames run between the calls and this check, so the results must have come within the
    // calls. box is asked about before mkdirASync creates it along with inner; blocker is a file
    // and cannot hold a folder; removing a file that does not exist counts as success.
    EXPECT_EQ(Text("seen.join()"), "acc:true,accDir:false,mk:true,mkFail:false,mv:true,mvMissing:false,rm:true");
    EXPECT_EQ(Read(data / "b.txt"), "A");  // replaced by the rename; the failed one kept it
    EXPECT_FALSE(fs::exists(data / "a.txt"));
    EXPECT_TRUE(fs::is_directory(data / "box/inner"));
    log.Clear();
    // None of these throws: the failed rename is logged as information, and unlinkSync on a folder
    // leaves it there.
    Run("FS.renameSync('missing.txt', 'b.txt'); FS.unlinkSync('b.txt'); FS.unlinkSync('box');");
    EXPECT_TRUE(log.Contains(LogType::Info, "renameSync "));
    EXPECT_FALSE(fs::exists(data / "b.txt"));
    EXPECT_TRUE(fs::is_directory(data / "box"));  // only files are unlinked
}

// Disposal and reset are two ways for an environment to end. In both, file work already queued
// must finish while its script callbacks are dropped.
TEST_F(FilesTest, CallbacksOfADisposedOrResetEnvironmentAreDropped) {
    for (bool reset : {false, true}) {
        // The second pass uses the same names, so the files of the first would make its checks
        // meaningless.
        fs::remove(data / "w.txt");
        fs::remove(data / "delivered.txt");
        // Every pool thread waits, so the work is still queued when the environment goes.
        std::promise<void> release;
        // A shared future, because four tasks wait on the one signal and each keeps its own copy.
        std::shared_future<void> go = release.get_future().share();
        for (int i = 0; i < 4; ++i) cp::engine::Engine::Get().Workers().Submit([go] { go.wait(); });
        // The callback leaves a file as its trace, since script variables would vanish with the
        // environment. Write, read and size query each get it.
        Run("const mark = () => FS.writeFileSync('delivered.txt', 'called');"
            "FS.writeFileAsync('w.txt', 'done', mark); FS.readFileAsync('w.txt', mark); FS.statAsync('', false, mark);");
        if (reset) mgr().ResetJSEnv(std::nullopt);
        else mgr().Dispose();
        // Released after the environment has gone; earlier, a callback could be delivered while it
        // still lived.
        release.set_value();
        Settle();
        EXPECT_EQ(Read(data / "w.txt"), "done") << "the work itself completes";
        EXPECT_FALSE(fs::exists(data / "delivered.txt")) << (reset ? "reset" : "dispose");
        // Brings up an environment again for the second pass.
        Start();
    }
    EXPECT_EQ(log.Count(LogType::Exception), 0u);
}

TEST_F(FilesTest, KeyValueStringsSurviveReopenAndOnlyKeysAreLogged) {
    // Quotes and statement text within a key: it must be handled as data, or the value could not
    // be read back under it.
    const std::string key = "'); DROP TABLE x;--";
    // k2 is written twice, so the later value must win even though it is empty.
    Run("FS.SetStringToLocal(" + Js(key) + ", 'top-secret-value'); FS.SetStringToLocal('k2', 'first'); FS.SetStringToLocal('k2', '');");
    EXPECT_TRUE(log.Contains(LogType::Info, "SetStringToLocal key = " + key));
    const std::string path = cp::engine::Prefs::Path();
    // Closing and reopening by path makes the reads below come from the stored file and not from
    // memory.
    cp::engine::Prefs::Close();
    ASSERT_TRUE(cp::engine::Prefs::Open(path));
    // The two bars with nothing after them show that an empty stored value and a key that was
    // never set read alike.
    EXPECT_EQ(Text("FS.GetStringFromLocal(" + Js(key) + ") + '|' + FS.GetStringFromLocal('k2') + '|' + FS.GetStringFromLocal('never')"),
              "top-secret-value||");
    EXPECT_TRUE(log.Contains(LogType::Info, "GetStringFromLocal key = " + key));
    EXPECT_TRUE(log.Contains(LogType::Info, "GetStringFromLocal key = never"));
    // Covers the lines of both writing and reading, where the keys do appear.
    for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("top-secret-value"), std::string::npos) << e.text;
}

}  // namespace
