#pragma once
// The failures of choosing where an app goes, starting it and taking it away.

#include "palevo_launcher_native/error.hpp"

namespace palevo_launcher_native::install {

enum class ErrorKind {
  Probe,             // the folder refused a test file
  Unsupported,       // custom install folders aren't supported on this system
  NoHome,            // the home folder is unknown
  FolderUnusable,    // the chosen install folder can't be used
  Running,           // the app is running and must quit first
  ManagedElsewhere,  // its installer or package manager removes it, not the launcher
  Outside,           // it was installed outside the launcher
  Trash,             // it could not be moved to the Trash
  Missing,           // it isn't where it was installed
  Start,             // it could not be started
};
using Error = palevo_launcher_native::Error<ErrorKind>;

}  // namespace palevo_launcher_native::install
