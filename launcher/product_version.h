// The product version in an executable's version resource, and the gate that
// decides which installed copies may be started. The file version in the same
// resource is never read: a copy is judged by its product version alone.
#pragma once

#include "launcher/file_path.h"
#include "launcher/run_report.h"
#include "launcher/version_rule.h"
#include "platform/windows_services.h"

struct ProductVersion {
    WORD major;
    WORD minor;
    WORD build;
    WORD revision;
};

// What the gate accepts: 1.5.24 from revision 504 on, and any 2.x.24.x or
// later major version with build 24.
extern const VersionGate kProductVersionGate;

// Returns 0 with `version` filled from the version resource of the executable
// at `path`, or -1 with `version` untouched when the file has no readable
// version resource or its root record is damaged; `failure`, when given, then
// says which.
int ReadProductVersion(const WindowsServices& os, const FilePath& path, ProductVersion& version,
                       Outcome* failure = nullptr);

bool IsAcceptedProductVersion(const ProductVersion& version);

// The four numbers in the order the gate's rows give them.
void ProductVersionNumbers(const ProductVersion& version, DWORD* numbers);
