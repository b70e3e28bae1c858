// The launcher's own version, written once for the version block.
#pragma once

#define LAUNCHER_VERSION_MAJOR 2
#define LAUNCHER_VERSION_MINOR 0
#define LAUNCHER_VERSION_BUILD 24
#define LAUNCHER_VERSION_REVISION 5
#define LAUNCHER_VERSION_TEXT "2.0.24.5"
