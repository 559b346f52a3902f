// The start of the Windows program, shared by yazvil.exe and the window
// layer's test program: the command line, the profile, one copy per
// profile, then the window with the content `makeContent` gives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_window.h"
#include "win_platform.h"

namespace yazvil::win {

// The process's arguments as UTF-8, from the wide command line.
std::vector<std::string> processArguments();

struct Started {
  HostWindow& window;
  WinPlatform& platform;
};

// Runs the program; returns the process's exit code. `ready` is called
// once the window and the platform exist, before the loop runs.
int runApp(const std::vector<std::string>& args, WindowContent& content,
           const std::function<void(Started)>& ready = {});

}  // namespace yazvil::win
