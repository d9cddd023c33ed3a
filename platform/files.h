// What the file operations of each platform header say when one fails, the same on every
// platform: the commands tell the user which of these it was. Included by each platform
// header, before its file operations.
#pragma once

enum FileFailure {
  kFileDone,     // no failure
  kFileExists,   // the name is taken
  kFileNoFolder, // the folder the name lies in does not exist
  kFileDenied,   // the folder or file may not be written, or the name is not allowed
  kFileFull,     // the disk or the user's quota is full
  kFileOther,
};
