#pragma once
// The failures of choosing where an app goes, starting it and taking it away.

#include "tovrin_error/error.hpp"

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
using Error = tovrin_error::Error<ErrorKind>;

// Why an install, update or downgrade ended without a new copy in place.
enum class JobKind {
  Destination,       // no folder the app may be put in
  Busy,              // the app is running and must quit first
  Unavailable,       // this kind of install, or going back, isn't possible here
  Mismatch,          // the release's file isn't the one it claims to be
  Download,          // the file couldn't be fetched or verified
  Install,           // the platform's installer refused or failed
  Paused,            // the user paused it, or its download stopped making progress
  Cancelled,         // the user stopped it
  InstallCancelled,  // the user stopped it at the install step; its download is kept
};
using JobError = tovrin_error::Error<JobKind>;

}  // namespace palevo_launcher_native::install
