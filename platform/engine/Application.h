#pragma once
// Application facts and folders. Any thread may read; the player (or a test) sets them before the first frame.
// Folders default to empty until set; the player puts them beneath its data folder.
#include <string>
#include <vector>

namespace cp::engine {

enum class RuntimePlatform { LinuxPlayer = 13, Android = 11, IPhonePlayer = 8, WindowsPlayer = 2 };
enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class Application {
 public:
  static std::string PersistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // The host's own files (preference store, update configuration, downloaded packages), kept where neither the
  // scripts' file API nor the resource update writes. Unset: the persistent folder, as before.
  static std::string HostDataPath();
  static void SetHostDataPath(std::string path);
  static std::string TemporaryCachePath();
  static void SetTemporaryCachePath(std::string path);
  static std::string StreamingAssetsPath();
  static void SetStreamingAssetsPath(std::string path);
  // The player's content folder (the game's scripts and the built-in script modules).
  static std::string ContentPath();
  static void SetContentPath(std::string path);

  // "1.0.0" until set.
  static std::string Version();
  static void SetVersion(std::string version);
  // LinuxPlayer until set; a test may pretend another platform.
  static RuntimePlatform Platform();
  static void SetPlatform(RuntimePlatform platform);
  static bool IsMobilePlatform();
  static NetworkReachability InternetReachability();
  static void SetInternetReachability(NetworkReachability r);
  static bool IsFocused();

  // The process's arguments, program name first (the desktop launch arguments are read from here).
  static std::vector<std::string> CommandLineArgs();
  static void SetCommandLineArgs(std::vector<std::string> args);

  // Asks the frame loop to stop after the current frame.
  static void Quit();
  static bool QuitRequested();

  // The platform's default handler for a URL (the system browser). The desktop player opens nothing: it keeps
  // every URL asked for, in order, for a test to read.
  static void OpenURL(std::string url);
  static std::vector<std::string> OpenedURLs();
};

}  // namespace cp::engine
