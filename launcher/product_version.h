// The product version in an executable's version resource, and the gate that
// decides which installed copies may be started. The file version in the same
// resource is never read: a copy is judged by its product version alone.
#pragma once

#include "platform/windows_services.h"

struct ProductVersion {
    WORD major;
    WORD minor;
    WORD build;
    WORD revision;
};

// Returns 0 with `version` filled from the version resource of the executable
// at `path`, or -1 with `version` untouched when the path is absent or empty,
// the file has no readable version resource, or its root record is damaged.
int ReadProductVersion(const WindowsServices& os, const char* path, ProductVersion& version);

// 1.5.24 from revision 504 on, or any 2.x.24.x and later major version with build 24.
bool IsAcceptedProductVersion(const ProductVersion& version);
